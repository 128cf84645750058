/*
 * Renders the endscreen in five variants side by side for a given player size and compares the
 * drawing with a stored reference image. SetUp installs a shared image loader holding generated
 * pictures under the addresses that endscreenConfig writes, so it has to run before the layers
 * receive their configurations. The test body then adds one layer per variant to a common root,
 * lays the whole tree out once and renders it. The simulated clock is not advanced, so a countdown
 * that is shown stays at its starting value.
 */
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"

#include "EndscreenTestSupport.hpp"
#include "GoldenImage.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace zel;
using namespace zel::platform::ui;
using zel::test::endscreenConfig;
using zel::test::matchesGolden;

namespace {

/// A 16:9 picture in two tones, so that scaling and placement show.
ImagePtr picture(const Color& top, const Color& bottom) {
    // 64 by 36 is exactly 16:9, stored as four bytes per pixel, 9216 bytes in all.
    constexpr int w = 64, h = 36;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows 0 to 17 take the top tone and rows 18 to 35 the bottom one.
            const Color& c = y < h / 2 ? top : bottom;
            // The cast truncates, so a red of 0.85 becomes 216 (from 216.75). Rounding here would
            // change the colours in the references.
            rgba.push_back(std::uint8_t(c.red * 255));
            rgba.push_back(std::uint8_t(c.green * 255));
            rgba.push_back(std::uint8_t(c.blue * 255));
            rgba.push_back(255);
        }
    return Image::withPixels({w, h}, 1, std::move(rgba));
}

// The endscreen in each arrangement, side by side: no related video; one, with and without
// countdown; six, with and without countdown. Drawn at 1x to keep the references small.
class EndscreenRenderedScenesTest : public ::testing::TestWithParam<std::pair<const char*, Size>> {
protected:
    void SetUp() override {
        images->setImage("https://img.example/final.jpg",
                         picture(Color::rgba(0.85, 0.1, 0.15), Color::rgba(0.3, 0.3, 0.35)));
        const Color tones[] = {Color::rgba(0.1, 0.45, 0.85), Color::rgba(0.15, 0.65, 0.3),
                               Color::rgba(0.9, 0.6, 0.1),   Color::rgba(0.55, 0.25, 0.7),
                               Color::rgba(0.1, 0.6, 0.65),  Color::rgba(0.75, 0.75, 0.2)};
        // Ids start at 1 and the tones at index 0, hence id - 1. The ids must cover those used by
        // the variants below.
        for (int id = 1; id <= 6; ++id)
            images->setImage("https://img.example/" + std::to_string(id) + ".jpg",
                             picture(tones[id - 1], Color::white(0.9)));
        ImageLoader::setShared(images);
    }
    // The loader is shared by the whole process, so it is taken out again before the next test.
    void TearDown() override { ImageLoader::setShared(nullptr); }

    zel::test::SimPlatform sim;
    std::shared_ptr<ImmediateImageLoader> images = std::make_shared<ImmediateImageLoader>();
};

} // namespace

TEST_P(EndscreenRenderedScenesTest, ArrangementOfTheSizeClass) {
    const auto [name, size] = GetParam();
    struct Variant {
        std::vector<std::int64_t> related;
        bool countdown;
    } variants[] = {
        {{}, false},
        {{1}, true},
        {{1}, false},
        {{1, 2, 3, 4, 5, 6}, true},
        {{1, 2, 3, 4, 5, 6}, false},
    };
    constexpr double gap = 8;
    // One gap precedes each layer and one closes the row: for 280 x 160 the root is 5 * 288 + 8 =
    // 1448 wide and 160 + 16 = 176 high.
    auto root =
        View::create({0, 0, std::size(variants) * (size.width + gap) + gap, size.height + 2 * gap});
    root->setBackgroundColor(Color::rgba(0.12, 0.14, 0.2));
    // Owns the configurations until the drawing is done, since a layer holds its configuration
    // weakly.
    std::vector<std::shared_ptr<ZelPlayerConfig>> configs;
    double x = gap;
    for (const auto& v : variants) {
        auto config = endscreenConfig(v.related, v.countdown, 10);
        configs.push_back(config);
        auto layer = ZelEndscreenLayerDefault::create();
        root->addSubview(layer);
        layer->setFrame({x, gap, size.width, size.height});
        layer->setPlayerSizeClass(ZelSizeClass::create(size));
        layer->setConfig(config);
        x += size.width + gap;
    }
    // Frames and visibility are settled here, before the renderer walks the tree.
    root->layoutIfNeeded();
    EXPECT_TRUE(matchesGolden(Renderer::render(*root, 1.0), std::string("zel-endscreen-") + name));
}

INSTANTIATE_TEST_SUITE_P(SizeClasses, EndscreenRenderedScenesTest,
                         ::testing::Values(std::pair{"thumb", Size{280, 160}},
                                           std::pair{"compact-landscape", Size{400, 225}},
                                           std::pair{"regular-landscape", Size{640, 360}},
                                           std::pair{"portrait", Size{320, 568}}),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so "compact-landscape" becomes "compact_landscape". The
                             // reference image keeps the hyphen, because it uses the unchanged
                             // parameter.
                             std::string name = info.param.first;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
