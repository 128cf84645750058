#pragma once

#include "zel/platform/ui/Button.hpp"

#include <memory>

namespace zel::platform::ui {

/// The system's volume view, reduced to its output-route button: a touch-up-inside on that
/// button (its first subview that is a button) brings up the system's route picker, which a
/// headless system announces with `routePickerPresentedNotification` on the default centre.
class VolumeView : public View {
public:
    static constexpr const char* routePickerPresentedNotification = "SystemRoutePickerPresented";

    static std::shared_ptr<VolumeView> create(const Rect& frame = {});

    std::string typeName() const override { return "VolumeView"; }

protected:
    friend class View;
    explicit VolumeView(const Rect& frame) : View(frame) {}

private:
    void setUp();
};

} // namespace zel::platform::ui
