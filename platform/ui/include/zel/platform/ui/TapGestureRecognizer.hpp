#pragma once

#include "zel/platform/ui/GestureRecognizer.hpp"

namespace zel::platform::ui {

/// Recognises `numberOfTapsRequired` taps, each following the last within the multi-tap
/// interval. Taps on a control inside its view, or on any view inside such a control, belong to
/// the control.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create(int taps = 1) {
        auto r = std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer());
        r->numberOfTapsRequired = taps;
        return r;
    }
    int numberOfTapsRequired = 1;
    double allowableMovement = 10;
    /// Longest pause between the taps of one gesture, in loop seconds.
    static double multiTapInterval();
    static void setMultiTapInterval(double seconds);

    bool shouldReceiveTouchOn(const View& hitView) const override;
    void reset() override;

protected:
    TapGestureRecognizer() = default;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;

private:
    int taps_ = 0;
    std::uint64_t timer_ = 0;
    Point down_;
};

/// Begins once a touch has moved `minimumDistance`, then follows it.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> create() {
        return std::shared_ptr<PanGestureRecognizer>(new PanGestureRecognizer());
    }
    double minimumDistance = 10;
    /// Movement since the touch went down, in `view`'s coordinates.
    Point translation(const View* view) const;

protected:
    PanGestureRecognizer() = default;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;

private:
    Point start_;
};

/// Begins when a touch stays down for `minimumPressDuration` of loop time.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<LongPressGestureRecognizer> create() {
        return std::shared_ptr<LongPressGestureRecognizer>(new LongPressGestureRecognizer());
    }
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

protected:
    LongPressGestureRecognizer() = default;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;

private:
    Point start_;
};

} // namespace zel::platform::ui
