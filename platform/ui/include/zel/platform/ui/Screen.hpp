#pragma once

#include "zel/platform/ui/Geometry.hpp"

namespace zel::platform::ui {

/// The main screen. Its size is set in portrait; `bounds` follow the interface orientation, as
/// the platform's do, so they swap when the interface turns to landscape. Text sizes round up
/// to whole pixels of `scale` and images drawn in code are made at it.
struct Screen {
    static double scale();
    static void setScale(double scale);
    /// A phone in portrait, 375 × 667 at 2x, unless a test sets another (a tablet: 768 × 1024).
    static Size portraitSize();
    static void setPortraitSize(Size size);
    static Rect bounds();
    /// Back to the default phone.
    static void reset();
};

} // namespace zel::platform::ui
