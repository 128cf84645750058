/*
 * Builds images from files, raw pixels or drawing code, each holding a size in points, a scale and
 * a shared pixel buffer. named tries the scale variants of a PNG in the image directory and goes
 * through a process-wide cache of decoded files. One mutex guards the directory and another the
 * cache, and the two are not held together.
 */
#include "zel/platform/ui/Image.hpp"

#include "ImageDecoder.hpp"
#include "zel/platform/LibraryResources.hpp"
#include "zel/platform/ui/ImageContext.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace zel::platform::ui {

namespace {

std::mutex directoryMutex;
// Returns a reference to shared text, so directoryMutex must be held for as long as it is used.
std::string& imageDirectory() {
    static std::string dir = (libraryResourcesDirectory() / "images").string();
    return dir;
}

// Interface images are few and drawn often: each file is decoded once for the process.
struct DecodedFile {
    int width;
    int height;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
};
std::mutex filesMutex;
std::map<std::string, DecodedFile>& decodedFiles() {
    // Never deleted, so the map is still there for code that runs while statics are being
    // destroyed.
    static auto* files = new std::map<std::string, DecodedFile>;
    return *files;
}

std::optional<DecodedFile> decodeFile(const std::string& path) {
    {
        // The lock is released while the file is read and decoded, so a slow picture does not
        // block others. Failures are not remembered, and a missing file is looked for again each
        // time.
        std::lock_guard lock(filesMutex);
        auto found = decodedFiles().find(path);
        if (found != decodedFiles().end())
            return found->second;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto decoded = decodeImage(bytes.data(), bytes.size(), defaultMaxImagePixels);
    if (!decoded)
        return std::nullopt;
    DecodedFile file{decoded->width, decoded->height,
                     std::make_shared<const std::vector<std::uint8_t>>(std::move(decoded->rgba))};
    std::lock_guard lock(filesMutex);
    // If two threads decoded the same file, emplace keeps the first result and both return that
    // one.
    return decodedFiles().emplace(path, std::move(file)).first->second;
}

} // namespace

void Image::setImageDirectory(std::string directory) {
    std::lock_guard lock(directoryMutex);
    // Decoded files are cached by full path, so entries from the former directory are not mistaken
    // for files in the new one.
    imageDirectory() = std::move(directory);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    std::string dir;
    {
        std::lock_guard lock(directoryMutex);
        dir = imageDirectory();
    }
    // The first file found wins: @2x, then @3x, then the plain name. An @2x file of 60 by 40
    // pixels becomes an image of 30 by 20 points.
    for (double scale : {2.0, 3.0, 1.0}) {
        // Appended in place: GCC 12 at -O3 reads `"@" + string&&` as an unbounded copy.
        std::string suffix;
        if (scale != 1) {
            suffix = "@";
            suffix += std::to_string(int(scale));
            suffix += "x";
        }
        std::string path = dir + "/" + name + suffix + ".png";
        if (auto file = decodeFile(path)) {
            auto image = make({file->width / scale, file->height / scale}, scale, name);
            image->pixels_ = file->pixels;
            image->path_ = std::move(path);
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<Image> Image::make(Size size, double scale, std::string name) {
    auto image = std::make_shared<Image>();
    image->size_ = size;
    image->scale_ = scale;
    image->name_ = std::move(name);
    return image;
}

// rgba must hold four bytes for each pixel of the size times the scale, rounded, which is the
// layout pixelAt indexes.
std::shared_ptr<Image> Image::withPixels(Size size, double scale, std::vector<std::uint8_t> rgba) {
    auto image = make(size, scale);
    image->pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
    return image;
}

const std::vector<std::uint8_t>& Image::pixels() const {
    static const std::vector<std::uint8_t> none;
    return pixels_ ? *pixels_ : none;
}

std::shared_ptr<Image> Image::filledCircle(double diameter, const Color& color) {
    // A scale of 0 selects the screen's scale; a diameter that is not positive yields no context
    // and so a null image.
    auto context = ImageContext::begin({diameter, diameter}, false, 0);
    if (!context)
        return nullptr;
    context->context().fillEllipse({0, 0, diameter, diameter}, color);
    return context->makeImage();
}

std::shared_ptr<Image> Image::namedTemplate(const std::string& name) {
    auto image = named(name);
    return image ? image->withRenderingMode(ImageRenderingMode::alwaysTemplate) : nullptr;
}

std::shared_ptr<Image> Image::withRenderingMode(ImageRenderingMode mode) const {
    // The copy shares the pixel buffer, and the original, which others may hold, keeps its mode.
    auto copy = std::make_shared<Image>(*this);
    copy->mode_ = mode;
    return copy;
}

Color Image::pixelAt(int x, int y) const {
    // Rounded because a size in points may be a fraction: 100 pixels at scale 3 are stored as
    // 33.33 points, and truncating the product could give 99.
    int w = int(std::lround(size_.width * scale_));
    int h = int(std::lround(size_.height * scale_));
    const auto& pixels = this->pixels();
    if (pixels.empty() || x < 0 || y < 0 || x >= w || y >= h)
        return Color::clear();
    // Rows are packed, so in an image 10 pixels wide, x 3 and y 2 start at byte (2 * 10 + 3) * 4 =
    // 92.
    const auto* p = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    return Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

} // namespace zel::platform::ui
