/*
 * A modal cast dialog: a dimmed background with a centred box that holds either the device list or
 * the controls of a running session. Loading the view builds and constrains it once; each
 * appearance and reloadView() then choose what shows from the connection's state. Connected shows
 * the video, volume and stop controls, no connection or a disconnected one shows the list, and the
 * states between leave only the title. The list works from listedDevices_, a snapshot taken in
 * numberOfItems() and read by cellForItem() and didSelectItem(), so that a row keeps its meaning
 * while the listener changes.
 */
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"

#include "CastDialogLooks.hpp"
#include "ZelChromeCastDialogViewControllerDeviceCell.hpp"
#include "ZelChromeCastDialogViewControllerVideoElement.hpp"
#include "ZelChromeCastDialogViewControllerVolumeElement.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/ui/AttributedString.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"

namespace zel {

using namespace platform::ui;

// Made in two steps because setUp() needs shared_from_this(), which does not work until a shared
// pointer owns the object, and so not in the constructor.
std::shared_ptr<ZelChromeCastDefaultDialogController>
ZelChromeCastDefaultDialogController::create() {
    auto dialog = ViewController::make<ZelChromeCastDefaultDialogController>();
    dialog->setUp();
    return dialog;
}

// The parts are made here and not in viewDidLoad(), so a binding or a reload that arrives before
// the view is loaded finds them in place.
ZelChromeCastDefaultDialogController::ZelChromeCastDefaultDialogController()
    : backgroundView_(View::create()), contentView_(View::create()), titleLabel_(Label::create()),
      videoElement_(ZelChromeCastDialogViewControllerVideoElement::create()),
      volumeElement_(ZelChromeCastDialogViewControllerVolumeElement::create()),
      endStreamButton_(Button::create(ButtonType::system)) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 2;
    deviceCollectionView_ = CollectionView::create({}, layout);
    deviceCollectionView_->registerCell(
        kDeviceCell, [] { return ZelChromeCastDialogViewControllerDeviceCell::create(); });
    // Presented over the current context, so that the presenting screen stays visible through the
    // dimmed background.
    modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

ZelChromeCastDefaultDialogController::~ZelChromeCastDefaultDialogController() = default;

void ZelChromeCastDefaultDialogController::setUp() {
    auto self = std::static_pointer_cast<ZelChromeCastDefaultDialogController>(shared_from_this());
    deviceCollectionView_->delegate = self;
    deviceCollectionView_->dataSource = self;
    // Every row is as wide as the list and 50 points high.
    std::weak_ptr<CollectionView> list = deviceCollectionView_;
    // The list holds this layout, so the closure holds the list weakly; a strong reference would
    // keep both alive. The width is read at each call and follows the list's present frame.
    deviceCollectionView_->collectionViewLayout()->sizeForItem =
        [list](std::size_t) -> std::optional<Size> {
        auto view = list.lock();
        return Size{view ? view->frame().width() : 0, 50};
    };
}

void ZelChromeCastDefaultDialogController::setBinding(
    std::shared_ptr<ZelPlayerControlBinding> binding) {
    binding_ = std::move(binding);
    videoElement_->setBinding(binding_);
}

void ZelChromeCastDefaultDialogController::viewDidLoad() {
    ViewController::viewDidLoad();
    setupView();
    setupConstraints();
}

// The connection may have changed since the view was loaded, so the title, the visible parts and
// the rows are all read anew before the dialog shows.
void ZelChromeCastDefaultDialogController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    reloadView();
    deviceCollectionView_->reloadData();
}

void ZelChromeCastDefaultDialogController::viewWillTransitionToSize(
    Size size, const std::shared_ptr<TransitionCoordinator>& coordinator) {
    ViewController::viewWillTransitionToSize(size, coordinator);
    // A change of size, such as a rotation, closes the dialog instead of laying it out again.
    dismiss(true);
}

// The order of adding sets the stacking: the background goes in first, beneath the box. It is the
// box's sibling and not its parent, so its tap recognizer covers the area around the box.
void ZelChromeCastDefaultDialogController::setupView() {
    auto root = view();
    backgroundView_->setBackgroundColor(Color::black().withAlpha(0.6));
    auto tap = TapGestureRecognizer::create();
    // Both handlers below are stored in views this dialog owns, so they capture it weakly to avoid
    // a cycle.
    std::weak_ptr<ViewController> weak = shared_from_this();
    tap->addTarget(weak, [weak](GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<ZelChromeCastDefaultDialogController>(weak.lock()))
            self->close();
    });
    backgroundView_->addGestureRecognizer(tap);
    root->addSubview(backgroundView_);

    contentView_->setBackgroundColor(Color::whiteColor());
    contentView_->setClipsToBounds(true);
    root->addSubview(contentView_);
    deviceCollectionView_->setBackgroundColor(Color::whiteColor());
    contentView_->addSubview(deviceCollectionView_);
    contentView_->addSubview(videoElement_);
    contentView_->addSubview(volumeElement_);

    const auto text = localized("CHROMECAST_STOP_CASTING");
    AttributedString title(text);
    title.addFont(getRoboto("RobotoCondensed-Regular", 16), 0, text.size());
    title.addColor(Color::black(), 0, text.size());
    endStreamButton_->setAttributedTitle(title);
    endStreamButton_->addTarget(
        weak,
        [weak](Control&, unsigned) {
            if (auto self =
                    std::static_pointer_cast<ZelChromeCastDefaultDialogController>(weak.lock()))
                self->endStream();
        },
        touchUpInside);
    contentView_->addSubview(endStreamButton_);

    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 22));
    titleLabel_->setTextAlignment(TextAlignment::center);
    updateTitleLabel();
    contentView_->addSubview(titleLabel_);
}

// Has to run after setupView(): a constraint between two views needs a common ancestor, which they
// have only once they are added.
void ZelChromeCastDefaultDialogController::setupConstraints() {
    auto root = view();
    // Otherwise the resizing masks would become constraints of their own and conflict with those
    // below.
    for (const auto& view :
         {backgroundView_, contentView_, ViewPtr(titleLabel_), ViewPtr(deviceCollectionView_),
          ViewPtr(videoElement_), ViewPtr(volumeElement_), ViewPtr(endStreamButton_)})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The box wants 400 points but yields on a low screen, since 750 is below the priority of the
    // top margin and of the required bottom one. In a root 800 high it keeps 400; in one 300 high
    // the two 20-point margins leave 260.
    auto height = contentView_->heightAnchor().constraintEqualToConstant(400);
    height->setPriority(750);
    auto top = contentView_->topAnchor().constraintGreaterThanOrEqualTo(root->topAnchor(), 20);
    top->setPriority(751);
    // The list and the session controls fill the same space under the title, and reloadView()
    // decides which is hidden. At full height the video gets 244 points: 400 less 60 for the
    // title, 44 for the button, 36 for the volume and a gap of 16.
    LayoutConstraint::activate({
        contentView_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        contentView_->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        contentView_->widthAnchor().constraintEqualToConstant(320),
        height,
        top,
        contentView_->bottomAnchor().constraintLessThanOrEqualTo(root->bottomAnchor(), -20),
        titleLabel_->topAnchor().constraintEqualTo(contentView_->topAnchor()),
        titleLabel_->leadingAnchor().constraintEqualTo(contentView_->leadingAnchor(), 16),
        titleLabel_->trailingAnchor().constraintEqualTo(contentView_->trailingAnchor(), -16),
        titleLabel_->heightAnchor().constraintEqualToConstant(60),
        deviceCollectionView_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor()),
        deviceCollectionView_->leadingAnchor().constraintEqualTo(contentView_->leadingAnchor()),
        deviceCollectionView_->trailingAnchor().constraintEqualTo(contentView_->trailingAnchor()),
        deviceCollectionView_->bottomAnchor().constraintEqualTo(contentView_->bottomAnchor()),
        videoElement_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor()),
        videoElement_->leadingAnchor().constraintEqualTo(contentView_->leadingAnchor()),
        videoElement_->trailingAnchor().constraintEqualTo(contentView_->trailingAnchor()),
        videoElement_->bottomAnchor().constraintEqualTo(volumeElement_->topAnchor(), -16),
        volumeElement_->leadingAnchor().constraintEqualTo(contentView_->leadingAnchor()),
        volumeElement_->trailingAnchor().constraintEqualTo(contentView_->trailingAnchor()),
        volumeElement_->heightAnchor().constraintEqualToConstant(36),
        volumeElement_->bottomAnchor().constraintEqualTo(endStreamButton_->topAnchor()),
        endStreamButton_->centerXAnchor().constraintEqualTo(contentView_->centerXAnchor()),
        endStreamButton_->bottomAnchor().constraintEqualTo(contentView_->bottomAnchor()),
        endStreamButton_->heightAnchor().constraintEqualToConstant(44),
        backgroundView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        backgroundView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        backgroundView_->topAnchor().constraintEqualTo(root->topAnchor()),
        backgroundView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });
}

bool ZelChromeCastDefaultDialogController::isConnected() const {
    return connection_ && connection_->castState() == ZelCastState::connected;
}

// Not the opposite of isConnected(): while connecting or disconnecting both are false.
bool ZelChromeCastDefaultDialogController::showsDeviceList() const {
    return castDialogShowsDevices(connection_.get());
}

void ZelChromeCastDefaultDialogController::updateTitleLabel() {
    titleLabel_->setText(castDialogTitle(connection_.get(), disconnectingText, connectingText));
}

// Changes visibility and texts only. The rows are not asked for again, so a caller that needs a
// fresh list also has to reload the collection view.
void ZelChromeCastDefaultDialogController::reloadView() {
    updateTitleLabel();
    videoElement_->reloadView();
    videoElement_->setHidden(!isConnected());
    volumeElement_->setHidden(!isConnected());
    endStreamButton_->setHidden(!isConnected());
    deviceCollectionView_->setHidden(!showsDeviceList());
}

// The narrow refresh for a change of video: the title, the volume and stop controls and the list
// stay as they are.
void ZelChromeCastDefaultDialogController::reloadVideo() {
    videoElement_->reloadView();
    videoElement_->setHidden(!isConnected());
}

void ZelChromeCastDefaultDialogController::reloadDevices() {
    deviceCollectionView_->reloadData();
}

// Takes the snapshot that the other list methods index into. It is cleared first, so a hidden list
// or a missing listener leaves no old rows that could still be selected.
std::size_t ZelChromeCastDefaultDialogController::numberOfItems(CollectionView&) {
    listedDevices_.clear();
    if (!showsDeviceList() || !deviceListener_)
        return 0;
    listedDevices_ = castDevicesListed(*deviceListener_);
    return listedDevices_.size();
}

CollectionViewCellPtr ZelChromeCastDefaultDialogController::cellForItem(CollectionView& view,
                                                                        std::size_t item) {
    auto cell = std::static_pointer_cast<ZelChromeCastDialogViewControllerDeviceCell>(
        view.dequeueReusableCell(kDeviceCell, item));
    // An index past the snapshot gives the cell no device instead of reading out of range: with 2
    // devices listed, item 2 gets null.
    cell->setDevice(deviceListener_ && item < listedDevices_.size() ? listedDevices_[item]
                                                                    : nullptr);
    return cell;
}

void ZelChromeCastDefaultDialogController::didSelectItem(CollectionView&, std::size_t item) {
    if (!deviceListener_ || item >= listedDevices_.size())
        return;
    // Taken from the snapshot, so the tap means the device the row showed even if the listener's
    // order has changed. The copied pointer keeps the device alive should connecting cause the
    // list to be taken again.
    const auto device = listedDevices_[item];
    // The dialog closes only when the connection accepts the device; otherwise it stays open for
    // another choice.
    if (connection_ && connection_->connectWith(device))
        dismiss(true);
}

// Fades the view out first and ends the session only when the fade completes, so the session
// controls stay in place while they fade.
void ZelChromeCastDefaultDialogController::endStream() {
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto root = view();
    View::animate(
        0.33, [root] { root->setAlpha(0); },
        [weak](bool) {
            auto self = std::static_pointer_cast<ZelChromeCastDefaultDialogController>(weak.lock());
            if (!self)
                return;
            // Not animated, because the view is already transparent by now. The dialog is
            // dismissed before the disconnect, so that the change of state does not come while it
            // is still being presented.
            self->dismiss(false);
            if (self->connection_)
                self->connection_->disconnect();
        });
}

// Leaves the session running; only endStream() disconnects.
void ZelChromeCastDefaultDialogController::close() {
    dismiss(true);
}

} // namespace zel
