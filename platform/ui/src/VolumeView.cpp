/*
 * A view holding one button whose tap shows nothing itself: it posts the route picker notification
 * to the default centre, and setUp() runs once from create(), after construction.
 */
#include "zel/platform/ui/VolumeView.hpp"

#include "zel/platform/NotificationCenter.hpp"

namespace zel::platform::ui {

std::shared_ptr<VolumeView> VolumeView::create(const Rect& frame) {
    auto view = View::make<VolumeView>(frame);
    view->setUp();
    return view;
}

void VolumeView::setUp() {
    auto route = Button::create();
    route->addTarget(
        {},
        [](Control&, unsigned) {
            NotificationCenter::defaultCenter().post(
                Notification{routePickerPresentedNotification, nullptr, {}});
        },
        touchUpInside);
    addSubview(route);
}

} // namespace zel::platform::ui
