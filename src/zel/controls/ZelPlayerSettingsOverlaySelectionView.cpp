/*
 * Builds a captioned list of option tags and sizes itself to fit it. create constructs the view
 * and then runs setUp, which makes the list, adds both subviews and pins them. The list pulls its
 * content from options_ through the data source methods, and a tap goes back out through the
 * delegate with the option object itself. On each layout pass the view compares its natural size
 * with the one last announced and invalidates it on a change, so the owner's layout follows the
 * number of rows.
 */
#include "ZelPlayerSettingsOverlaySelectionView.hpp"

#include "ZelPlayerSettingsOptionCollectionViewCell.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<ZelPlayerSettingsOverlaySelectionView>
ZelPlayerSettingsOverlaySelectionView::create(const Rect& frame) {
    auto view = View::make<ZelPlayerSettingsOverlaySelectionView>(frame);
    // Must follow make: setUp hands the view itself to the list through shared(), which needs an
    // owning pointer to exist already.
    view->setUp();
    return view;
}

ZelPlayerSettingsOverlaySelectionView::ZelPlayerSettingsOverlaySelectionView(const Rect& frame)
    : View(frame), categoryLabel_(Label::create()) {}

void ZelPlayerSettingsOverlaySelectionView::setUp() {
    setClipsToBounds(true);
    // Comes first because collectionView_ is null until this has run, and the lines below add it,
    // colour it and constrain it. An override has to leave a list in collectionView_ too.
    createCollectionView();
    categoryLabel_->setText(localized(kAlternativeAudio));
    categoryLabel_->setTextColor(Color::whiteColor());
    categoryLabel_->setFont(getRoboto("RobotoCondensed-Bold", 12));
    addSubview(categoryLabel_);
    addSubview(collectionView_);
    collectionView_->setBackgroundColor(Color::clear());
    setupLayout();
}

void ZelPlayerSettingsOverlaySelectionView::createCollectionView() {
    auto layout = std::make_shared<CollectionViewTagLayout>();
    layout->minimumInteritemSpacing = 6;
    layout->minimumLineSpacing = 6;
    layout->scrollDirection = ScrollDirection::vertical;
    auto list = DynamicHeightCollectionView::create({}, layout);
    auto self = std::static_pointer_cast<ZelPlayerSettingsOverlaySelectionView>(shared());
    list->delegate = self;
    list->dataSource = self;
    // Ties the identifier to a factory before any item is asked for; cellForItem dequeues by the
    // same identifier.
    list->registerCell(kCellIdentifier,
                       [] { return ZelPlayerSettingsOptionCollectionViewCell::create(); });
    collectionView_ = std::move(list);
}

// Pins the caption to the top left and the list 2 pt below it across the full width. The list gets
// neither a bottom nor a height constraint here, as its height comes from its own rows.
void ZelPlayerSettingsOverlaySelectionView::setupLayout() {
    categoryLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        categoryLabel_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        categoryLabel_->topAnchor().constraintEqualTo(topAnchor()),
        collectionView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        collectionView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        collectionView_->topAnchor().constraintEqualTo(categoryLabel_->bottomAnchor(), 2),
    });
}

void ZelPlayerSettingsOverlaySelectionView::setCustomMessageProvider(
    std::shared_ptr<ZelCustomMessageProvider> provider) {
    customMessageProvider_ = std::move(provider);
    // A null provider is allowed and puts the localised caption back, so a custom text from an
    // earlier video does not linger.
    categoryLabel_->setText(customMessageProvider_
                                ? customMessageProvider_->injectCustomMessage(kAlternativeAudio)
                                : localized(kAlternativeAudio));
}

// Adds the list's top edge to the height of its rows. With a frame 300 wide, a list starting at 18
// and rows 54 high in total, the result is 300 × 72. Both parts count as 0 while there is no list.
Size ZelPlayerSettingsOverlaySelectionView::intrinsicContentSize() const {
    double listTop = collectionView_ ? collectionView_->frame().minY() : 0;
    double listHeight = collectionView_ ? collectionView_->contentSize().height : 0;
    return {frame().width(), listTop + listHeight};
}

void ZelPlayerSettingsOverlaySelectionView::layoutSubviews() {
    // Told only when it changed: telling the same size again would keep the layout going.
    Size natural = intrinsicContentSize();
    // published_ starts at -1 × -1, which no real size equals, so the first pass announces its
    // size too.
    if (natural != published_) {
        published_ = natural;
        invalidateIntrinsicContentSize();
    }
    View::layoutSubviews();
}

// Bounds-checked lookup shared by display and taps. setOptions does not reload the list, so an
// index may belong to older options: after going from four options to two, item 3 gives null here
// instead of reading past the end.
std::shared_ptr<ZelSettingsOptionModel>
ZelPlayerSettingsOverlaySelectionView::optionAt(std::size_t item) const {
    if (!options_ || item >= options_->size())
        return nullptr;
    return (*options_)[item];
}

std::size_t ZelPlayerSettingsOverlaySelectionView::numberOfItems(CollectionView&) {
    return options_ ? options_->size() : 0;
}

CollectionViewCellPtr ZelPlayerSettingsOverlaySelectionView::cellForItem(CollectionView& view,
                                                                         std::size_t item) {
    auto cell = view.dequeueReusableCell(kCellIdentifier, item);
    // The option is set on every request, since a reused cell still carries the one it showed
    // before. An index out of range passes null on to the cell.
    if (auto optionCell =
            std::dynamic_pointer_cast<ZelPlayerSettingsOptionCollectionViewCell>(cell))
        optionCell->setOption(optionAt(item));
    return cell;
}

void ZelPlayerSettingsOverlaySelectionView::didSelectItem(CollectionView&, std::size_t item) {
    auto option = optionAt(item);
    if (!option || !delegate_)
        return;
    // The local pointer keeps the delegate alive through the call even if its handler replaces it
    // with setDelegate.
    auto delegate = delegate_;
    delegate->didSelectOption(option);
}

} // namespace zel
