/*
 * Keeps the process-wide description of the screen: scale, portrait size and an optional override
 * of the traits. Bounds and traits are not stored but worked out on each request from the portrait
 * size, the status bar orientation and the device idiom. The scale is atomic, while the size and
 * the override share one mutex.
 */
#include "zel/platform/ui/Screen.hpp"

#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"

#include <atomic>
#include <mutex>

namespace zel::platform::ui {

namespace {
std::atomic<double> screenScale{2.0};
std::mutex sizeMutex;
Size screenSize{375, 667};
std::optional<TraitCollection> traitsOverride;
} // namespace

double Screen::scale() {
    return screenScale.load();
}
void Screen::setScale(double scale) {
    screenScale = scale > 0 ? scale : 1.0;
}

Size Screen::portraitSize() {
    std::lock_guard lock(sizeMutex);
    return screenSize;
}
void Screen::setPortraitSize(Size size) {
    std::lock_guard lock(sizeMutex);
    screenSize = size;
}

Rect Screen::bounds() {
    Size s = portraitSize();
    // The stored size stays portrait; only the answer is turned, so 375 by 667 reads as 667 by 375
    // in landscape.
    if (isLandscape(Application::shared().statusBarOrientation()))
        return {0, 0, s.height, s.width};
    return {0, 0, s.width, s.height};
}

TraitCollection Screen::traitCollection() {
    {
        // The lock ends with this block, because portraitSize below takes the same mutex, which
        // cannot be locked twice by one thread.
        std::lock_guard lock(sizeMutex);
        if (traitsOverride)
            return *traitsOverride;
    }
    using enum UserInterfaceSizeClass;
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad)
        return {regular, regular};
    if (!isLandscape(Application::shared().statusBarOrientation()))
        return {compact, regular};
    return {portraitSize().height >= 736 ? regular : compact, compact};
}

void Screen::setTraitCollectionOverride(std::optional<TraitCollection> traits) {
    std::lock_guard lock(sizeMutex);
    traitsOverride = traits;
}

void Screen::reset() {
    setScale(2.0);
    setPortraitSize({375, 667});
    setTraitCollectionOverride(std::nullopt);
}

} // namespace zel::platform::ui
