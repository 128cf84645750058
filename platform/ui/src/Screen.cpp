#include "zel/platform/ui/Screen.hpp"

#include <atomic>

namespace zel::platform::ui {

namespace {
std::atomic<double> screenScale{2.0};
}

double Screen::scale() {
    return screenScale.load();
}
void Screen::setScale(double scale) {
    screenScale = scale > 0 ? scale : 1.0;
}

} // namespace zel::platform::ui
