/*
 * Shows the player view in its own window, turns a phone to the wanted orientation and reports
 * later turns to the mode's observer. Creation runs setup and then present, which fades the
 * application window out and, on a phone, waits for a transition, a time-out or a refusing
 * delegate. Unless a release steps in, this leads to finishPresentation, which narrows the allowed
 * orientations and starts observing turns. The presentation bag doubles as the marker of a pending
 * presentation, and the dismissing flag stops late callbacks. Release goes through dismiss, which
 * gives the application window its level back and drops the player window and controller.
 */
#include "zel/modes/ZelPlayerModePresentation.hpp"

#include "ZelPlayerModePresentationViewController.hpp"
#include "zel/ZelLogger.hpp"
#include "zel/modes/OrientationExtensions.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"

#include <algorithm>
#include <stdexcept>

namespace zel {

using namespace platform::ui;

namespace {

// The application window itself is raised to this level while the mode is up, and the player
// window goes one above it.
constexpr double raisedWindowLevel = WindowLevel::statusBar + 1000.0;

const ZelLogObject& modeLog() {
    return ZelOSLog::ZelPlayerModePresentationLog();
}

} // namespace

ZelPlayerModePresentation::ZelPlayerModePresentation(ViewPtr playerView, WindowPtr appWindow,
                                                     ZelPlayerModeSettingsPresentation settings)
    : playerView_(std::move(playerView)), appWindow_(std::move(appWindow)),
      playerWindow_(Window::create()),
      playerController_(ZelPlayerModePresentationViewController::create(std::move(settings))),
      tmpWindowLevel_(WindowLevel::normal),
      lastOrientation_(interfaceOrientation(Device::current().orientation())),
      disposeBag_(std::make_unique<platform::rx::DisposeBag>()) {}

std::shared_ptr<ZelPlayerModePresentation>
ZelPlayerModePresentation::create(ViewPtr playerView, std::shared_ptr<ViewController>,
                                  ZelPlayerModeSettingsPresentation settings) {
    auto appWindow = Application::shared().keyWindow();
    if (!appWindow)
        throw std::invalid_argument("the presentation mode needs a key window");
    // present and the steps it starts call shared_from_this, which needs an owning shared pointer,
    // so they run from here and not from the constructor.
    std::shared_ptr<ZelPlayerModePresentation> mode(new ZelPlayerModePresentation(
        std::move(playerView), std::move(appWindow), std::move(settings)));
    mode->stateChangeAnimations.clear();
    mode->setup();
    mode->present();
    return mode;
}

ZelPlayerModePresentation::~ZelPlayerModePresentation() {
    if (presentationTimer_)
        presentationTimer_->invalidate();
    ZelLogger::sharedInstance().log(ZelLogType::info, modeLog(),
                                    "Release Player Mode Presentation");
}

std::shared_ptr<ViewController> ZelPlayerModePresentation::playerController() const {
    return playerController_;
}

void ZelPlayerModePresentation::setup() {
    playerWindow_->setRootViewController(playerController_);
    playerWindow_->setFrame(Screen::bounds());
    playerWindow_->makeKeyAndVisible();
    auto view = playerController_->view();
    view->setBackgroundColor(Color::black());
    // Stays invisible until presentPlayerView fades it in or finishPresentation sets the alpha
    // directly.
    view->setAlpha(0);
    playerWindow_->setBackgroundColor(Color::clear());
    view->addSubview(playerView_);
    playerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        playerView_->topAnchor().constraintEqualTo(playerWindow_->topAnchor()),
        playerView_->leadingAnchor().constraintEqualTo(playerWindow_->leadingAnchor()),
        playerView_->bottomAnchor().constraintEqualTo(playerWindow_->bottomAnchor()),
        playerView_->trailingAnchor().constraintEqualTo(playerWindow_->trailingAnchor()),
    });
    // The old level is kept for dismiss to put back. With the application window at statusBar +
    // 1000, the player window lands at statusBar + 1001.
    tmpWindowLevel_ = appWindow_->windowLevel();
    appWindow_->setWindowLevel(raisedWindowLevel);
    playerWindow_->setWindowLevel(appWindow_->windowLevel() + 1.0);
}

// Builds the completion for the player's fade-in. It holds the mode weakly, so a fade that
// outlives the mode finishes nothing and does not prolong its life.
std::function<void()> ZelPlayerModePresentation::finishingStep() {
    std::weak_ptr<ZelPlayerModePresentation> weak =
        std::static_pointer_cast<ZelPlayerModePresentation>(shared_from_this());
    return [weak] {
        if (auto self = weak.lock())
            self->finishPresentation();
    };
}

// Subscribes to transitions first and turns the device only in the completion of the application
// window's fade, so the subscription is in place before the turns are requested.
void ZelPlayerModePresentation::present() {
    auto& device = Device::current();
    const auto target =
        forcedDeviceOrientation(playerController_->preferredInterfaceOrientationForPresentation());
    // A landscape position other than the device's: turning there first makes sure the turn
    // to the target is a real rotation that the platform reports.
    const auto other = device.orientation() == DeviceOrientation::landscapeRight
                           ? DeviceOrientation::landscapeLeft
                           : DeviceOrientation::landscapeRight;
    std::weak_ptr<ZelPlayerModePresentation> weak =
        std::static_pointer_cast<ZelPlayerModePresentation>(shared_from_this());

    disposeBagPresentation_ = std::make_unique<platform::rx::DisposeBag>();
    auto calls = playerController_->viewWillTransitionCalls();
    // The detour produces a report of its own, which must not count as the awaited turn. From
    // landscapeRight to a portrait target, other is landscapeLeft, so the first report is skipped
    // and the turn to portrait is taken. From portrait to a landscapeRight target, other equals
    // target and the first report is already the right one.
    if (other != target)
        calls = calls.skip(1);
    disposeBagPresentation_->insert(calls.subscribe([weak](const ViewWillTransitionCall& call) {
        auto self = weak.lock();
        if (!self || !self->disposeBagPresentation_)
            return;
        // From here on a further report finds no bag and returns, and state() reads the device
        // instead of the preferred orientation.
        self->disposeBagPresentation_.reset();
        if (!call.coordinator)
            return; // the time-out finishes the presentation
        call.coordinator->animateAlongsideTransition({}, [weak](const auto&) {
            auto self = weak.lock();
            if (!self) {
                // The animation switch is shared by all views, so it has to come back on even when
                // the mode is already gone.
                View::setAnimationsEnabled(true);
                return;
            }
            // The timer is stopped before the fade so that it cannot start a second one, and
            // animations are back on before it so that the fade is animated.
            self->endPresentationWait();
            View::setAnimationsEnabled(true);
            self->presentPlayerView(self->finishingStep());
        });
    }));

    auto appWindow = appWindow_;
    View::animate(
        appWindowFadeDuration, [appWindow] { appWindow->setAlpha(0); },
        [weak, target, other](bool) {
            auto self = weak.lock();
            // A release may have begun during the 0.2 s fade; going on would hide the application
            // window that dismiss has just shown again.
            if (!self || !self->playerController_ || self->isDismissing_)
                return;
            auto& device = Device::current();
            // Other devices are not turned, so there is no transition to wait for and the player
            // fades in directly.
            if (device.userInterfaceIdiom() != UserInterfaceIdiom::phone) {
                self->disposeBagPresentation_.reset();
                self->presentPlayerView(self->finishingStep());
                return;
            }
            // Keeps the forced turns from being animated. The transition's completion, the
            // time-out, the refusal below and dismiss each switch animations back on.
            View::setAnimationsEnabled(false);
            self->appWindow_->setHidden(true);
            // Waits for the turn; the time-out stands in when none comes.
            self->presentationTimer_ =
                platform::Timer::scheduled(presentationTimeout, false, [weak](platform::Timer&) {
                    auto self = weak.lock();
                    if (!self || !self->playerController_)
                        return;
                    // Ends the subscription, so a turn reported after the time-out does not
                    // present the player a second time.
                    self->disposeBagPresentation_.reset();
                    self->presentationTimer_.reset();
                    View::setAnimationsEnabled(true);
                    self->presentPlayerView(self->finishingStep());
                });
            // The timer is already scheduled here, so a transition that completes within these
            // calls finds it and cancels it.
            device.setOrientationValue(static_cast<std::int64_t>(other));
            device.setOrientationValue(static_cast<std::int64_t>(target));
            // When the delegate's mask for the player window leaves the target out, the mode does
            // not wait for the turn. It finishes at once and without the fade-in.
            auto& application = Application::shared();
            if (auto delegate = application.delegate())
                if (auto mask = delegate->applicationSupportedInterfaceOrientationsForWindow(
                        application, self->playerWindow_.get());
                    mask && !maskContains(*mask, InterfaceOrientation(int(target)))) {
                    self->disposeBagPresentation_.reset();
                    self->endPresentationWait();
                    View::setAnimationsEnabled(true);
                    self->finishPresentation();
                }
        });
}

// Cancels the time-out. It does nothing when no timer is pending, so each path can call it without
// checking.
void ZelPlayerModePresentation::endPresentationWait() {
    if (presentationTimer_) {
        presentationTimer_->invalidate();
        presentationTimer_.reset();
    }
}

// Once a release has begun this returns without calling the completion, so the observer is not
// told that presenting finished.
void ZelPlayerModePresentation::presentPlayerView(std::function<void()> completion) {
    endPresentationWait();
    if (!playerController_ || isDismissing_)
        return;
    auto view = playerController_->view();
    View::animate(
        playerFadeDuration, [view] { view->setAlpha(1.0); },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}

// The restriction flag set here is also the guard: a second call neither subscribes nor notifies
// again. Subscribing only now keeps the turns forced by present from being reported as mode
// changes.
void ZelPlayerModePresentation::finishPresentation() {
    if (!playerController_ || isDismissing_ || playerController_->isOrientationRestrictionActive)
        return;
    playerController_->isOrientationRestrictionActive = true;
    lastOrientation_ = interfaceOrientation(Device::current().orientation());
    // Needed when the delegate refused the target: no fade has run and the alpha is still 0 from
    // setup.
    playerController_->view()->setAlpha(1.0);
    addTransitionObserver();
    notify(modeLog(), "Did finish presenting.", &ZelPlayerModeObserver::didFinishPresenting);
}

void ZelPlayerModePresentation::addTransitionObserver() {
    std::weak_ptr<ZelPlayerModePresentation> weak =
        std::static_pointer_cast<ZelPlayerModePresentation>(shared_from_this());
    disposeBag_->insert(
        playerController_->viewWillTransitionCalls().subscribe([weak](const auto& call) {
            if (auto self = weak.lock())
                self->handleTransition(call);
        }));
}

// Sends the will-change notice at once, runs the registered animations for 0.4 s and sends the
// did-change notice from their completion.
void ZelPlayerModePresentation::handleTransition(const ViewWillTransitionCall& call) {
    const bool landscape = isLandscape(interfaceOrientation(Device::current().orientation()));
    if (landscape)
        notify(modeLog(), "Will change to fullscreen.",
               &ZelPlayerModeObserver::willChangeToFullscreen);
    else
        notify(modeLog(), "Will change to inline.", &ZelPlayerModeObserver::willChangeToInline);
    const auto entered = landscape ? ZelPlayerModeState::fullscreen : ZelPlayerModeState::inline_;
    const auto windowFrame = appWindow_->frame();
    const double longer = std::max(windowFrame.width(), windowFrame.height());
    const double shorter = std::min(windowFrame.width(), windowFrame.height());
    // Built from the longer and shorter side, so it does not matter which way the window's frame
    // is turned at this moment. A 390 by 844 window gives 844 by 390 for fullscreen and 390 by 844
    // for inline.
    const Rect frame = state() == ZelPlayerModeState::fullscreen ? Rect{0, 0, longer, shorter}
                                                                 : Rect{0, 0, shorter, longer};
    // Both closures share one copy, so the entries that were animated are the ones completed, even
    // if the list changes in between.
    auto animations =
        std::make_shared<std::vector<ZelPlayerModeStateChangeAnimation>>(stateChangeAnimations);
    std::weak_ptr<ZelPlayerModePresentation> weak =
        std::static_pointer_cast<ZelPlayerModePresentation>(shared_from_this());
    View::animate(
        rotationAnimationDuration,
        [animations, entered, frame] {
            for (const auto& entry : *animations)
                if (entry.animation)
                    entry.animation(entered, frame, rotationAnimationDuration);
        },
        [weak, animations, entered, frame](bool) {
            if (auto self = weak.lock()) {
                if (isLandscape(Device::current().orientation()))
                    self->notify(modeLog(), "Did change to fullscreen.",
                                 &ZelPlayerModeObserver::didChangeToFullscreen);
                else
                    self->notify(modeLog(), "Did change to inline.",
                                 &ZelPlayerModeObserver::didChangeToInline);
            }
            // Runs even when the mode is gone, so an entry's completion still follows its
            // animation; only the notices above need the mode.
            for (const auto& entry : *animations)
                if (entry.onCompletion)
                    entry.onCompletion(entered, frame);
        });
    if (call.coordinator)
        call.coordinator->animateAlongsideTransition({}, {});
}

// While a turn is pending the device may still be in its old or its detour position, so the
// controller's preferred orientation answers. Afterwards the device does, and whatever is not
// landscape reports as inline.
ZelPlayerModeState ZelPlayerModePresentation::state() const {
    if (disposeBagPresentation_ && playerController_)
        return isLandscape(playerController_->preferredInterfaceOrientationForPresentation())
                   ? ZelPlayerModeState::fullscreen
                   : ZelPlayerModeState::inline_;
    return isLandscape(Device::current().orientation()) ? ZelPlayerModeState::fullscreen
                                                        : ZelPlayerModeState::inline_;
}

void ZelPlayerModePresentation::receivedFullscreenChangeRequest(
    std::optional<InterfaceOrientation> target) {
    if (!playerController_)
        return;
    // Without a target the request toggles: a landscape status bar leads to portrait, any other to
    // landscapeLeft.
    const auto wanted = target.value_or(isLandscape(Application::shared().statusBarOrientation())
                                            ? InterfaceOrientation::portrait
                                            : InterfaceOrientation::landscapeLeft);
    // An orientation outside the mask is dropped without a notice. While presenting, the mask
    // still holds all orientations.
    if (!maskContains(playerController_->supportedInterfaceOrientations(), wanted))
        return;
    Device::current().setOrientationValue(
        static_cast<std::int64_t>(forcedDeviceOrientation(wanted)));
}

// The closure owns the mode, so the fade-out reaches its end even if the caller lets go at once.
// The transition subscription is dropped only after that.
void ZelPlayerModePresentation::release(std::function<void()> completion) {
    auto self = std::static_pointer_cast<ZelPlayerModePresentation>(shared_from_this());
    dismiss([self, completion = std::move(completion)] {
        self->disposeBag_.reset();
        if (completion)
            completion();
    });
}

void ZelPlayerModePresentation::dismiss(std::function<void()> completion) {
    // A release after the mode has been torn down has nothing left to fade and completes
    // immediately.
    if (!playerController_) {
        if (completion)
            completion();
        return;
    }
    isDismissing_ = true;
    // A presentation still waiting for its turn ends here; the animation switch it turned
    // off comes back on.
    if (disposeBagPresentation_ || presentationTimer_) {
        disposeBagPresentation_.reset();
        endPresentationWait();
        View::setAnimationsEnabled(true);
    }
    // Brought back before the fade so that the application shows through as the player, still one
    // level above, disappears.
    appWindow_->setAlpha(1.0);
    appWindow_->makeKeyAndVisible();
    auto view = playerController_->view();
    auto self = std::static_pointer_cast<ZelPlayerModePresentation>(shared_from_this());
    View::animate(
        playerFadeDuration, [view] { view->setAlpha(0.0); },
        [self, completion = std::move(completion)](bool) {
            self->appWindow_->setWindowLevel(self->tmpWindowLevel_);
            self->playerView_->removeFromSuperview();
            if (self->playerWindow_) {
                self->playerWindow_->setHidden(true);
                self->playerWindow_->resignKey();
            }
            self->playerWindow_.reset();
            // The null controller marks the mode as torn down; callbacks and requests that come
            // later check for it and return.
            self->playerController_.reset();
            if (completion)
                completion();
        });
}

} // namespace zel
