/*
 * Turns the alpha of a popped Cairo group into a blurred mask and paints a colour through it as a
 * shadow. The alpha is copied into a buffer with a margin all round, blurred along rows and
 * columns in three rounds, and placed back in device pixels where the group lies.
 */
#include "ShadowBlur.hpp"

#include "CairoDrawing.hpp"
#include "CairoSurfaces.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace zel::platform::ui {

namespace {

// One pass of a box blur of `radius` along rows (step 1) or columns (step stride).
void boxPass(std::vector<std::uint8_t>& a, int w, int h, int stride, int radius, bool rows) {
    if (radius <= 0)
        return;
    int lines = rows ? h : w, length = rows ? w : h;
    std::size_t along = rows ? 1 : std::size_t(stride), across = rows ? std::size_t(stride) : 1;
    std::vector<int> line(std::size_t(length) + 1);
    int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        std::uint8_t* p = a.data() + std::size_t(l) * across;
        // Prefix sums make every window cost the same.
        line[0] = 0;
        for (int i = 0; i < length; ++i)
            line[std::size_t(i) + 1] = line[std::size_t(i)] + p[std::size_t(i) * along];
        for (int i = 0; i < length; ++i) {
            int lo = std::max(0, i - radius), hi = std::min(length, i + radius + 1);
            int sum = line[std::size_t(hi)] - line[std::size_t(lo)];
            p[std::size_t(i) * along] = std::uint8_t((sum + window / 2) / window);
        }
    }
}

} // namespace

void paintShadow(cairo_t* cr, cairo_pattern_t* group, const Color& color, double sigma, double dx,
                 double dy) {
    cairo_surface_t* source = nullptr;
    // Only image surfaces with 32-bit ARGB pixels can be read below; for any other group no shadow
    // is painted.
    if (cairo_pattern_get_surface(group, &source) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    cairo_surface_flush(source);
    int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    if (w <= 0 || h <= 0 || cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
        return;
    // Three box passes approximate the Gaussian; the margin leaves room for it to spread.
    int radius = sigma > 0 ? int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)) : 0;
    int margin = 3 * radius + 1;
    SurfaceRef mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w + 2 * margin, h + 2 * margin));
    if (!mask)
        return;
    int stride = cairo_image_surface_get_stride(mask.surface);
    int mh = h + 2 * margin, mw = w + 2 * margin;
    // Uses the mask's stride, not its width, so the finished buffer can be copied over in one
    // piece.
    std::vector<std::uint8_t> alpha(std::size_t(stride) * std::size_t(mh), 0);
    const unsigned char* in = cairo_image_surface_get_data(source);
    int inStride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < h; ++y) {
        auto* row =
            reinterpret_cast<const std::uint32_t*>(in + std::size_t(y) * std::size_t(inStride));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y + margin) * std::size_t(stride) + std::size_t(x + margin)] =
                std::uint8_t(row[x] >> 24);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, mw, mh, stride, radius, true);
        boxPass(alpha, mw, mh, stride, radius, false);
    }
    cairo_surface_flush(mask.surface);
    std::copy(alpha.begin(), alpha.end(), cairo_image_surface_get_data(mask.surface));
    cairo_surface_mark_dirty(mask.surface);

    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(source, &offsetX, &offsetY);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    setSourceColor(cr, color);
    // The group's device offset is the negative of where it starts on the target. A group starting
    // at x = 30, with margin 7 and dx 4, puts the mask at 27. The identity matrix set above keeps
    // the view's transform out of this.
    cairo_mask_surface(cr, mask.surface, -offsetX - margin + dx, -offsetY - margin + dy);
    cairo_restore(cr);
}

} // namespace zel::platform::ui
