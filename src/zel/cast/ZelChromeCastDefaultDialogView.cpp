/*
 * Shows a dark overlay with a title, a close button, a button that stops casting and a list of
 * cast devices, and acts on the user's choice. After construction, create runs setUp, which wires
 * the handlers and makes the view the list's data source and delegate. Each layout pass refreshes
 * the title and decides which parts are hidden, while the rows are re-read only when the list asks
 * for its count. That count also fills listedDevices_, the snapshot behind cells and taps.
 * Closing, ending the stream and a successful pick all leave through callDismiss.
 */
#include "zel/cast/ZelChromeCastDefaultDialogView.hpp"

#include "CastDialogLooks.hpp"
#include "ZelChromeCastDialogViewDeviceCell.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/AttributedString.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<ZelChromeCastDefaultDialogView>
ZelChromeCastDefaultDialogView::create(const Rect& frame) {
    auto view = View::make<ZelChromeCastDefaultDialogView>(frame);
    // setUp takes shared() of the view for its handlers and delegates, so it has to wait until
    // make has handed over an owned object; the constructor is too early for it.
    view->setUp();
    return view;
}

ZelChromeCastDefaultDialogView::ZelChromeCastDefaultDialogView(const Rect& frame)
    : View(frame), playerSizeClass_(ZelSizeClass::create()),
      closeButton_(Button::create(ButtonType::system)), titleLabel_(Label::create()),
      endStreamButton_(Button::create(ButtonType::system)) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->scrollDirection = ScrollDirection::vertical;
    deviceCollectionView_ = CollectionView::create({}, layout);
    deviceCollectionView_->setBackgroundColor(Color::black().withAlpha(0.0));
    deviceCollectionView_->registerCell(kDeviceCell,
                                        [] { return ZelChromeCastDialogViewDeviceCell::create(); });
}

void ZelChromeCastDefaultDialogView::setUp() {
    setBackgroundColor(Color::black().withAlpha(0.8));
    setupCloseButton();
    setupTitleLabel();
    setupEndStreamButton();
    auto self = std::static_pointer_cast<ZelChromeCastDefaultDialogView>(shared());
    deviceCollectionView_->dataSource = self;
    deviceCollectionView_->delegate = self;
    // Every row is as wide as the list and 40 points high.
    std::weak_ptr<CollectionView> list = deviceCollectionView_;
    // The width is read anew on each call, so rows follow the list's current frame instead of the
    // empty one it was created with. If the list is already gone, the width is 0.
    deviceCollectionView_->collectionViewLayout()->sizeForItem =
        [list](std::size_t) -> std::optional<Size> {
        auto view = list.lock();
        return Size{view ? view->frame().width() : 0, 40};
    };
    addSubview(deviceCollectionView_);
    setupConstraints();
}

void ZelChromeCastDefaultDialogView::setupCloseButton() {
    closeButton_->setImage(Image::namedTemplate("close"));
    closeButton_->setTintColor(Color::whiteColor());
    // The view holds the button and the button holds the handler, so a strong pointer captured
    // here would close a cycle and keep the dialog alive after it is dismissed.
    std::weak_ptr<ZelChromeCastDefaultDialogView> weak =
        std::static_pointer_cast<ZelChromeCastDefaultDialogView>(shared());
    closeButton_->addTarget(
        weak,
        [weak](Control&, unsigned) {
            if (auto self = weak.lock())
                self->close();
        },
        touchUpInside);
    addSubview(closeButton_);
}

void ZelChromeCastDefaultDialogView::setupTitleLabel() {
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 22));
    updateTitleLabel();
    addSubview(titleLabel_);
}

void ZelChromeCastDefaultDialogView::setupEndStreamButton() {
    const auto text = localized("CHROMECAST_STOP_CASTING");
    AttributedString title(text);
    title.addFont(getRoboto("RobotoCondensed-Regular", 14), 0, text.size());
    title.addColor(Color::whiteColor(), 0, text.size());
    endStreamButton_->setAttributedTitle(title);
    endStreamButton_->layer().cornerRadius = 4;
    endStreamButton_->layer().borderWidth = 1;
    endStreamButton_->layer().borderColor = Color::whiteColor();
    std::weak_ptr<ZelChromeCastDefaultDialogView> weak =
        std::static_pointer_cast<ZelChromeCastDefaultDialogView>(shared());
    endStreamButton_->addTarget(
        weak,
        [weak](Control&, unsigned) {
            if (auto self = weak.lock())
                self->endStream();
        },
        touchUpInside);
    addSubview(endStreamButton_);
}

void ZelChromeCastDefaultDialogView::setupConstraints() {
    for (const auto& view : {ViewPtr(closeButton_), ViewPtr(titleLabel_), ViewPtr(endStreamButton_),
                             ViewPtr(deviceCollectionView_)})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The list takes its width from the title, 60 points wider on each side: a title 180 points
    // wide gives a list of 300, and a new title text resizes it. The list and the end button both
    // hang from the title's bottom edge, at 12 and 20 points, so they share the same area and rely
    // on reloadView to hide what is not wanted. On a pad the list is 200 points high; elsewhere it
    // stretches to 50 points above the bottom.
    LayoutConstraint::activate({
        closeButton_->trailingAnchor().constraintEqualTo(trailingAnchor(), -24),
        closeButton_->topAnchor().constraintEqualTo(topAnchor(), 24),
        closeButton_->widthAnchor().constraintEqualToConstant(24),
        closeButton_->heightAnchor().constraintEqualToConstant(24),
        titleLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        titleLabel_->centerYAnchor().constraintEqualTo(centerYAnchor(), -50),
        endStreamButton_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor(), 20),
        endStreamButton_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        endStreamButton_->widthAnchor().constraintEqualToConstant(150),
        endStreamButton_->heightAnchor().constraintEqualToConstant(44),
        deviceCollectionView_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor(), -60),
        deviceCollectionView_->trailingAnchor().constraintEqualTo(titleLabel_->trailingAnchor(),
                                                                  60),
        deviceCollectionView_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor(), 12),
        castDialogIsPad()
            ? deviceCollectionView_->heightAnchor().constraintEqualToConstant(200)
            : deviceCollectionView_->bottomAnchor().constraintEqualTo(bottomAnchor(), -50),
    });
}

void ZelChromeCastDefaultDialogView::layoutSubviews() {
    View::layoutSubviews();
    // This changes the title and visibility only. A changed set of devices needs reloadDevices as
    // well.
    reloadView();
}

void ZelChromeCastDefaultDialogView::updateTitleLabel() {
    titleLabel_->setText(castDialogTitle(connection_.get(),
                                         localized("CHROMECAST_CLOSE_CONNECTION"),
                                         localized("CHROMECAST_CONNECTING_DEVICE")));
}

bool ZelChromeCastDefaultDialogView::showsDeviceList() const {
    return castDialogShowsDevices(connection_.get());
}

void ZelChromeCastDefaultDialogView::reloadView() {
    updateTitleLabel();
    // Ending a stream is offered only with a connection whose state is connected; a missing
    // connection or any other state hides the button.
    endStreamButton_->setHidden(!connection_ ||
                                connection_->castState() != ZelCastState::connected);
    deviceCollectionView_->setHidden(!showsDeviceList());
}

void ZelChromeCastDefaultDialogView::reloadDevices() {
    deviceCollectionView_->reloadData();
}

std::size_t ZelChromeCastDefaultDialogView::numberOfItems(CollectionView&) {
    // Cleared before the early return, so that a hidden list leaves no stale rows behind. After
    // three devices were listed and the list was then hidden, the count is 0 and a late tap on
    // item 2 is refused by didSelectItem.
    listedDevices_.clear();
    if (!showsDeviceList() || !deviceListener_)
        return 0;
    listedDevices_ = castDevicesListed(*deviceListener_);
    return listedDevices_.size();
}

CollectionViewCellPtr ZelChromeCastDefaultDialogView::cellForItem(CollectionView& view,
                                                                  std::size_t item) {
    auto cell = std::static_pointer_cast<ZelChromeCastDialogViewDeviceCell>(
        view.dequeueReusableCell(kDeviceCell, item));
    // An item beyond the snapshot gets a null device, which also overwrites whatever a reused cell
    // showed before.
    cell->setDevice(deviceListener_ && item < listedDevices_.size() ? listedDevices_[item]
                                                                    : nullptr);
    return cell;
}

void ZelChromeCastDefaultDialogView::didSelectItem(CollectionView&, std::size_t item) {
    if (!deviceListener_ || item >= listedDevices_.size())
        return;
    // Held by value, because a reload during the connection attempt would clear listedDevices_.
    const auto device = listedDevices_[item];
    if (!connection_)
        return;
    // The dialog stays open when connectWith reports failure, so the user can pick another device.
    if (connection_->connectWith(device))
        callDismiss();
}

void ZelChromeCastDefaultDialogView::close() {
    callDismiss();
}

void ZelChromeCastDefaultDialogView::endStream() {
    if (connection_)
        connection_->disconnect();
    callDismiss();
}

void ZelChromeCastDefaultDialogView::callDismiss() {
    // A copy: the action clears itself while it runs.
    auto action = std::move(dismiss_);
    // Moving from a member does not promise to leave it empty, so it is cleared explicitly. A
    // second call then finds no action and does nothing.
    dismiss_ = nullptr;
    if (action)
        action(shared(), ZelLayerType::chromeCastDialog, true);
}

} // namespace zel
