/*
 * Computes where content of a given size goes inside a rectangle, according to a content mode. The
 * scaling modes change the size, while the positional ones keep it and only align it.
 */
#include "zel/platform/ui/ContentPlacement.hpp"

#include <algorithm>

namespace zel::platform::ui {

Rect placeContent(ContentMode mode, Size s, const Rect& b) {
    // Guards the divisions below; content without a size simply gets the whole rectangle.
    if (s.width <= 0 || s.height <= 0)
        return b;
    double left = b.minX(), right = b.maxX() - s.width, midX = b.midX() - s.width / 2;
    double top = b.minY(), bottom = b.maxY() - s.height, midY = b.midY() - s.height / 2;
    switch (mode) {
    case ContentMode::scaleToFill:
    case ContentMode::redraw:
        return b;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
        double fx = b.width() / s.width, fy = b.height() / s.height;
        // Fit takes the smaller factor, fill the larger. For 200x100 content in a 100x100 box, fit
        // uses 0.5 and gives 100x50 at y 25; fill uses 1 and gives 200x100 at x -50, reaching past
        // the box.
        double f = mode == ContentMode::scaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        Size d{s.width * f, s.height * f};
        return {b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height};
    }
    case ContentMode::center:
        return {{midX, midY}, s};
    case ContentMode::top:
        return {{midX, top}, s};
    case ContentMode::bottom:
        return {{midX, bottom}, s};
    case ContentMode::left:
        return {{left, midY}, s};
    case ContentMode::right:
        return {{right, midY}, s};
    case ContentMode::topLeft:
        return {{left, top}, s};
    case ContentMode::topRight:
        return {{right, top}, s};
    case ContentMode::bottomLeft:
        return {{left, bottom}, s};
    case ContentMode::bottomRight:
        return {{right, bottom}, s};
    }
    return b;
}

} // namespace zel::platform::ui
