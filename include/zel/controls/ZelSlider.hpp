#pragma once

#include "zel/platform/rx/ValueRelay.hpp"
#include "zel/platform/ui/Slider.hpp"

#include <memory>
#include <optional>

namespace zel {

/// The player's slider (progress and volume): a thin track centred in the control, a buffer
/// bar showing how far the stream is loaded, a stream of every value set on it, and the thumb
/// sizes the colourer draws its thumbs at.
class ZelSlider : public platform::ui::Slider {
public:
    static std::shared_ptr<ZelSlider> create(const platform::ui::Rect& frame = {}) {
        return View::make<ZelSlider>(frame);
    }

    /// Diameters of the thumb, in points, normal and while dragged.
    float thumbSizeNormal = 12;
    float thumbSizeHighlighted = 16;
    /// Height of the track and of the buffer bar; the bar keeps the corner radius it was made
    /// with.
    double trackRectHeight = 2.0;

    /// Every value set on the slider, by the viewer or in code, unclamped and before the
    /// slider moves; a new subscriber first gets the last one (0 before any).
    platform::rx::Observable<float> valueObservable() const { return valueRelay_.asObservable(); }

    std::optional<float> bufferValue() const { return bufferValue_; }
    /// A changed value (or the first one) redraws the bar at once; the same value again does
    /// nothing.
    void setBufferValue(std::optional<float> value);

    /// The bar's colour; none before the bar exists.
    std::optional<platform::ui::Color> bufferViewColor() const;
    /// Colours the bar when it exists; before that the colour is lost and the bar is made white.
    void setBufferViewColor(std::optional<platform::ui::Color> color);

    const std::shared_ptr<platform::ui::View>& bufferView() const { return bufferView_; }
    void setBufferView(std::shared_ptr<platform::ui::View> view) { bufferView_ = std::move(view); }

    /// Lays the bar on the track for the current buffer value, making it on the first finite
    /// value; a missing or non-finite value leaves everything as it is.
    void updateBufferView();

    /// Hands the value to the stream first, then moves.
    void setValue(double value, bool animated = false) override;
    /// The platform's x and width, `trackRectHeight` high, centred in the frame's height.
    platform::ui::Rect trackRect(const platform::ui::Rect& bounds) const override;
    void draw(const platform::ui::Rect& rect) override;
    /// Lays the bar out again for the new width: a bar made while the slider had no width yet
    /// would otherwise run past the track until the next redraw.
    void layoutSubviews() override;

    std::string typeName() const override { return "ZelSlider"; }

protected:
    friend class platform::ui::View;
    explicit ZelSlider(const platform::ui::Rect& frame) : Slider(frame) {}

private:
    std::optional<float> bufferValue_;
    platform::rx::ValueRelay<float> valueRelay_{0.0f};
    std::shared_ptr<platform::ui::View> bufferView_;
};

} // namespace zel
