#pragma once

#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>

namespace zel {

namespace platform::ui {
class Button;
class Slider;
} // namespace platform::ui

/// Tells the fading handler whether the video plays: only then may the controls hide.
class PlayerFadingHandlerDelegate {
public:
    virtual ~PlayerFadingHandlerDelegate() = default;
    virtual bool fadingHandlerIsVideoPlaying() = 0;
};

/// What `start` and `stop` first do to the content view.
class PlayerFadingAction {
public:
    enum class Kind { fadeIn, fadeOut, noFade };

    static PlayerFadingAction fadeIn(std::function<void()> completion = {}) {
        return {Kind::fadeIn, std::move(completion)};
    }
    static PlayerFadingAction fadeOut(std::function<void()> completion = {}) {
        return {Kind::fadeOut, std::move(completion)};
    }
    static PlayerFadingAction noFade() { return {Kind::noFade, {}}; }

    Kind kind() const { return kind_; }
    const std::function<void()>& completion() const { return completion_; }

private:
    PlayerFadingAction(Kind kind, std::function<void()> completion)
        : kind_(kind), completion_(std::move(completion)) {}
    Kind kind_;
    std::function<void()> completion_;
};

/// Fades a control layer's content view out after a while without interaction and back in
/// when the viewer taps the picture. While the controls are hidden the tap recogniser sits on
/// the parent view, as a hidden view takes no touches. Taps toggle the controls only while an
/// auto-hide timer is held: while the video is paused or has ended they do nothing.
///
/// The handler holds its delegate and the content view until `reset()`, and the parent view
/// (usually its owner) weakly; its owner resets it when it is reset itself.
class PlayerFadingHandler : public std::enable_shared_from_this<PlayerFadingHandler> {
public:
    static constexpr double fadeDuration = 0.33;

    static std::shared_ptr<PlayerFadingHandler>
    create(std::shared_ptr<platform::ui::View> parentView,
           std::shared_ptr<platform::ui::View> contentView);
    virtual ~PlayerFadingHandler();

    const std::shared_ptr<platform::ui::TapGestureRecognizer> contentViewGestureRecognizer =
        platform::ui::TapGestureRecognizer::create();

    std::shared_ptr<PlayerFadingHandlerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<PlayerFadingHandlerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    /// Auto-hide delay in seconds.
    double time() const { return time_; }
    void setTime(double seconds) { time_ = seconds; }
    /// The auto-hide timer: armed, or fired and kept until something clears it.
    const std::shared_ptr<platform::Timer>& timer() const { return timer_; }

    /// Performs the action, re-arms the timer and enables the recogniser.
    virtual void start(const PlayerFadingAction& action);
    /// Performs the action and drops the timer. With `disableGestureRecognizer` the recogniser
    /// also stays off until the next `start`.
    virtual void stop(const PlayerFadingAction& action, bool disableGestureRecognizer);
    /// Each tap of the button keeps the controls for another full delay.
    virtual void addEvents(platform::ui::Button& button);
    /// No fading while the slider is held; the delay starts afresh when it is let go.
    virtual void addEvents(platform::ui::Slider& slider);
    /// Drops the timer, every subscription, both views and the delegate: the handler then
    /// reacts to nothing.
    virtual void reset();

protected:
    PlayerFadingHandler(std::shared_ptr<platform::ui::View> parentView,
                        std::shared_ptr<platform::ui::View> contentView);

private:
    void subscribeToTaps();
    void perform(const PlayerFadingAction& action);
    void fadeViewTo(double alpha, std::function<void()> completion);
    void setupTimer();
    void clearTimer();
    void restartTimer();
    void contentViewTapped();

    std::shared_ptr<PlayerFadingHandlerDelegate> delegate_;
    double time_ = 5.0;
    std::shared_ptr<platform::Timer> timer_;
    std::weak_ptr<platform::ui::View> parentView_;
    std::shared_ptr<platform::ui::View> contentView_;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_ =
        std::make_unique<platform::rx::DisposeBag>();
};

} // namespace zel
