#pragma once

#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <functional>
#include <memory>
#include <string>

namespace zel::demo {

/// The demo's finger: finds the player's controls in the window as a viewer sees them (by kind
/// and picture, never through the player's insides) and taps, double-taps and drags them
/// through the same touch path the views get on a device.
class DemoTouches {
public:
    explicit DemoTouches(platform::ui::WindowPtr window)
        : window_(std::move(window)), touches_(window_) {}

    /// The first view under `from` (depth first, front to back) that `match` accepts.
    static std::shared_ptr<platform::ui::View>
    find(const std::shared_ptr<platform::ui::View>& from,
         const std::function<bool(const platform::ui::View&)>& match);
    std::shared_ptr<platform::ui::View> controlLayer() const;
    /// The button of the control layer showing the image of that name ("play", "settings").
    std::shared_ptr<platform::ui::View> buttonShowing(const std::string& imageName) const;
    std::shared_ptr<platform::ui::View> progressSlider() const;
    bool controlsShown() const;
    /// The settings overlay is on screen with its audio track tags.
    bool settingsOverlayShown() const;

    /// Each answers whether it found what it was to touch.
    bool tap(const std::shared_ptr<platform::ui::View>& view);
    /// A spot of the layer's top edge, between the seek areas: it only shows or hides the
    /// controls.
    bool tapEmptySpot();
    /// One tap of a double tap on the back seek area (a point near the layer's leading edge).
    bool tapBackSeekArea();
    /// From the slider's thumb to `fraction` of its track.
    bool scrub(double fraction);
    /// The audio track tags of the open settings overlay: taps the one not selected.
    bool tapOtherAudioTrack();
    bool tapOverlayClose();

private:
    std::shared_ptr<platform::ui::View> settingsOverlay() const;
    platform::ui::Point inWindow(const platform::ui::View& view, platform::ui::Point p) const;

    platform::ui::WindowPtr window_;
    platform::ui::TouchSimulator touches_;
};

} // namespace zel::demo
