#pragma once

#include "zel/platform/ui/Bitmap.hpp"
#include "zel/platform/ui/View.hpp"

#include <string>

namespace zel::platform::ui {

/// Draws a view tree to pixels in software. The view is drawn as a root: its bounds fill the
/// picture, whatever its own position and transform. Pending layout is solved first, and
/// animated properties are drawn as presented at the loop's current time. Views that draw
/// their own content do so in `View::draw`, through `GraphicsContext::current()`. A hidden
/// root draws nothing: a window shows once it is made visible.
class Renderer {
public:
    /// `scale` pixels per point; the picture is the bounds' size times it, rounded up.
    static Bitmap render(View& view, double scale);
};

/// Renders `view` (a window or any view) and writes it as a PNG; false when the file cannot be
/// written or the view is empty.
bool renderToPng(View& view, const std::string& path, double scale);

} // namespace zel::platform::ui
