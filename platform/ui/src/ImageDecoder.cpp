/*
 * Turns the bytes of an image file into packed RGBA rows using gdk-pixbuf's incremental loader.
 * The bytes are written in pieces while two signal handlers note in an Admission whether the
 * declared size is too large and whether any pixels appeared. If the loader closes without
 * trouble, the frame is turned upright and copied row by row, gaining an alpha byte where it has
 * none.
 */
#include "ImageDecoder.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

namespace zel::platform::ui {

namespace {

struct Admission {
    std::size_t maxPixels;
    bool refused = false;
    bool decodedAny = false;
};

void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto& admission = *static_cast<Admission*>(data);
    // Dividing avoids an overflow in width times height. With a limit of 16777216 and a height of
    // 4096, widths up to 4096 pass and 5000 is refused.
    if (width > 0 && height > 0 && std::size_t(width) <= admission.maxPixels / std::size_t(height))
        return;
    admission.refused = true;
    // Keeps whatever the loader still allocates in this call small.
    gdk_pixbuf_loader_set_size(loader, 1, 1);
}

void onAreaUpdated(GdkPixbufLoader*, gint, gint, gint, gint, gpointer data) {
    static_cast<Admission*>(data)->decodedAny = true;
}

template <class T> struct GObjectRef {
    T* object = nullptr;
    explicit GObjectRef(T* o) : object(o) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (object)
            g_object_unref(object);
    }
};

// Fed in pieces so that a refused header stops the work.
constexpr std::size_t chunkBytes = 64 * 1024;

} // namespace

std::optional<DecodedImage> decodeImage(const std::uint8_t* bytes, std::size_t size,
                                        std::size_t maxPixels) {
    if (!bytes || size == 0)
        return std::nullopt;
    GObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    Admission admission{maxPixels};
    // The handlers keep the address of admission, which therefore has to live until the loader has
    // been closed.
    g_signal_connect(loader.object, "size-prepared", G_CALLBACK(onSizePrepared), &admission);
    g_signal_connect(loader.object, "area-updated", G_CALLBACK(onAreaUpdated), &admission);
    GError* error = nullptr;
    bool written = true;
    for (std::size_t at = 0; at < size && written && !admission.refused; at += chunkBytes) {
        // The last piece is shorter: 150000 bytes go in as 65536, 65536 and 18928.
        std::size_t n = std::min(chunkBytes, size - at);
        written = gdk_pixbuf_loader_write(loader.object, bytes + at, n, &error);
    }
    // A GError has to be null again before it is passed to another call.
    g_clear_error(&error);
    // Closed even after a refusal or a failed write, because gdk-pixbuf expects it before the
    // loader is released.
    bool closed = gdk_pixbuf_loader_close(loader.object, &error);
    g_clear_error(&error);
    // The loaders accept a picture cut short and show what they could read of it; one of which
    // nothing could be read is no picture.
    if (!written || !closed || admission.refused || !admission.decodedAny)
        return std::nullopt;
    // Borrowed from the loader, so it is not released here, unlike the new reference the
    // orientation call returns.
    GdkPixbuf* frame = gdk_pixbuf_loader_get_pixbuf(loader.object);
    if (!frame)
        return std::nullopt;
    GObjectRef<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(frame));
    GdkPixbuf* pixbuf = upright.object ? upright.object : frame;
    // The copy below assumes one byte per sample in red, green, blue order; other layouts are
    // refused.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::nullopt;
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (channels != (alpha ? 4 : 3))
        return std::nullopt;

    DecodedImage image;
    image.width = gdk_pixbuf_get_width(pixbuf);
    image.height = gdk_pixbuf_get_height(pixbuf);
    auto width = std::size_t(image.width);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image.rgba.resize(width * std::size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        // Source rows may be padded, so the stride is used instead of the width: 5 RGB pixels take
        // 15 bytes but may sit 16 apart, while the output row is exactly 20.
        const guint8* src = pixels + std::size_t(y) * std::size_t(stride);
        std::uint8_t* dst = &image.rgba[std::size_t(y) * width * 4];
        if (alpha) {
            std::memcpy(dst, src, width * 4);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
    return image;
}

} // namespace zel::platform::ui
