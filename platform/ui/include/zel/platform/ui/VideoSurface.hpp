#pragma once

#include "zel/platform/ui/View.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace zel::platform::ui {

/// A decoded picture shared with whoever shows it: opaque native-endian 0xAARRGGBB words (bytes
/// B, G, R, A on a little-endian machine), rows `stride` bytes apart, kept alive by `owner` for
/// as long as the holder keeps the picture.
struct VideoPicture {
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* data = nullptr;
    std::shared_ptr<const void> owner;
};

/// A view that shows a moving picture (a media player's video). The software renderer lets it
/// draw its frame itself; an on-screen presenter leaves that drawing out and composites the
/// picture in its place, asking for a new one only when the sequence moves on.
class VideoSurface {
public:
    virtual ~VideoSurface() = default;

    /// Counts the pictures the source has delivered so far; cheap enough to ask at every display
    /// refresh. Zero while no picture has come.
    virtual std::uint64_t pictureSequence() const = 0;
    /// The newest picture; none before the first.
    virtual std::optional<VideoPicture> currentPicture() = 0;
    /// How the picture fits the view's bounds.
    virtual ContentMode pictureContentMode() const = 0;

    /// Draws the current picture into `bounds` of the current graphics context, as the
    /// content mode places it; nothing without a picture or a context.
    void drawPicture(const Rect& bounds);
};

} // namespace zel::platform::ui
