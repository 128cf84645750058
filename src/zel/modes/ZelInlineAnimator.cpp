/*
 * Moves one player view between its container and the application window, animating its frame and
 * turn. A change runs in two steps: a prepare method tells the delegate and readies views and
 * windows, then an animate method starts the animation, whose completion clears isInTransition and
 * reports the new state. The rotate methods run the same two steps once the platform's own
 * transition has ended. The delegate may release the animator while it is being told, so both
 * steps check isReleased_ before going on.
 */
#include "ZelInlineAnimator.hpp"

#include "ZelPlayerWindow.hpp"
#include "zel/platform/ui/Screen.hpp"

#include <algorithm>

namespace zel {

using namespace platform::ui;

ZelInlineAnimator::ZelInlineAnimator(ViewControllerPtr playerController, ViewPtr playerView,
                                     ViewPtr containerView, WindowPtr appWindow)
    : appWindow_(std::move(appWindow)), playerController_(std::move(playerController)),
      containerView_(std::move(containerView)), playerView_(std::move(playerView)),
      backgroundView_(View::create()) {}

std::shared_ptr<ZelInlineAnimator> ZelInlineAnimator::create(ViewControllerPtr playerController,
                                                             ViewPtr playerView,
                                                             ViewPtr containerView,
                                                             WindowPtr appWindow) {
    return std::shared_ptr<ZelInlineAnimator>(
        new ZelInlineAnimator(std::move(playerController), std::move(playerView),
                              std::move(containerView), std::move(appWindow)));
}

// Makes a new window on each call, replacing the one before: the mode calls it at setup and again
// on resume. The controller stays the same, so subscriptions to it survive the exchange.
void ZelInlineAnimator::setupPlayerWindow() {
    playerWindow = ZelPlayerWindow::create(Screen::bounds());
    playerWindow->setBackgroundColor(Color::clear());
    playerWindow->setRootViewController(playerController_);
    playerController_->view();
}

void ZelInlineAnimator::addBackgroundViewToWindow() {
    backgroundView_->setFrame(playerWindow ? playerWindow->bounds() : Rect{});
    backgroundView_->setAutoresizingMask(flexibleWidth | flexibleHeight);
    if (playerWindow)
        playerWindow->addSubview(backgroundView_);
}

void ZelInlineAnimator::addPlayerViewToContainer() {
    playerView_->setFrame(containerView_->bounds());
    playerView_->setAutoresizingMask(flexibleWidth | flexibleHeight);
    containerView_->addSubview(playerView_);
    // The player window gives up key status before the application window takes it. There is no
    // player window while the mode is suspended.
    if (playerWindow) {
        playerWindow->setHidden(true);
        playerWindow->resignKey();
    }
    appWindow_->makeKeyAndVisible();
}

void ZelInlineAnimator::rotateToFullscreen(double angle,
                                           std::shared_ptr<TransitionCoordinator> coordinator) {
    // Off for the length of the platform's turn. animateToFullscreen switches them on again, so a
    // path that doesn't reach it must do so itself.
    View::setAnimationsEnabled(false);
    if (!coordinator) {
        // Nothing will switch them on again.
        View::setAnimationsEnabled(true);
        return;
    }
    std::weak_ptr<ZelInlineAnimator> weak = shared_from_this();
    coordinator->animateAlongsideTransition({}, [weak, angle](const auto&) {
        auto self = weak.lock();
        if (!self) {
            View::setAnimationsEnabled(true);
            return;
        }
        self->prepareFullscreenTransition();
        self->animateToFullscreen(angle);
    });
}

void ZelInlineAnimator::rotateToInline(double, std::shared_ptr<TransitionCoordinator> coordinator) {
    View::setAnimationsEnabled(false);
    if (!coordinator) {
        View::setAnimationsEnabled(true);
        return;
    }
    std::weak_ptr<ZelInlineAnimator> weak = shared_from_this();
    coordinator->animateAlongsideTransition({}, [weak](const auto&) {
        auto self = weak.lock();
        if (!self) {
            View::setAnimationsEnabled(true);
            return;
        }
        // Set before the delegate hears of the change, so a request made from that callback is
        // turned away; prepareInlineTransition doesn't set the flag itself.
        self->isInTransition = true;
        self->prepareInlineTransition();
        self->animateToInline();
    });
}

void ZelInlineAnimator::prepareFullscreenTransition() {
    // The delegate's callback may drop the last outside reference to this animator; this one keeps
    // it alive until the method returns.
    auto keep = shared_from_this();
    if (auto d = delegate.lock())
        d->animatorWillChangeToState(*this, ZelPlayerModeState::fullscreen);
    if (isReleased_)
        return;
    // Where the view is on screen now, before it leaves the container.
    const auto frame = containerView_->convertTo(playerView_->frame(), appWindow_.get());
    // Once the view is a child of the window, it gets back the frame measured above in window
    // coordinates, so the animation starts from where the view was seen.
    appWindow_->addSubview(playerView_);
    appWindow_->layoutIfNeeded();
    if (playerWindow)
        playerWindow->makeKeyAndVisible();
    // A turn from one landscape side to the other keeps the level from before the first change.
    if (!isFullscreen)
        tmpWindowLevel_ = appWindow_->windowLevel();
    appWindow_->setWindowLevel(raisedWindowLevel);
    if (playerWindow)
        playerWindow->setWindowLevel(appWindow_->windowLevel() + 1.0);
    isInTransition = true;
    playerView_->setFrame(frame);
}

void ZelInlineAnimator::animateToFullscreen(double angle, std::function<void()> completion) {
    // Comes before the release check, so a change dropped halfway doesn't leave animations off for
    // the whole application.
    View::setAnimationsEnabled(true);
    if (isReleased_)
        return;
    isFullscreen = true;
    const auto windowFrame = appWindow_->frame();
    // The target always lies on its longer side: a 390 x 844 window gives 844 x 390. It goes to
    // the delegate and its animations; the view itself takes the window's bounds below.
    const double longer = std::max(windowFrame.width(), windowFrame.height());
    const double shorter = std::min(windowFrame.width(), windowFrame.height());
    const Rect target{0, 0, longer, shorter};
    std::optional<std::vector<ZelInlineAnimatorDelegate::Animation>> list;
    if (auto d = delegate.lock())
        list = d->animatorIsAnimatingToState(*this, ZelPlayerModeState::fullscreen, target);
    auto animations = std::make_shared<std::vector<ZelInlineAnimatorDelegate::Animation>>(
        list.value_or(std::vector<ZelInlineAnimatorDelegate::Animation>{}));
    auto self = shared_from_this();
    animate(
        [self, angle, target, animations] {
            // The turn runs against the given angle: landscape right comes in as -90 degrees and
            // gives a rotation of +90. The frame is set after the transform and so applies to the
            // turned view.
            self->playerView_->setTransform(AffineTransform::rotation(-angle));
            self->playerView_->setFrame(self->appWindow_->bounds());
            for (const auto& entry : *animations)
                if (entry.animation)
                    entry.animation(ZelPlayerModeState::fullscreen, target, duration);
            self->playerView_->layoutIfNeeded();
            self->backgroundView_->setBackgroundColor(Color::black());
        },
        [weak = std::weak_ptr(self), target, animations, completion = std::move(completion)] {
            // Released meanwhile: the mode has taken the view away already.
            auto self = weak.lock();
            if (!self)
                return;
            for (const auto& entry : *animations)
                if (entry.onCompletion)
                    entry.onCompletion(ZelPlayerModeState::fullscreen, target);
            // Cleared before the observers are told, so they can ask for the next change from that
            // callback.
            self->isInTransition = false;
            if (auto d = self->delegate.lock())
                d->animatorDidChangeToState(*self, ZelPlayerModeState::fullscreen);
            if (completion)
                completion();
        });
}

void ZelInlineAnimator::prepareInlineTransition() {
    auto keep = shared_from_this();
    if (auto d = delegate.lock())
        d->animatorWillChangeToState(*this, ZelPlayerModeState::inline_);
    if (isReleased_)
        return;
    backgroundView_->setBackgroundColor(Color::black().withAlpha(0));
}

void ZelInlineAnimator::animateToInline() {
    View::setAnimationsEnabled(true);
    if (isReleased_)
        return;
    // Back to the level saved when full screen began. isFullscreen falls as the animation starts,
    // so the mode already reports inline while the view is still moving.
    appWindow_->setWindowLevel(tmpWindowLevel_);
    isFullscreen = false;
    isInTransition = true;
    std::optional<std::vector<ZelInlineAnimatorDelegate::Animation>> list;
    if (auto d = delegate.lock())
        list =
            d->animatorIsAnimatingToState(*this, ZelPlayerModeState::inline_, playerView_->frame());
    auto animations = std::make_shared<std::vector<ZelInlineAnimatorDelegate::Animation>>(
        list.value_or(std::vector<ZelInlineAnimatorDelegate::Animation>{}));
    auto self = shared_from_this();
    animate(
        [self, animations] {
            auto& view = self->playerView_;
            view->setTransform(AffineTransform::identity());
            // The container's frame is in its parent's coordinates, but the view still lies in the
            // application window, so the frame is converted. A container without a parent gives an
            // empty one.
            auto containerParent = self->containerView_->superview();
            view->setFrame(containerParent
                               ? containerParent->convertTo(self->containerView_->frame(),
                                                            view->superview().get())
                               : Rect{});
            for (const auto& entry : *animations)
                if (entry.animation)
                    entry.animation(ZelPlayerModeState::inline_, view->frame(), duration);
            view->layoutIfNeeded();
        },
        [weak = std::weak_ptr(self), animations] {
            auto self = weak.lock();
            if (!self)
                return;
            // The view changes parent only when the animation is over; the entries below then get
            // its frame in container coordinates.
            self->addPlayerViewToContainer();
            self->isInTransition = false;
            for (const auto& entry : *animations)
                if (entry.onCompletion)
                    entry.onCompletion(ZelPlayerModeState::inline_, self->playerView_->frame());
            if (auto d = self->delegate.lock())
                d->animatorDidChangeToState(*self, ZelPlayerModeState::inline_);
        });
}

void ZelInlineAnimator::animate(std::function<void()> animations,
                                std::function<void()> completion) {
    // The finished flag is dropped: the completion runs the same way whether it is true or false.
    View::animate(duration, std::move(animations),
                  [completion = std::move(completion)](bool) { completion(); });
}

} // namespace zel
