#pragma once

#include "zel/platform/cast/SessionManager.hpp"

#include <cstdint>
#include <memory>

namespace zel::platform::ui {
class Slider;
}

namespace zel::platform::cast {

class CastContext;
class MultistateButton;

/// Keeps a mute toggle and a volume slider in step with the receiver device's volume of the
/// current cast session, and sets the device's volume and mute flag when the viewer moves the
/// slider or taps the toggle. The controls are held weakly; without a session the slider and
/// the toggle are disabled.
class DeviceVolumeController : public std::enable_shared_from_this<DeviceVolumeController>,
                               private SessionManagerListener {
public:
    static std::shared_ptr<DeviceVolumeController> create();
    ~DeviceVolumeController() override;

    void setMuteToggleButton(const std::shared_ptr<MultistateButton>& button);
    std::shared_ptr<MultistateButton> muteToggleButton() const { return button_.lock(); }
    void setVolumeSlider(const std::shared_ptr<ui::Slider>& slider);
    std::shared_ptr<ui::Slider> volumeSlider() const { return slider_.lock(); }

    /// Set the current session's device volume and mute flag; nothing without a session.
    void setVolume(float volume);
    void setMuted(bool muted);

private:
    DeviceVolumeController() = default;
    std::shared_ptr<CastSession> session() const;
    void refresh();

    void sessionManagerDidStartCastSession(SessionManager&,
                                           const std::shared_ptr<CastSession>&) override;
    void sessionManagerDidResumeCastSession(SessionManager&,
                                            const std::shared_ptr<CastSession>&) override;
    void sessionManagerDidEndCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                         const std::optional<CastError>&) override;
    void sessionManagerDidSuspendCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                             SuspendReason) override;
    void sessionManagerCastSessionDidReceiveDeviceVolume(SessionManager&,
                                                         const std::shared_ptr<CastSession>&, float,
                                                         bool) override;

    std::weak_ptr<CastContext> context_;
    std::weak_ptr<MultistateButton> button_;
    std::weak_ptr<ui::Slider> slider_;
    std::uint64_t buttonAction_ = 0;
    std::uint64_t sliderAction_ = 0;
};

} // namespace zel::platform::cast
