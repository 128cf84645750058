#pragma once

#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Slider.hpp"

namespace zel::platform::ui {

/// The system's volume view: a slider on the device volume and the button that opens the
/// system's audio-route menu. With the slider hidden only the route button remains, centred in
/// the view; with the route button hidden too the view shows nothing. The route menu belongs to
/// the system: a tap on the button is reported on `routeButton()`'s events and nothing more.
class SystemVolumeView : public View {
public:
    static std::shared_ptr<SystemVolumeView> create(const Rect& frame = {});

    bool showsVolumeSlider() const { return showsVolumeSlider_; }
    void setShowsVolumeSlider(bool shows);
    bool showsRouteButton() const { return showsRouteButton_; }
    void setShowsRouteButton(bool shows);

    const std::shared_ptr<Slider>& volumeSlider() const { return slider_; }
    const std::shared_ptr<Button>& routeButton() const { return routeButton_; }

    void layoutSubviews() override;
    std::string typeName() const override { return "SystemVolumeView"; }

    /// The route button's side in points.
    static constexpr double routeButtonSide = 28;

protected:
    friend class View;
    explicit SystemVolumeView(const Rect& frame);

private:
    std::shared_ptr<Slider> slider_;
    std::shared_ptr<Button> routeButton_;
    bool showsVolumeSlider_ = true;
    bool showsRouteButton_ = true;
};

} // namespace zel::platform::ui
