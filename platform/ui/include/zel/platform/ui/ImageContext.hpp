#pragma once

#include "zel/platform/ui/GraphicsContext.hpp"
#include "zel/platform/ui/Image.hpp"

#include <memory>

namespace zel::platform::ui {

/// A picture in memory to draw into with the renderer's drawing calls, then taken out as an
/// image: how images are drawn in code (a slider's thumb, for example).
class ImageContext {
public:
    /// A context of `size` points at `scale` pixels per point (0: the screen's scale), clear
    /// unless `opaque`. Null when that makes no pixel at all, as the platform then opens none.
    static std::unique_ptr<ImageContext> begin(Size size, bool opaque, double scale);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    /// Draws in points, (0, 0) at the top left.
    GraphicsContext& context() { return *context_; }
    /// What has been drawn so far, as an image of the context's size and scale.
    ImagePtr makeImage() const;

private:
    struct Surface;
    ImageContext(Size size, double scale, std::unique_ptr<Surface> surface);

    Size size_;
    double scale_;
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<GraphicsContext> context_;
};

} // namespace zel::platform::ui
