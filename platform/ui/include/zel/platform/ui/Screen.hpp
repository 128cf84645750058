#pragma once

namespace zel::platform::ui {

/// The main screen's pixel density; text sizes round up to whole pixels and images drawn in
/// code are made at this scale.
struct Screen {
    static double scale();
    static void setScale(double scale);
};

} // namespace zel::platform::ui
