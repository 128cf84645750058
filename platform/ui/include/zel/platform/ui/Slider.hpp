/*
 * Declares three views that show a number or an activity: a draggable slider, a progress bar and a
 * spinner. The slider plugs into the tracking hooks of `Control`, so a drag reaches it as begin,
 * continue and end calls, while the other two are plain views changed only from code. Each is
 * built through a static `create`, which leaves it owned by a shared pointer. Numeric and
 * animation state sits behind setters, whereas tints are public fields that are written directly.
 */
#pragma once

#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/Image.hpp"

#include <map>

namespace zel::platform::ui {

/// A value between a minimum and a maximum, set by dragging the thumb.
class Slider : public Control {
public:
    static std::shared_ptr<Slider> create(const Rect& frame = {}) {
        return View::make<Slider>(frame);
    }

    double value() const { return value_; }
    /// Clamped to the range; subclasses may override to follow every change.
    virtual void setValue(double value, bool animated = false);
    double minimumValue() const { return minimum_; }
    void setMinimumValue(double v);
    double maximumValue() const { return maximum_; }
    void setMaximumValue(double v);
    bool isContinuous = true;
    // Writing a tint field runs no code, so it does not count as an appearance change. After
    // changing one on a view already on screen, call `setNeedsDisplay()`, which does count.
    std::optional<Color> minimumTrackTintColor;
    std::optional<Color> maximumTrackTintColor;
    std::optional<Color> thumbTintColor;
    void setThumbImage(ImagePtr image, unsigned state = controlNormal);
    ImagePtr thumbImage(unsigned state) const;
    // Looked up by the control's state on each call, so the result can change without
    // `setThumbImage` being called.
    ImagePtr currentThumbImage() const { return thumbImage(state()); }

    virtual Rect trackRect(const Rect& bounds) const;
    // Takes the value as an argument rather than reading `value_`, so a thumb can be placed for a
    // value the slider does not hold.
    virtual Rect thumbRect(const Rect& bounds, const Rect& track, double value) const;
    // The width is `noIntrinsicMetric`, so the frame or constraints must supply it; only the
    // height of 31 points comes from the slider.
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 31}; }
    std::string typeName() const override { return "Slider"; }

protected:
    // `View::make` calls the protected constructor, which needs this friendship. Friendship is not
    // inherited, so a subclass with a protected constructor must repeat the line.
    friend class View;
    explicit Slider(const Rect& frame) : Control(frame) {}
    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch* touch) override;

private:
    double valueAt(double x) const;
    Size thumbSize() const;

    double value_ = 0;
    double valueAtTouchDown_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    std::map<unsigned, ImagePtr> thumbs_;
};

/// A bar that shows progress from 0 to 1.
class ProgressView : public View {
public:
    static std::shared_ptr<ProgressView> create() { return View::make<ProgressView>(Rect{}); }
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = false);
    std::optional<Color> progressTintColor;
    std::optional<Color> trackTintColor;
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 4}; }
    std::string typeName() const override { return "ProgressView"; }

protected:
    friend class View;
    explicit ProgressView(const Rect& frame) : View(frame) {}

private:
    double progress_ = 0;
};

enum class ActivityIndicatorStyle { medium, large, white, whiteLarge, gray };

/// A spinner; by default it hides while stopped.
class ActivityIndicatorView : public View {
public:
    static std::shared_ptr<ActivityIndicatorView>
    create(ActivityIndicatorStyle style = ActivityIndicatorStyle::medium);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    ActivityIndicatorStyle style() const { return style_; }
    std::optional<Color> color;
    Size intrinsicContentSize() const override;
    std::string typeName() const override { return "ActivityIndicatorView"; }

protected:
    friend class View;
    ActivityIndicatorView(const Rect& frame, ActivityIndicatorStyle style)
        : View(frame), style_(style) {}

private:
    // Set only through the constructor and given no setter, so showing another style takes a new
    // view.
    ActivityIndicatorStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

} // namespace zel::platform::ui
