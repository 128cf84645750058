#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/Geometry.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::platform::ui {

enum class ImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

/// An image: a size in points at a scale, and its RGBA pixels when it has any. Images are
/// immutable, so copies share their pixels.
class Image {
public:
    /// A PNG from the resources' images folder (`<name>@2x.png` preferred, then `<name>.png`),
    /// decoded once per file; null when missing or not an image, which leaves the slot it was
    /// meant for empty.
    static std::shared_ptr<Image> named(const std::string& name);
    /// `named`, drawn in the tint of the view that shows it.
    static std::shared_ptr<Image> namedTemplate(const std::string& name);
    static void setImageDirectory(std::string directory);
    /// A filled, antialiased circle of `diameter` points at the screen scale; null when no
    /// drawing context can be made at that size.
    static std::shared_ptr<Image> filledCircle(double diameter, const Color& color);
    /// An image of that size without pixels: it draws nothing.
    static std::shared_ptr<Image> make(Size size, double scale = 1, std::string name = {});
    /// An image drawn in code: `rgba` holds size × scale pixels (as `pixels()` describes).
    static std::shared_ptr<Image> withPixels(Size size, double scale,
                                             std::vector<std::uint8_t> rgba);

    Size size() const { return size_; }
    double scale() const { return scale_; }
    const std::string& name() const { return name_; }
    /// The file a named image was found in; empty for images made in code.
    const std::string& filePath() const { return path_; }
    ImageRenderingMode renderingMode() const { return mode_; }
    std::shared_ptr<Image> withRenderingMode(ImageRenderingMode mode) const;
    /// RGBA, row-major, size × scale pixels; empty for an image without pixels.
    const std::vector<std::uint8_t>& pixels() const;
    Color pixelAt(int x, int y) const;

private:
    Size size_;
    double scale_ = 1;
    std::string name_;
    std::string path_;
    ImageRenderingMode mode_ = ImageRenderingMode::automatic;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

using ImagePtr = std::shared_ptr<Image>;

} // namespace zel::platform::ui
