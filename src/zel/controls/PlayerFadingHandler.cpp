/*
 * Runs the auto-hide cycle of a content view: showing it, counting down, fading it out, and
 * letting taps toggle it. Explicit starts, button taps and slider releases go through
 * restartTimer, while stops and slider presses clear the timer. The held timer doubles as the
 * state that decides whether a tap does anything, so clearing it also switches tap toggling off.
 * Each fade moves the one shared recogniser to the view that must catch the next tap.
 */
#include "PlayerFadingHandler.hpp"

#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Slider.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<PlayerFadingHandler>
PlayerFadingHandler::create(std::shared_ptr<View> parentView, std::shared_ptr<View> contentView) {
    auto handler = std::shared_ptr<PlayerFadingHandler>(
        new PlayerFadingHandler(std::move(parentView), std::move(contentView)));
    // Subscribing needs weak_from_this, which is empty until a shared_ptr owns the handler, so it
    // cannot happen in the constructor.
    handler->subscribeToTaps();
    return handler;
}

PlayerFadingHandler::PlayerFadingHandler(std::shared_ptr<View> parentView,
                                         std::shared_ptr<View> contentView)
    : parentView_(std::move(parentView)), contentView_(std::move(contentView)) {
    if (contentView_)
        contentView_->addGestureRecognizer(contentViewGestureRecognizer);
}

PlayerFadingHandler::~PlayerFadingHandler() {
    // A timer left on the loop would fire into nothing; stop it with its handler.
    clearTimer();
}

void PlayerFadingHandler::subscribeToTaps() {
    // The handler owns the bag holding this subscription; a strong capture would keep the handler
    // alive until reset.
    std::weak_ptr<PlayerFadingHandler> weak = weak_from_this();
    disposeBag_->insert(contentViewGestureRecognizer->stateChanges()
                            .filter([](GestureState s) { return s == GestureState::ended; })
                            .subscribe([weak](GestureState) {
                                if (auto self = weak.lock())
                                    self->contentViewTapped();
                            }));
}

void PlayerFadingHandler::start(const PlayerFadingAction& action) {
    perform(action);
    restartTimer();
    contentViewGestureRecognizer->setEnabled(true);
}

void PlayerFadingHandler::stop(const PlayerFadingAction& action, bool disableGestureRecognizer) {
    perform(action);
    clearTimer();
    if (disableGestureRecognizer)
        contentViewGestureRecognizer->setEnabled(false);
}

// Besides restarting the delay, a tap re-enables a recogniser that stop had disabled; the slider
// overload does not. After reset the bag is null and nothing is subscribed.
void PlayerFadingHandler::addEvents(Button& button) {
    if (!disposeBag_)
        return;
    std::weak_ptr<PlayerFadingHandler> weak = weak_from_this();
    disposeBag_->insert(button.controlEvents(touchUpInside).subscribe([weak](unsigned) {
        if (auto self = weak.lock()) {
            self->restartTimer();
            self->contentViewGestureRecognizer->setEnabled(true);
        }
    }));
}

void PlayerFadingHandler::addEvents(Slider& slider) {
    if (!disposeBag_)
        return;
    std::weak_ptr<PlayerFadingHandler> weak = weak_from_this();
    disposeBag_->insert(slider.controlEvents(touchDown).subscribe([weak](unsigned) {
        if (auto self = weak.lock())
            self->clearTimer();
    }));
    // Releases outside and cancelled touches count too, or a drag ending off the slider would
    // leave no countdown.
    disposeBag_->insert(slider.controlEvents(touchUpInside | touchUpOutside | touchCancel)
                            .subscribe([weak](unsigned) {
                                // A release without a press must not leave a second countdown.
                                if (auto self = weak.lock())
                                    self->restartTimer();
                            }));
}

void PlayerFadingHandler::reset() {
    clearTimer();
    disposeBag_.reset();
    parentView_.reset();
    contentView_.reset();
    delegate_.reset();
}

void PlayerFadingHandler::perform(const PlayerFadingAction& action) {
    switch (action.kind()) {
    case PlayerFadingAction::Kind::fadeIn:
        fadeViewTo(1, action.completion());
        break;
    case PlayerFadingAction::Kind::fadeOut:
        fadeViewTo(0, action.completion());
        break;
    case PlayerFadingAction::Kind::noFade:
        break;
    }
}

void PlayerFadingHandler::fadeViewTo(double alpha, std::function<void()> completion) {
    // Chosen by the target alpha, so the recogniser moves as the fade begins, not when it ends. If
    // the chosen view is gone, it stays where it was.
    const auto holder = alpha > 0 ? contentView_ : parentView_.lock();
    if (holder)
        holder->addGestureRecognizer(contentViewGestureRecognizer);
    auto contentView = contentView_;
    View::animate(
        fadeDuration,
        [contentView, alpha] {
            if (contentView)
                contentView->setAlpha(alpha);
        },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}

void PlayerFadingHandler::setupTimer() {
    // Without a delegate the video counts as playing. When it is not playing, timer_ keeps its
    // value, which is null because callers clear it first.
    if (delegate_ && !delegate_->fadingHandlerIsVideoPlaying())
        return;
    std::weak_ptr<PlayerFadingHandler> weak = weak_from_this();
    // An earlier timer object is only let go here: every caller has cleared the armed one.
    timer_ = platform::Timer::scheduled(time_, false, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->fadeViewTo(0, {});
    });
}

void PlayerFadingHandler::clearTimer() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void PlayerFadingHandler::restartTimer() {
    clearTimer();
    setupTimer();
}

void PlayerFadingHandler::contentViewTapped() {
    // A fired timer is still held, so with the default delay a tap after 5 seconds finds alpha 0
    // and fades back to 1.
    if (!timer_)
        return;
    clearTimer();
    double target = contentView_ && contentView_->alpha() > 0 ? 0 : 1;
    fadeViewTo(target, {});
    // Re-armed even after hiding, because without a held timer the next tap could not bring the
    // controls back.
    setupTimer();
}

} // namespace zel
