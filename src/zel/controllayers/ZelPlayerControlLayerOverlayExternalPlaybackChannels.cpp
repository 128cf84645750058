/*
 * Builds an overlay with one tile for AirPlay and, when a cast button can be had, one for
 * Chromecast, and passes a tile's selection on as a touch on a real system or cast button.
 * `create()` constructs first and runs `setUp()` second, because the setup needs `shared()`. Each
 * tile adds its height to four constraint lists, of which `updateConstraints()` keeps one active
 * according to device and player mode. Audio route notifications hop to the main loop, where the
 * AirPlay tile's state is read afresh.
 */
#include "ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"

#include "zel/cast/ZelCastButton.hpp"
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/VolumeView.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

namespace zel {

using namespace platform::ui;

namespace {

// Each call asks for a cast button of its own: one goes into the tile, the other receives the taps
// that `didSelect()` forwards. The result can be null, and the callers allow for that.
std::shared_ptr<ZelCastButton> makeCastButton() {
    return ZelChromeCast::sharedInstance()->castButton(
        Rect{}, ZelCastButton::dialogType<ZelChromeCastDefaultDialogController>());
}

} // namespace

std::shared_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels>
ZelPlayerControlLayerOverlayExternalPlaybackChannels::create(ZelPlayerModeState state) {
    auto overlay = makeOverlay<ZelPlayerControlLayerOverlayExternalPlaybackChannels>();
    overlay->setUp(state);
    return overlay;
}

ZelPlayerControlLayerOverlayExternalPlaybackChannels::
    ZelPlayerControlLayerOverlayExternalPlaybackChannels()
    : ZelPlayerControlLayerOverlay(Rect{}), chromecastConnection_(ZelChromeCastConnection::make()) {
}

ZelPlayerControlLayerOverlayExternalPlaybackChannels::
    ~ZelPlayerControlLayerOverlayExternalPlaybackChannels() {
    // The observer's closure would do nothing once the overlay is gone, but its entry would stay
    // in the notification centre without this.
    platform::NotificationCenter::defaultCenter().removeObserver(routeObserver_);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::setUp(ZelPlayerModeState state) {
    setupChromecastButton();
    setupAirPlayView();
    setupChromeCastView();
    // The multipliers apply to the overlay's centre and mirror each other. At a width of 500 the
    // centre is 250, so the tiles are centred on 150 and 350.
    setupConstraints(airPlayView_, 0.6);
    if (chromeCastView_)
        setupConstraints(chromeCastView_, 1.4);
    // Must follow both `setupConstraints()` calls, which fill the lists it activates; run earlier,
    // it would leave the tiles without a height.
    updateConstraints(state);
    // The notification centre keeps the closure. A strong capture would keep the overlay alive
    // with it, and the destructor that removes the observer would never run.
    std::weak_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels> weak =
        std::static_pointer_cast<ZelPlayerControlLayerOverlayExternalPlaybackChannels>(shared());
    routeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::av::AudioSession::kRouteChangeNotification, nullptr,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->handleRouteChange(notification);
        });
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::setupChromecastButton() {
    chromecastButton_ = makeCastButton();
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::setupAirPlayView() {
    auto button = Button::create();
    // A missing image leaves the button without an icon instead of failing. Template rendering
    // makes the icon take the tint colour.
    if (auto image = Image::named("airplay"))
        button->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    airPlayView_ = PlayerChannelView::create(button, "AirPlay");
    airPlayView_->delegate =
        std::static_pointer_cast<ZelPlayerControlLayerOverlayExternalPlaybackChannels>(shared());
    // Needs `airPlayView_` in place, as it dereferences the tile without a test. Calling it here
    // gives the tile the right state before the first route change.
    updateAirPlayState();
    addSubview(airPlayView_);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::setupChromeCastView() {
    auto button = makeCastButton();
    // Without a button `chromeCastView_` stays null, which `setUp()` and `didSelect()` both check
    // for.
    if (!button)
        return;
    button->setTintColor(Color::whiteColor());
    // The library's button draws the image of its cast state; the tile shows one icon in all.
    if (auto image = Image::named("icon_cast_tv")) {
        image = image->withRenderingMode(ImageRenderingMode::alwaysTemplate);
        using platform::cast::CastState;
        // The qualified call picks the cast library's own `setImage`, which takes a cast state,
        // and bypasses virtual dispatch. A state missing from this list would keep the library's
        // image.
        for (auto state : {CastState::noDevicesAvailable, CastState::notConnected,
                           CastState::connecting, CastState::connected})
            button->platform::cast::CastButton::setImage(image, state);
    }
    chromeCastView_ = PlayerChannelView::create(button, "Chromecast");
    addSubview(chromeCastView_);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::setupConstraints(
    const std::shared_ptr<PlayerChannelView>& tile, double centerXMultiplier) {
    tile->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Written as a full constraint because the centre needs a multiplier, which the centre anchors
    // don't offer.
    addConstraint(LayoutConstraint::create(tile, LayoutAttribute::centerX, LayoutRelation::equal,
                                           shared(), LayoutAttribute::centerX, centerXMultiplier,
                                           0));
    tile->centerYAnchor().constraintEqualTo(centerYAnchor())->setActive(true);
    // A multiplier of 0 cancels the overlay's height, so the constant alone counts: 0 × height +
    // 100 = 100 points.
    auto height = [&](double points) {
        return LayoutConstraint::create(tile, LayoutAttribute::height, LayoutRelation::equal,
                                        shared(), LayoutAttribute::height, 0, points);
    };
    // The heights are only collected here, one per tile in each list, and stay inactive until
    // `updateConstraints()` chooses.
    constraintsPhoneInline_.push_back(height(100));
    constraintsPhoneFullscreen_.push_back(height(140));
    constraintsPadInline_.push_back(height(140));
    constraintsPadFullscreen_.push_back(height(140));
    // The width follows whichever height is active: 100 gives 64, 140 gives 104.
    tile->widthAnchor().constraintEqualTo(tile->heightAnchor(), 1, -36)->setActive(true);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::updateConstraints(
    ZelPlayerModeState state) {
    // All lists go off before one goes on. Otherwise a phone leaving inline mode would ask for 100
    // and 140 points on the same tile.
    for (const auto* list : {&constraintsPhoneInline_, &constraintsPhoneFullscreen_,
                             &constraintsPadInline_, &constraintsPadFullscreen_})
        LayoutConstraint::deactivate(*list);
    // A device that is not a phone uses the pad lists, and a mode other than inline counts as
    // fullscreen.
    const bool phone =
        platform::ui::Device::current().userInterfaceIdiom() == UserInterfaceIdiom::phone;
    const bool inlineMode = state == ZelPlayerModeState::inline_;
    LayoutConstraint::activate(
        phone ? (inlineMode ? constraintsPhoneInline_ : constraintsPhoneFullscreen_)
              : (inlineMode ? constraintsPadInline_ : constraintsPadFullscreen_));
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::playerModeDidChange(
    ZelPlayerModeState state) {
    updateConstraints(state);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::handleRouteChange(
    const platform::Notification&) {
    // The route may change on any thread; the tile is interface and changes on the main loop.
    std::weak_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels> weak =
        std::static_pointer_cast<ZelPlayerControlLayerOverlayExternalPlaybackChannels>(shared());
    // The overlay may be gone by the time the block runs, hence the second weak capture. The block
    // reads the route when it runs, so after several quick changes the tile shows the latest one.
    platform::RunLoop::main()->post([weak] {
        if (auto self = weak.lock())
            self->updateAirPlayState();
    });
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::updateAirPlayState() {
    auto session = platform::av::AudioSession::shared();
    // Without an audio session the route is empty, and the tile falls back to available.
    const auto route = session ? session->currentRoute() : platform::av::AudioRoute{};
    // Only the first output counts: a speaker followed by an AirPlay device still reads as
    // available. The emptiness test comes first because `front()` on an empty vector is undefined.
    const bool airPlay = !route.outputs.empty() &&
                         route.outputs.front().portType == platform::av::AudioPortType::airPlay;
    airPlayView_->setState(airPlay ? PlayerChannelState::connected : PlayerChannelState::available);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::didSelect(PlayerChannelView& tile) {
    // Tiles are told apart by address, so a tile that is neither of the two is ignored.
    if (&tile == airPlayView_.get())
        didSelectAirPlay();
    else if (&tile == chromeCastView_.get() && chromecastButton_)
        chromecastButton_->sendActions(touchUpInside);
}

void ZelPlayerControlLayerOverlayExternalPlaybackChannels::didSelectAirPlay() {
    // The route picker is opened through the button inside the system's volume view: the view is
    // added briefly, its first button gets a touch, and the view is taken out again.
    auto volumeView = VolumeView::create(Rect{});
    addSubview(volumeView);
    for (const auto& subview : volumeView->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(subview)) {
            // Stops at the first button, so the touch is sent only once.
            button->sendActions(touchUpInside);
            break;
        }
    volumeView->removeFromSuperview();
}

} // namespace zel
