#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/View.hpp"

#include <cstdint>
#include <optional>

struct _cairo;

namespace zel::platform::ui {

class Image;

/// A picture held elsewhere (a decoded video frame): opaque, each pixel a native-endian 32-bit
/// word 0xXXRRGGBB (bytes B, G, R, X on a little-endian machine; the top byte is not read), rows
/// `stride` bytes apart. Drawn from where it lies, without a copy.
struct VideoPixels {
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* data = nullptr;
};

/// What a view draws into while the renderer asks it to draw. Coordinates are the view's
/// bounds coordinates, in points; the context maps them to pixels.
class GraphicsContext {
public:
    /// The context of the `draw` call running now; null outside a render (the headless display
    /// pass calls `draw` too, with nothing to draw into).
    static GraphicsContext* current();

    GraphicsContext(_cairo* cairo, double scale) : cairo_(cairo), scale_(scale) {}
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    /// Pixels per point.
    double scale() const { return scale_; }
    /// The underlying Cairo context, for drawing beyond what this class offers.
    _cairo* cairo() const { return cairo_; }

    void fillRect(const Rect& rect, const Color& color);
    void fillRoundedRect(const Rect& rect, double radius, const Color& color);
    void fillEllipse(const Rect& rect, const Color& color);
    /// Stretched to `rect`; a tint paints the image's shape in that colour (template images).
    void drawImage(const Image& image, const Rect& rect, std::optional<Color> tint = {});
    /// Placed inside `bounds` by `mode`, clipped to `bounds` (a video frame under its gravity).
    void drawPixels(const VideoPixels& pixels, const Rect& bounds,
                    ContentMode mode = ContentMode::scaleAspectFit);

    /// Makes this the current context for the life of the guard.
    class Scope {
    public:
        explicit Scope(GraphicsContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GraphicsContext* previous_;
    };

private:
    _cairo* cairo_;
    double scale_;
};

} // namespace zel::platform::ui
