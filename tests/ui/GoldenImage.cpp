/*
 * Compares a rendered bitmap with a stored PNG, or records the PNG when the environment asks for
 * it. The comparison first needs a readable reference, then equal sizes, and only then walks the
 * pixels. Failures along that path also save the rendered picture and name its location in the
 * message.
 */
#include "GoldenImage.hpp"

#include <cstdlib>
#include <filesystem>

namespace zel::test {

namespace {

// Scales a channel by its alpha, rounded to the nearest integer by the added 127. At alpha 0 this
// gives 127 / 255 = 0, so the colour of a fully transparent pixel does not matter.
int weighted(std::uint8_t channel, std::uint8_t alpha) {
    return (channel * alpha + 127) / 255;
}

} // namespace

::testing::AssertionResult matchesGolden(const platform::ui::Bitmap& actual,
                                         const std::string& name, int tolerance) {
    namespace fs = std::filesystem;
    fs::path reference = fs::path(ZEL_TEST_DATA_DIR) / "golden" / (name + ".png");
    const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
    // Recording returns before any comparison. Values other than exactly "1" compare as usual.
    if (update && std::string(update) == "1") {
        if (!actual.writePng(reference.string()))
            return ::testing::AssertionFailure() << "could not write " << reference;
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    auto expected = platform::ui::Bitmap::readPng(reference.string());
    // Called just while a failure message is built, so a passing comparison writes no file.
    auto keep = [&] {
        fs::path out = fs::temp_directory_path() / ("zel-golden-" + name + ".png");
        actual.writePng(out.string());
        return out.string();
    };
    if (!expected)
        return ::testing::AssertionFailure()
               << "no reference " << reference << " (rendered picture: " << keep()
               << "; run with ZEL_UPDATE_GOLDEN=1 to record it)";
    // Has to precede the loop, which indexes both buffers with the dimensions of the actual
    // picture.
    if (expected->width != actual.width || expected->height != actual.height)
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width << "x" << actual.height << ", reference "
               << expected->width << "x" << expected->height << " (rendered: " << keep() << ")";
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            // Rows are packed without padding, 4 bytes a pixel: x 3, y 2 at width 10 starts at
            // byte 92. Widening before the multiplication keeps large pictures from overflowing
            // int.
            std::size_t at = (std::size_t(y) * std::size_t(actual.width) + std::size_t(x)) * 4;
            const std::uint8_t* a = &actual.rgba[at];
            const std::uint8_t* e = &expected->rgba[at];
            // Alpha is compared by itself because weighted colours can hide it: opaque black and
            // full transparency both weigh 0.
            int diff = std::abs(a[3] - e[3]);
            for (int c = 0; c < 3; ++c)
                diff = std::max(diff, std::abs(weighted(a[c], a[3]) - weighted(e[c], e[3])));
            if (diff > tolerance) {
                // Remembers the first differing pixel in row order for the message.
                if (bad++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
            worst = std::max(worst, diff);
        }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixels differ by more than " << tolerance << " (worst "
           << worst << ", first at " << firstX << "," << firstY << "); rendered: " << keep();
}

} // namespace zel::test
