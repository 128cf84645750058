/*
 * Ties a mute button and a volume slider to the current cast session. User input goes from the
 * controls through setMuted() and setVolume() to the session, and session events come back through
 * refresh(), which copies the session's values into the controls. The controls, the context and
 * the controller refer to each other weakly, so each can go away first.
 */
#include "zel/platform/cast/DeviceVolumeController.hpp"

#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/MultistateButton.hpp"
#include "zel/platform/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

namespace zel::platform::cast {

std::shared_ptr<DeviceVolumeController> DeviceVolumeController::create() {
    auto controller = std::shared_ptr<DeviceVolumeController>(new DeviceVolumeController());
    if (auto context = CastContext::sharedInstance()) {
        controller->context_ = context;
        // Registered after construction because the listener pointer has to share ownership with
        // the controller, which a constructor cannot do yet.
        context->sessionManager().addListener(std::shared_ptr<SessionManagerListener>(
            controller, static_cast<SessionManagerListener*>(controller.get())));
    }
    return controller;
}

// Removes the actions and the listener from whatever still exists. The raw pointer is used because
// shared ownership is already gone in a destructor.
DeviceVolumeController::~DeviceVolumeController() {
    if (auto button = button_.lock())
        button->removeAction(buttonAction_);
    if (auto slider = slider_.lock())
        slider->removeAction(sliderAction_);
    if (auto context = context_.lock())
        context->sessionManager().removeListener(this);
}

std::shared_ptr<CastSession> DeviceVolumeController::session() const {
    auto context = context_.lock();
    return context ? context->sessionManager().currentCastSession() : nullptr;
}

// The action on the old button is removed first, so setting the same button twice leaves one
// action and a tap toggles once. Null just detaches.
void DeviceVolumeController::setMuteToggleButton(const std::shared_ptr<MultistateButton>& button) {
    if (auto old = button_.lock())
        old->removeAction(buttonAction_);
    button_ = button;
    buttonAction_ = 0;
    if (button) {
        std::weak_ptr<DeviceVolumeController> weak = weak_from_this();
        buttonAction_ = button->addAction(
            [weak](ui::Control&, unsigned) {
                auto self = weak.lock();
                // The new value is the opposite of what the session reports at the time of the
                // tap. Without a session the tap has no effect.
                if (auto session = self ? self->session() : nullptr)
                    self->setMuted(!session->currentDeviceMuted());
            },
            ui::touchUpInside);
    }
    refresh();
}

void DeviceVolumeController::setVolumeSlider(const std::shared_ptr<ui::Slider>& slider) {
    if (auto old = slider_.lock())
        old->removeAction(sliderAction_);
    slider_ = slider;
    sliderAction_ = 0;
    if (slider) {
        std::weak_ptr<DeviceVolumeController> weak = weak_from_this();
        sliderAction_ = slider->addAction(
            [weak](ui::Control& control, unsigned) {
                if (auto self = weak.lock())
                    self->setVolume(static_cast<float>(static_cast<ui::Slider&>(control).value()));
            },
            ui::valueChanged);
    }
    refresh();
}

void DeviceVolumeController::setVolume(float volume) {
    // Clamping would let NaN through, and infinity is dropped too rather than read as full volume.
    // Finite values are limited: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    if (!std::isfinite(volume))
        return;
    if (auto session = this->session())
        session->setDeviceVolume(std::clamp(volume, 0.0f, 1.0f));
}

void DeviceVolumeController::setMuted(bool muted) {
    if (auto session = this->session())
        session->setDeviceMuted(muted);
}

// Without a session the controls are disabled but keep their last values.
void DeviceVolumeController::refresh() {
    const auto session = this->session();
    if (auto slider = slider_.lock()) {
        slider->setEnabled(session != nullptr);
        if (session)
            slider->setValue(session->currentDeviceVolume());
    }
    if (auto button = button_.lock()) {
        button->setEnabled(session != nullptr);
        if (session)
            button->setButtonState(session->currentDeviceMuted() ? MultistateButton::muteOn
                                                                 : MultistateButton::muteOff);
    }
}

void DeviceVolumeController::sessionManagerDidStartCastSession(
    SessionManager&, const std::shared_ptr<CastSession>&) {
    refresh();
}

void DeviceVolumeController::sessionManagerDidResumeCastSession(
    SessionManager&, const std::shared_ptr<CastSession>&) {
    refresh();
}

void DeviceVolumeController::sessionManagerDidEndCastSession(SessionManager&,
                                                             const std::shared_ptr<CastSession>&,
                                                             const std::optional<CastError>&) {
    refresh();
}

void DeviceVolumeController::sessionManagerDidSuspendCastSession(
    SessionManager&, const std::shared_ptr<CastSession>&, SuspendReason) {
    refresh();
}

// The volume and mute values passed in are ignored; refresh() reads them from the session, which
// must hold the new values before this is called.
void DeviceVolumeController::sessionManagerCastSessionDidReceiveDeviceVolume(
    SessionManager&, const std::shared_ptr<CastSession>&, float, bool) {
    refresh();
}

} // namespace zel::platform::cast
