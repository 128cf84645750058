#include "zel/platform/Url.hpp"
#include "zel/platform/ui/HttpImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string b = "\x89PNG\r\n\x1a\n";
    b += std::string("\0\0\0\x0dIHDR", 8);
    for (auto v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += char((v >> shift) & 0xFF);
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

Url url(const char* text) {
    return *Url::parse(text);
}

} // namespace

TEST(ImageLoaderTest, ReadsThePixelSizeFromImageHeaders) {
    // A JPEG whose frame header follows an APP0 segment: 0x01E0 × 0x0110 (480 × 272).
    std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x01\x10\x01\xE0", 17);
    std::string gif("GIF89a\x40\x01\xB4\x00", 10);
    struct Case {
        const char* name;
        std::string data;
        std::optional<Size> expected;
    } cases[] = {
        {"png", pngHeader(320, 180), Size{320, 180}},
        {"jpeg", jpeg, Size{480, 272}},
        {"gif", gif, Size{320, 180}},
        {"truncated png", pngHeader(320, 180).substr(0, 20), std::nullopt},
        {"jpeg without a frame", jpeg.substr(0, 8), std::nullopt},
        {"text", "<html>not found</html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HttpImageLoader::decodedSize(bytes(c.data)), c.expected);
    }
}

TEST(ImageLoaderTest, HttpLoaderFillsTheViewWithTheLatestRequestedImage) {
    SimPlatform sim;
    sim.http().reply("GET", "http://img.test/a.png", 200, pngHeader(160, 90));
    sim.http().reply("GET", "http://img.test/slow.png", 200, pngHeader(10, 10), {}, 2.0);
    sim.http().reply("GET", "https://img.test/missing.png", 404, "<html></html>");
    HttpImageLoader loader;
    auto view = ImageView::create(Image::make({5, 5}));
    std::vector<ImagePtr> delivered;
    auto record = [&](ImagePtr image) { delivered.push_back(image); };

    loader.load(view, url("http://img.test/a.png"), record);
    EXPECT_EQ(view->image(), nullptr) << "what the view showed is replaced at once";
    sim.runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (Size{160, 90}));
    EXPECT_EQ(delivered.size(), 1u);

    // A slow answer to an older request does not overwrite the newer image.
    loader.load(view, url("http://img.test/slow.png"), record);
    loader.load(view, url("http://img.test/a.png"), record);
    sim.advance(3);
    EXPECT_EQ(view->image()->size(), (Size{160, 90}));
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2]->size(), (Size{10, 10})) << "its completion still runs";

    struct Case {
        const char* name;
        std::optional<Url> url;
    } empty[] = {{"error status", url("https://img.test/missing.png")},
                 {"not http", url("file:///tmp/a.png")},
                 {"no url", std::nullopt}};
    for (const auto& c : empty) {
        SCOPED_TRACE(c.name);
        loader.load(view, url("http://img.test/a.png"));
        sim.runUntilIdle();
        delivered.clear();
        loader.load(view, c.url, record);
        sim.runUntilIdle();
        EXPECT_EQ(view->image(), nullptr);
        EXPECT_EQ(delivered, std::vector<ImagePtr>{nullptr});
    }
    EXPECT_TRUE(sim.http().requestsTo("*", "file:").empty());
    EXPECT_EQ(sim.http().requestsTo("GET", "https://img.test/missing.png").size(), 1u);
}

TEST(ImageLoaderTest, ImmediateLoaderAnswersAtOnceAndIsTheSharedOneWhenInstalled) {
    SimPlatform sim;
    auto fake = std::make_shared<ImmediateImageLoader>();
    fake->setImage("http://img.test/logo.png", Image::make({40, 20}));
    ImageLoader::setShared(fake);
    auto view = ImageView::create();
    ImageLoader::shared()->load(view, url("http://img.test/logo.png"));
    EXPECT_EQ(view->image()->size(), (Size{40, 20}));
    ImageLoader::shared()->load(view, url("http://img.test/other.png"));
    EXPECT_EQ(view->image(), nullptr);
    fake->fallbackImage = Image::make({1, 1});
    ImageLoader::shared()->load(view, std::nullopt);
    EXPECT_EQ(view->image(), nullptr) << "no URL leaves the view empty";
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"http://img.test/logo.png",
                                                          "http://img.test/other.png", ""}));
    ImageLoader::setShared(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<HttpImageLoader>(ImageLoader::shared()));
    ImageLoader::setShared(nullptr);
}
