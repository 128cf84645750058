/*
 * Runs an inline player that can fill the screen, either by following a device turn or by
 * animating on request. When the host is locked to portrait and autoLandscapeFullscreen is set, a
 * request only forces the device orientation; the controller of the player window then reports the
 * turn, and two filtered subscriptions start the animator. Otherwise the request drives the
 * animator directly. lastOrientation_ holds the orientation last handled and decides which turns
 * count as new. create() wires the parts and release() takes them apart, after which requests and
 * resume() do nothing.
 */
#include "zel/modes/ZelPlayerModeInline.hpp"

#include "ZelInlineAnimator.hpp"
#include "ZelPlayerInlineViewController.hpp"
#include "ZelPlayerWindow.hpp"
#include "zel/ZelLogger.hpp"
#include "zel/modes/OrientationExtensions.hpp"
#include "zel/modes/ZelPlayerModeInlineRotationRule.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"

#include <numbers>
#include <stdexcept>

namespace zel {

using namespace platform::ui;

/// Answers the animator for the mode, which it holds weakly.
class InlineAnimatorBridge : public ZelInlineAnimatorDelegate {
public:
    explicit InlineAnimatorBridge(std::weak_ptr<ZelPlayerModeInline> mode)
        : mode_(std::move(mode)) {}

    void animatorWillChangeToState(ZelInlineAnimator&, ZelPlayerModeState state) override {
        auto mode = mode_.lock();
        if (!mode)
            return;
        if (state == ZelPlayerModeState::inline_)
            mode->notify(ZelOSLog::ZelPlayerModeInlineLog(), "Will change to inline.",
                         &ZelPlayerModeObserver::willChangeToInline);
        else
            mode->notify(ZelOSLog::ZelPlayerModeInlineLog(), "Will change to fullscreen.",
                         &ZelPlayerModeObserver::willChangeToFullscreen);
    }

    // The list is built afresh for each change, so later edits to stateChangeAnimations don't
    // touch one that is running. Without a mode the animator carries on with no extra animations.
    std::optional<std::vector<Animation>>
    animatorIsAnimatingToState(ZelInlineAnimator&, ZelPlayerModeState, Rect) override {
        auto mode = mode_.lock();
        if (!mode)
            return std::nullopt;
        std::vector<Animation> list;
        for (const auto& entry : mode->stateChangeAnimations)
            list.push_back({entry.animation, entry.onCompletion});
        return list;
    }

    void animatorDidChangeToState(ZelInlineAnimator&, ZelPlayerModeState state) override {
        auto mode = mode_.lock();
        if (!mode)
            return;
        if (state == ZelPlayerModeState::inline_)
            mode->notify(ZelOSLog::ZelPlayerModeInlineLog(), "Did change to inline.",
                         &ZelPlayerModeObserver::didChangeToInline);
        else
            mode->notify(ZelOSLog::ZelPlayerModeInlineLog(), "Did change to fullscreen.",
                         &ZelPlayerModeObserver::didChangeToFullscreen);
    }

private:
    std::weak_ptr<ZelPlayerModeInline> mode_;
};

namespace {

// Follows the chain of presented controllers to the topmost one. The style is read once, when the
// mode is created, and the player's controller keeps it.
StatusBarStyle statusBarStyleOf(const WindowPtr& window) {
    auto controller = window ? window->rootViewController() : nullptr;
    if (!controller)
        return StatusBarStyle::defaultStyle;
    while (auto presented = controller->presentedViewController())
        controller = presented;
    return controller->preferredStatusBarStyle();
}

double angleInDegrees(InterfaceOrientation orientation) {
    switch (orientation) {
    case InterfaceOrientation::portrait:
        return 0;
    case InterfaceOrientation::landscapeRight:
        return -90;
    case InterfaceOrientation::landscapeLeft:
        return 90;
    default:
        return 180;
    }
}

} // namespace

ZelPlayerModeInline::ZelPlayerModeInline(ZelPlayerModeSettingsInline settings,
                                         std::shared_ptr<ZelPlayerRotation> rotation,
                                         std::shared_ptr<DeviceOrientationProtocol> device)
    : appWindow_(settings.appWindow), rotation_(std::move(rotation)),
      inlineModeRotationRule_(ZelPlayerModeInlineRotationRule::create()),
      device_(std::move(device)), settings_(std::move(settings)),
      disposeBag_(std::make_unique<platform::rx::DisposeBag>()) {}

// setup() needs shared_from_this(), which works only once a shared_ptr owns the mode, so it can't
// run in the constructor. A missing container or window throws before anything is built.
std::shared_ptr<ZelPlayerModeInline>
ZelPlayerModeInline::create(ViewPtr playerView, ZelPlayerModeSettingsInline settings,
                            std::shared_ptr<ZelPlayerRotation> rotation,
                            std::shared_ptr<DeviceOrientationProtocol> device) {
    if (!settings.containerView)
        throw std::invalid_argument("the inline mode needs a container view");
    if (!settings.appWindow)
        throw std::invalid_argument("the inline mode needs an application window");
    if (!rotation)
        rotation = ZelPlayerRotation::create();
    if (!device)
        device = ZelCurrentDevice::create();
    std::shared_ptr<ZelPlayerModeInline> mode(
        new ZelPlayerModeInline(std::move(settings), std::move(rotation), std::move(device)));
    // The rotation may be the caller's own and outlive the mode, so release() takes this rule out
    // again.
    mode->rotation_->add(mode->inlineModeRotationRule_);
    mode->playerController_ =
        ZelPlayerInlineViewController::create(mode->rotation_, statusBarStyleOf(mode->appWindow_));
    mode->animator_ = ZelInlineAnimator::create(mode->playerController_, std::move(playerView),
                                                mode->settings_.containerView, mode->appWindow_);
    mode->playerController_->animator = mode->animator_;
    mode->lastOrientation_ = interfaceOrientation(mode->device_->orientation());
    mode->stateChangeAnimations.clear();
    mode->setup();
    // False only when the host is locked to portrait and autoLandscapeFullscreen is set; every
    // other combination gives true.
    mode->inlineModeRotationRule_->isAutoLandscapeFalseAndShouldAutorotateDisabled =
        mode->isAutoLandscapeFullscreenPossible() ? !mode->settings_.autoLandscapeFullscreen : true;
    return mode;
}

ZelPlayerModeInline::~ZelPlayerModeInline() {
    ZelLogger::sharedInstance().log(ZelLogType::info, ZelOSLog::ZelPlayerModeInlineLog(),
                                    "Release Player Mode Inline");
}

std::shared_ptr<ViewController> ZelPlayerModeInline::playerController() const {
    return playerController_;
}

InterfaceOrientation ZelPlayerModeInline::currentOrientation() const {
    return interfaceOrientation(device_->orientation());
}

// Keeps the last landscape side apart from the last orientation, so a later request without a
// target can go back to that side.
void ZelPlayerModeInline::noteOrientation(InterfaceOrientation orientation) {
    lastOrientation_ = orientation;
    if (isLandscape(orientation))
        preferredLandscape_ = orientation;
}

void ZelPlayerModeInline::setup() {
    // A device already on its side is forced to portrait first, so the orientation noted next is
    // read after that change.
    if (settings_.autoLandscapeFullscreen && isAutoLandscapeFullscreenPossible() &&
        isLandscape(device_->orientation()))
        device_->changeOrientation(DeviceOrientation::portrait);
    noteOrientation(currentOrientation());
    animatorDelegate_ = std::make_shared<InlineAnimatorBridge>(
        std::static_pointer_cast<ZelPlayerModeInline>(shared_from_this()));
    animator_->delegate = animatorDelegate_;
    // The window must exist before the background view is added to it; addPlayerViewToContainer
    // then hides it and makes the host's window key.
    animator_->setupPlayerWindow();
    animator_->addBackgroundViewToWindow();
    animator_->addPlayerViewToContainer();
    notify(ZelOSLog::ZelPlayerModeInlineLog(), "Did finish presenting.",
           &ZelPlayerModeObserver::didFinishPresenting);
    addTransitionSubscriptions();
}

// True when the host's own interface stays upright. A mask must name exactly one upright
// orientation: portrait together with landscape doesn't count. If the application delegate gives
// no such mask, the root controller decides, by its mask or by refusing to autorotate. On a pad,
// or with no root controller left to ask, the answer is false.
bool ZelPlayerModeInline::isAutoLandscapeFullscreenPossible() const {
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad)
        return false;
    auto& application = Application::shared();
    if (auto delegate = application.delegate())
        if (auto mask = delegate->applicationSupportedInterfaceOrientationsForWindow(
                application, appWindow_.get());
            mask && (*mask == maskPortrait || *mask == maskPortraitUpsideDown))
            return true;
    if (auto root = appWindow_->rootViewController()) {
        const auto mask = root->supportedInterfaceOrientations();
        return !root->shouldAutorotate() || mask == maskPortrait || mask == maskPortraitUpsideDown;
    }
    return false;
}

void ZelPlayerModeInline::addTransitionSubscriptions() {
    std::weak_ptr<ZelPlayerModeInline> weak =
        std::static_pointer_cast<ZelPlayerModeInline>(shared_from_this());
    auto calls = playerController_->viewWillTransitionCalls();
    // Both subscriptions hear each call. The handler that runs notes the new orientation, so the
    // other filter finds it equal to lastOrientation_ and one turn can't start both changes.
    disposeBag_->insert(calls.subscribe([weak](const ViewWillTransitionCall& call) {
        if (auto self = weak.lock(); self && self->transitionFilter(true))
            self->fullscreenHandler(call);
    }));
    disposeBag_->insert(calls.subscribe([weak](const ViewWillTransitionCall& call) {
        if (auto self = weak.lock(); self && self->transitionFilter(false))
            self->inlineHandler(call);
    }));
}

// Judges a turn by where it came from and where it goes. From portrait to landscape left the
// full-screen filter passes and the inline one fails; on the way back it is the reverse. From
// landscape left to landscape right the full-screen filter passes again, so the view is turned to
// the other side.
bool ZelPlayerModeInline::transitionFilter(bool forFullscreen) const {
    const auto current = currentOrientation();
    const auto o = forFullscreen ? lastOrientation_ : current;
    if (o != InterfaceOrientation::portrait && o != InterfaceOrientation::portraitUpsideDown &&
        o != InterfaceOrientation::unknown) {
        if (!forFullscreen || !isLandscape(current))
            return false;
    }
    return lastOrientation_ != current && settings_.autoLandscapeFullscreen &&
           isAutoLandscapeFullscreenPossible() && isMaster_ && animator_ &&
           !animator_->isInTransition;
}

void ZelPlayerModeInline::fullscreenHandler(const ViewWillTransitionCall& call) {
    // Landscape left gives 90 degrees, about 1.571 radians, which the animator applies with the
    // opposite sign.
    const double angle = angleInDegrees(currentOrientation()) * std::numbers::pi / 180.0;
    noteOrientation(currentOrientation());
    animator_->rotateToFullscreen(angle, call.coordinator);
}

void ZelPlayerModeInline::inlineHandler(const ViewWillTransitionCall& call) {
    noteOrientation(currentOrientation());
    animator_->rotateToInline(0, call.coordinator);
}

void ZelPlayerModeInline::receivedFullscreenChangeRequest(
    std::optional<InterfaceOrientation> target) {
    // A request during a running change is dropped, not queued.
    if (!animator_ || animator_->isInTransition)
        return;
    if (settings_.autoLandscapeFullscreen && isAutoLandscapeFullscreenPossible()) {
        // The turn that follows runs through the rotation handlers, which check the master.
        change(target);
        return;
    }
    // Held here: the observers told that the change begins may release this mode.
    auto animator = animator_;
    // Leaving full screen doesn't need the master, entering does. The flag is set before the
    // prepare step, so a request an observer makes from its callback is dropped. This path turns
    // nothing, hence the angle 0, and ignores the target.
    if (animator->isFullscreen) {
        animator->isInTransition = true;
        animator->prepareInlineTransition();
        animator->animateToInline();
    } else if (isMaster_) {
        animator->isInTransition = true;
        animator->prepareFullscreenTransition();
        animator->animateToFullscreen(0);
    }
}

void ZelPlayerModeInline::change(std::optional<InterfaceOrientation> target) {
    const auto device = device_->orientation();
    const auto statusBar = Application::shared().statusBarOrientation();
    // Without a target the request toggles: from landscape to portrait, otherwise to the landscape
    // side last used.
    const auto wanted = target.value_or(isLandscape(statusBar) ? InterfaceOrientation::portrait
                                                               : preferredLandscape_);
    // When device and status bar disagree, the device is first set to what is on screen. With the
    // device at landscape left, the status bar at portrait and landscape left wanted, a single
    // write would only repeat the old value; this way it goes to portrait and then to landscape
    // left.
    if (interfaceOrientation(device) != statusBar)
        device_->changeOrientation(forcedDeviceOrientation(statusBar));
    device_->changeOrientation(forcedDeviceOrientation(wanted));
}

void ZelPlayerModeInline::isMaster(bool master) {
    isMaster_ = master;
    // The controller keeps its own copy because shouldAutorotate() reads it there.
    if (playerController_)
        playerController_->isMaster = master;
    if (master)
        resume();
}

// Drops only the player window; the view stays where it is, and resume() makes a new window.
void ZelPlayerModeInline::suspend() {
    if (animator_)
        animator_->playerWindow.reset();
}

void ZelPlayerModeInline::resume() {
    if (!animator_ || !rotation_)
        return;
    animator_->setupPlayerWindow();
    if (lastOrientation_ == Application::shared().statusBarOrientation() ||
        !rotation_->shouldRotate())
        return;
    // The new orientation is noted even when no change follows. Only a switch between landscape
    // and not landscape goes on: portrait before and landscape left now does, landscape left to
    // landscape right doesn't.
    const bool wasLandscape = isLandscape(lastOrientation_);
    noteOrientation(currentOrientation());
    if (wasLandscape == isLandscape(lastOrientation_) || !settings_.autoLandscapeFullscreen ||
        !isAutoLandscapeFullscreenPossible() || !isMaster_)
        return;
    auto animator = animator_;
    animator->isInTransition = true;
    if (animator->isFullscreen) {
        animator->prepareInlineTransition();
        animator->animateToInline();
    } else {
        animator->prepareFullscreenTransition();
        animator->animateToFullscreen(0);
    }
}

void ZelPlayerModeInline::reset() {
    ZelPlayerMode::reset();
}

void ZelPlayerModeInline::release(std::function<void()> completion) {
    // Subscriptions go first, so no turn can reach the handlers while the parts are taken down.
    disposeBag_.reset();
    if (animator_) {
        animator_->release();
        // Left raised, the host's window would sit above the status bar for good and decide
        // every later rotation in place of the next player's window.
        if (animator_->isFullscreen)
            appWindow_->setWindowLevel(animator_->tmpWindowLevel());
        animator_->playerWindow.reset();
        animator_->playerView()->removeFromSuperview();
    }
    animator_.reset();
    animatorDelegate_.reset();
    if (playerController_) {
        // Others may still hold the controller, so it is emptied as well; from then on
        // shouldAutorotate() answers false.
        playerController_->rotation.reset();
        playerController_->animator.reset();
    }
    playerController_.reset();
    if (rotation_)
        rotation_->remove(inlineModeRotationRule_);
    rotation_.reset();
    // A second release finds the parts gone and just runs its completion.
    if (completion)
        completion();
}

// isFullscreen changes as an animation starts, so this names the target while the change still
// runs; after release it is inline.
ZelPlayerModeState ZelPlayerModeInline::state() const {
    return animator_ && animator_->isFullscreen ? ZelPlayerModeState::fullscreen
                                                : ZelPlayerModeState::inline_;
}

} // namespace zel
