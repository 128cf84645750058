/*
 * Shows a mini or an expanded controller while casting runs and switches between the two on
 * clicks. Connection events and the controllers' own callbacks lead to four show and hide methods,
 * which widgetState_ guards so that a repeated call does nothing. Both controllers are driven by
 * one binding, fed by a cast channel made in setupBinding(). Placement comes from the settings:
 * into a host's container, pushed up under the content view, or presented modally. A counter
 * shared by the widget controllers in the process decides when the rotation rule is lifted.
 */
#include "zel/cast/ZelChromeCastWidgetController.hpp"

#include "ZelMediaSessionControllerChromeCast.hpp"
#include "zel/cast/ZelChromeCastDefaultExpandedController.hpp"
#include "zel/cast/ZelChromeCastDefaultMiniController.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Window.hpp"

#include <utility>

namespace zel {

using namespace platform::ui;

namespace {

/// Widget controllers whose expanded controller is on screen (all on the main loop).
int expandedRotationHolders = 0;

} // namespace

// The two lambdas are default makers, called anew for each show, so a hidden controller is not
// reused. A setter may replace them, and an empty maker turns that controller off.
ZelChromeCastWidgetController::ZelChromeCastWidgetController(
    std::shared_ptr<ZelChromeCastWidgetSettings> settings)
    : binding_(ZelPlayerControlBinding::create()), connection_(ZelChromeCastConnection::make()),
      settings_(std::move(settings)),
      miniController_([] { return ZelChromeCastDefaultMiniController::create(); }),
      expandedController_([] { return ZelChromeCastDefaultExpandedController::create(); }) {}

std::shared_ptr<ZelChromeCastWidgetController>
ZelChromeCastWidgetController::create(std::shared_ptr<ZelChromeCastWidgetSettings> settings) {
    auto controller = std::shared_ptr<ZelChromeCastWidgetController>(
        new ZelChromeCastWidgetController(std::move(settings)));
    // The binding first: a connection joining a running cast reports it at once, and the
    // mini controller it shows needs its playback target. A current session's
    // `sessionDidStart`, also reported at once, is of no interest here.
    controller->setupBinding();
    controller->connection_->setDelegate(controller);
    return controller;
}

ZelChromeCastWidgetController::~ZelChromeCastWidgetController() {
    // What this controller placed goes with it, and the rotation rule no longer waits for an
    // expanded controller nobody can close.
    hideMiniController(false);
    hideExpandedController(false);
    // Does nothing if the hide above has already released the hold, because the flag can be given
    // up just once.
    releaseExpandedRotation();
}

void ZelChromeCastWidgetController::setupBinding() {
    // The channel has no other owner: the binding's control subscriptions keep it for the
    // binding's life.
    auto channel = ZelMediaSessionControllerChromeCast::create();
    // One object is bound in both roles, so the controls send their commands to the same channel
    // whose state they display.
    binding_->bindControlable(channel);
    binding_->bindProvider(channel);
    binding_->setPlayerControlsScheme(std::make_shared<ZelPlayerControlsScheme>());
}

void ZelChromeCastWidgetController::setColors(std::optional<ZelPlayerColors> colors) {
    colors_ = std::move(colors);
    binding_->setColors(colors_, true);
}

void ZelChromeCastWidgetController::setSettings(
    std::shared_ptr<ZelChromeCastWidgetSettings> settings) {
    // A visible controller is hidden under the old settings and shown under the new ones. The
    // order matters: hideExpandedController() reads settings_ to choose between removing a subview
    // and dismissing a modal, and must find the placement used for the show. With null settings
    // the show returns at its guard and the state stays hidden.
    switch (widgetState_) {
    case ZelChromeCastWidgetState::mini:
        hideMiniController();
        settings_ = std::move(settings);
        showMiniController();
        break;
    case ZelChromeCastWidgetState::expanded:
        hideExpandedController();
        settings_ = std::move(settings);
        showExpandedController();
        break;
    case ZelChromeCastWidgetState::hidden:
        settings_ = std::move(settings);
        break;
    }
}

void ZelChromeCastWidgetController::setMiniController(MiniControllerType type) {
    miniController_ = std::move(type);
    // The hide has to come first, since showMiniController() returns at once while the state is
    // still mini.
    if (widgetState_ == ZelChromeCastWidgetState::mini) {
        hideMiniController();
        showMiniController();
    }
}

void ZelChromeCastWidgetController::setExpandedController(ExpandedControllerType type) {
    expandedController_ = std::move(type);
    // Replacing the maker before the hide does no harm: the hide works on the stored instance and
    // the settings, not on the maker.
    if (widgetState_ == ZelChromeCastWidgetState::expanded) {
        hideExpandedController();
        showExpandedController();
    }
}

void ZelChromeCastWidgetController::castingStarted(ZelChromeCastConnection&) {
    showMiniController();
}

void ZelChromeCastWidgetController::castingEnded(ZelChromeCastConnection&) {
    // widgetState_ names one controller at a time, so the call that does not match it returns at
    // its guard.
    hideMiniController();
    hideExpandedController();
}

void ZelChromeCastWidgetController::miniControllerWasClicked() {
    // With the show first, the state would already be expanded, and the mini hide would return at
    // its guard and leave its view on screen.
    hideMiniController();
    showExpandedController();
}

void ZelChromeCastWidgetController::closeButtonWasClicked() {
    hideExpandedController();
    showMiniController();
}

// ---------------------------------------------------------------------------------------------
// Mini controller

void ZelChromeCastWidgetController::showMiniController() {
    if (widgetState_ == ZelChromeCastWidgetState::mini || !miniController_ || !settings_)
        return;
    if (delegate_)
        delegate_->willShowMiniController();
    auto instance = miniController_();
    if (!instance)
        return;
    miniControllerInstance_ = instance;
    // Binding and delegate are set before view() is called, so a view that is built on first
    // access already finds them.
    instance->setBinding(binding_);
    instance->setDelegate(shared_from_this());
    auto view = instance->view();
    const auto& placement = settings_->miniControllerSettings;
    if (const auto* addTo = placement.asAddTo()) {
        if (addTo->container) {
            // Takes bounds, not frame, because a subview is placed in its container's own
            // coordinates.
            view->setFrame(addTo->container->bounds());
            addTo->container->addSubview(view);
        }
    } else if (const auto* pushUp = placement.asPushUp()) {
        // Example: with h = 64, a content view 800 high shrinks to 736, and in a window 844 high
        // the mini controller gets y = 780.
        const double h = instance->height();
        if (const auto& content = pushUp->contentView) {
            // The origin stays where the host put it; only the height gives way.
            const Rect frame = content->frame();
            content->setFrame(
                {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height - h});
            // Remembered so that the hide can give back exactly this height, whatever the settings
            // say by then.
            pushedUpContentView_ = content;
            pushedUpHeight_ = h;
        }
        if (const auto& window = pushUp->applicationWindow) {
            const Rect frame = window->frame();
            view->setFrame({0, frame.size.height - h, frame.size.width, h});
            // Keeps the view at the bottom edge and at full width when the window changes size,
            // for example on rotation.
            view->setAutoresizingMask(flexibleTopMargin | flexibleWidth);
            // Index 0 lies behind the window's other subviews; the view shows in the strip that
            // the content view gave up.
            window->insertSubviewAt(view, 0);
        }
    }
    widgetState_ = ZelChromeCastWidgetState::mini;
    if (delegate_)
        delegate_->didShowMiniController();
}

void ZelChromeCastWidgetController::hideMiniController(bool tellDelegate) {
    if (widgetState_ != ZelChromeCastWidgetState::mini || !miniControllerInstance_)
        return;
    if (tellDelegate && delegate_)
        delegate_->willHideMiniController();
    // This copy keeps the controller alive until the method returns, although the member is
    // cleared on the way.
    auto instance = miniControllerInstance_;
    if (auto content = pushedUpContentView_.lock()) {
        // The height taken at the push-up, not the one the instance reports now: a show and
        // a hide leave the content view as it was.
        const Rect frame = content->frame();
        // Adds to the frame as it is now, so a move or resize by the host in the meantime
        // survives: 736 + 64 gives 800 again.
        content->setFrame({frame.origin.x, frame.origin.y, frame.size.width,
                           frame.size.height + pushedUpHeight_});
    }
    pushedUpContentView_.reset();
    pushedUpHeight_ = 0;
    // Asking for view() on a controller that never loaded it would build a view just to remove it.
    if (instance->isViewLoaded())
        instance->view()->removeFromSuperview();
    instance->setDelegate(nullptr);
    instance->setBinding(nullptr);
    miniControllerInstance_.reset();
    widgetState_ = ZelChromeCastWidgetState::hidden;
    if (tellDelegate && delegate_)
        delegate_->didHideMiniController();
}

// ---------------------------------------------------------------------------------------------
// Expanded controller

void ZelChromeCastWidgetController::showExpandedController() {
    if (widgetState_ == ZelChromeCastWidgetState::expanded || !expandedController_ || !settings_)
        return;
    if (delegate_)
        delegate_->willShowExpandedController();
    auto instance = expandedController_();
    if (!instance)
        return;
    expandedControllerInstance_ = instance;
    instance->setBinding(binding_);
    instance->setDelegate(shared_from_this());
    // Leaves the views below in place, so they can show through wherever the controller is
    // transparent.
    instance->modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
    bool shown = false;
    const auto& placement = settings_->expandedControllerSettings;
    if (const auto* addTo = placement.asAddTo()) {
        if (addTo->container) {
            auto view = instance->view();
            view->setFrame(addTo->container->bounds());
            addTo->container->addSubview(view);
            shown = true;
        }
    } else {
        auto window = Application::shared().keyWindow();
        auto presenter = window ? window->rootViewController() : nullptr;
        // Walks to the topmost presented controller, because one that already presents another
        // cannot present a second. If the root presents A and A presents B, the loop ends at B.
        while (presenter && presenter->presentedViewController())
            presenter = presenter->presentedViewController();
        if (presenter) {
            presenter->present(instance, true);
            shown = true;
        }
    }
    // Only a controller that is on screen holds the players' rotation: one that could not be
    // presented would keep it until a hide that may never come.
    if (shown)
        holdExpandedRotation();
    widgetState_ = ZelChromeCastWidgetState::expanded;
    if (delegate_)
        delegate_->didShowExpandedController();
}

void ZelChromeCastWidgetController::hideExpandedController(bool tellDelegate) {
    if (widgetState_ != ZelChromeCastWidgetState::expanded || !expandedControllerInstance_)
        return;
    if (tellDelegate && delegate_)
        delegate_->willHideExpandedController();
    auto instance = expandedControllerInstance_;
    // Has to take the same branch as the show did: a subview is removed, a modal is dismissed.
    if (settings_ && settings_->expandedControllerSettings.isAddTo()) {
        if (instance->isViewLoaded())
            instance->view()->removeFromSuperview();
    } else {
        instance->dismiss(true);
    }
    instance->setBinding(nullptr);
    instance->setDelegate(nullptr);
    expandedControllerInstance_.reset();
    releaseExpandedRotation();
    widgetState_ = ZelChromeCastWidgetState::hidden;
    if (tellDelegate && delegate_)
        delegate_->didHideExpandedController();
}

void ZelChromeCastWidgetController::holdExpandedRotation() {
    // The flag makes a controller count once, however often it asks. Two widget controllers with
    // expanded views bring the counter to 2; the first release leaves 1 and the rule stays set,
    // the second reaches 0 and clears it.
    if (!holdsExpandedRotation_) {
        holdsExpandedRotation_ = true;
        ++expandedRotationHolders;
    }
    ZelChromeCastRotationRule::sharedInstance()->isExpandedControllerPresented = true;
}

void ZelChromeCastWidgetController::releaseExpandedRotation() {
    // Tests and clears the flag in one step, so a second release returns here and the counter
    // cannot fall below zero.
    if (!std::exchange(holdsExpandedRotation_, false))
        return;
    if (--expandedRotationHolders == 0)
        ZelChromeCastRotationRule::sharedInstance()->isExpandedControllerPresented = false;
}

} // namespace zel
