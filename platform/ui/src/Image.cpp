#include "zel/platform/ui/Image.hpp"

#include "zel/platform/LibraryResources.hpp"
#include "zel/platform/ui/Screen.hpp"

#include <cmath>
#include <fstream>
#include <mutex>

namespace zel::platform::ui {

namespace {

std::mutex directoryMutex;
std::string& imageDirectory() {
    static std::string dir = (libraryResourcesDirectory() / "images").string();
    return dir;
}

// Reads the pixel size from a PNG header; false when the file is not a PNG.
bool pngSize(const std::string& path, std::uint32_t& w, std::uint32_t& h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature, signature + 8, header))
        return false;
    auto be = [&](int at) {
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
               std::uint32_t(header[at + 2]) << 8 | std::uint32_t(header[at + 3]);
    };
    w = be(16);
    h = be(20);
    return true;
}

} // namespace

void Image::setImageDirectory(std::string directory) {
    std::lock_guard lock(directoryMutex);
    imageDirectory() = std::move(directory);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    std::string dir;
    {
        std::lock_guard lock(directoryMutex);
        dir = imageDirectory();
    }
    for (double scale : {2.0, 3.0, 1.0}) {
        std::string suffix = scale == 1 ? "" : "@" + std::to_string(int(scale)) + "x";
        std::uint32_t w = 0, h = 0;
        std::string path = dir + "/" + name + suffix + ".png";
        if (pngSize(path, w, h)) {
            auto image = make({w / scale, h / scale}, scale, name);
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

std::shared_ptr<Image> Image::withPixels(Size size, double scale, std::vector<std::uint8_t> rgba) {
    auto image = make(size, scale);
    image->pixels_ = std::move(rgba);
    return image;
}

std::shared_ptr<Image> Image::filledCircle(double diameter, const Color& color) {
    double scale = Screen::scale();
    int px = int(std::lround(diameter * scale));
    if (px <= 0)
        return nullptr;
    auto image = make({diameter, diameter}, scale, "circle");
    image->pixels_.assign(std::size_t(px) * std::size_t(px) * 4, 0);
    double r = px / 2.0;
    for (int y = 0; y < px; ++y)
        for (int x = 0; x < px; ++x) {
            double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy > r * r)
                continue;
            auto* p = &image->pixels_[(std::size_t(y) * std::size_t(px) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(std::lround(color.red * 255));
            p[1] = std::uint8_t(std::lround(color.green * 255));
            p[2] = std::uint8_t(std::lround(color.blue * 255));
            p[3] = std::uint8_t(std::lround(color.alpha * 255));
        }
    return image;
}

std::shared_ptr<Image> Image::withRenderingMode(ImageRenderingMode mode) const {
    auto copy = std::make_shared<Image>(*this);
    copy->mode_ = mode;
    return copy;
}

Color Image::pixelAt(int x, int y) const {
    int w = int(std::lround(size_.width * scale_));
    int h = int(std::lround(size_.height * scale_));
    if (pixels_.empty() || x < 0 || y < 0 || x >= w || y >= h)
        return Color::clear();
    const auto* p = &pixels_[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    return Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

} // namespace zel::platform::ui
