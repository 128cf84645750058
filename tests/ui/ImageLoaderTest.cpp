/*
 * Checks loading pictures into image views, with a simulated HTTP service that serves fixture
 * files or made-up bodies. A load is started, the simulated loop runs, and then the view, the
 * completion's argument and the recorded requests are compared. The tests cover decoding,
 * overlapping loads, size limits and reuse of pictures already fetched. The last one swaps the
 * process-wide shared loader and has to put it back.
 */
#include "zel/platform/Url.hpp"
#include "zel/platform/ui/HttpImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace zel::platform;
using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// Returns the raw bytes of a test picture. A file that can't be opened gives an empty string, not
// an error, which is why the first test asserts that the JPEG is not empty.
std::string fixture(const std::string& name) {
    std::string path = ZEL_TEST_DATA_DIR "/images/";
    path += name;
    // Binary mode keeps line-ending translation from altering the picture's bytes.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// For addresses known to parse: the result is dereferenced without a check.
Url url(const char* text) {
    return *Url::parse(text);
}

// The default of 0.06 allows about 15 steps of 255 in each channel, room for the loss in JPEG
// compression.
bool near(const Color& a, const Color& b, double tolerance = 0.06) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

Color rgb(int r, int g, int b, int a = 255) {
    return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

// Loads `address` into a fresh view and runs the loop until the answer is in.
ImagePtr loadNow(SimPlatform& sim, ImageLoader& loader, const char* address) {
    auto view = ImageView::create();
    // A non-null placeholder, so a completion that never ran differs from one that delivered null.
    // On a failed load the view is empty, and the comparison below would then expose the missing
    // call.
    ImagePtr delivered = Image::make({1, 1});
    loader.load(view, url(address), [&](ImagePtr image) { delivered = image; });
    // The completion writes to a local by reference, so the loop has to run before this function
    // returns.
    sim.runUntilIdle();
    // Compares pointers: the view must hold the very image the completion received.
    EXPECT_EQ(view->image(), delivered);
    return delivered;
}

} // namespace

TEST(ImageLoaderTest, DecodesServedPicturesAndLeavesTheViewEmptyForAnythingElse) {
    SimPlatform sim;
    const std::string jpeg = fixture("poster.jpg");
    ASSERT_FALSE(jpeg.empty());
    struct Probe {
        int x, y;
        Color color;
    };
    struct Case {
        const char* name;
        std::string body;
        // Without a value the body must fail to decode. The last two cases are still answered with
        // status 200, so the body itself decides.
        std::optional<Size> size;
        std::vector<Probe> probes;
    } cases[] = {
        {"jpeg",
         jpeg,
         Size{320, 180},
         {{40, 90, rgb(0x1f, 0x4e, 0x9c)},
          {280, 90, rgb(0xf0, 0x8a, 0x24)},
          {160, 90, rgb(255, 255, 255)}}},
        {"png with alpha",
         fixture("watermark.png"),
         Size{64, 32},
         {{1, 1, Color::clear()}, {8, 8, rgb(224, 32, 32, 230)}, {30, 15, rgb(255, 255, 255)}}},
        {"gif",
         fixture("tile.gif"),
         Size{24, 12},
         {{4, 6, rgb(0x24, 0xb4, 0x00)}, {20, 6, rgb(0xff, 0xff, 0x00)}}},
        {"png cut short", fixture("watermark.png").substr(0, 60), std::nullopt, {}},
        {"html", "<html>not found</html>", std::nullopt, {}},
    };
    HttpImageLoader loader;
    int served = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new address each time: what was decoded before is kept by URL.
        std::string address = "http://img.test/picture" + std::to_string(++served);
        sim.http().reply("GET", address, 200, c.body);
        auto image = loadNow(sim, loader, address.c_str());
        // Stops on a mismatch, as the checks below dereference both the image and the expected
        // size.
        ASSERT_EQ(image != nullptr, c.size.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->size(), *c.size);
        // At scale 1 sizes in points equal pixels, so the probes can use pixel positions of the
        // source picture.
        EXPECT_EQ(image->scale(), 1);
        for (const auto& p : c.probes)
            EXPECT_TRUE(near(image->pixelAt(p.x, p.y), p.color))
                << p.x << "," << p.y << ": " << image->pixelAt(p.x, p.y).hexString();
    }
}

TEST(ImageLoaderTest, HttpLoaderFillsTheViewWithTheLatestRequestedImage) {
    SimPlatform sim;
    sim.http().reply("GET", "http://img.test/a.jpg", 200, fixture("poster.jpg"));
    // The last argument holds this answer back, so it arrives after that of a request made later.
    sim.http().reply("GET", "http://img.test/slow.png", 200, fixture("watermark.png"), {}, 2.0);
    sim.http().reply("GET", "https://img.test/missing.png", 404, "<html></html>");
    HttpImageLoader loader;
    // Starts with a picture so that the clearing at the start of a load can be seen.
    auto view = ImageView::create(Image::make({5, 5}));
    std::vector<ImagePtr> delivered;
    auto record = [&](ImagePtr image) { delivered.push_back(image); };

    loader.load(view, url("http://img.test/a.jpg"), record);
    // The loop has not run yet, so the view was cleared by load itself.
    EXPECT_EQ(view->image(), nullptr) << "what the view showed is replaced at once";
    sim.runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (Size{320, 180}));
    EXPECT_EQ(delivered.size(), 1u);

    // A slow answer to an older request does not overwrite the newer image.
    loader.load(view, url("http://img.test/slow.png"), record);
    loader.load(view, url("http://img.test/a.jpg"), record);
    // Three seconds is past the slow answer's delay of 2.0, so both loads have finished by now.
    sim.advance(3);
    EXPECT_EQ(view->image()->size(), (Size{320, 180}));
    // One from the first load and two from this pair. The slow picture comes last although it was
    // asked for first.
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2]->size(), (Size{64, 32})) << "its completion still runs";

    struct Case {
        const char* name;
        std::optional<Url> url;
    } empty[] = {{"error status", url("https://img.test/missing.png")},
                 {"not http", url("file:///tmp/a.png")},
                 {"no url", std::nullopt}};
    for (const auto& c : empty) {
        SCOPED_TRACE(c.name);
        // Fills the view first; otherwise an empty view at the end could be left over from the
        // previous case.
        loader.load(view, url("http://img.test/a.jpg"));
        sim.runUntilIdle();
        // Drops the earlier deliveries so that the comparison below counts this load's completion
        // alone.
        delivered.clear();
        loader.load(view, c.url, record);
        sim.runUntilIdle();
        EXPECT_EQ(view->image(), nullptr);
        // A vector with one null element: the completion runs exactly once even when nothing could
        // be loaded.
        EXPECT_EQ(delivered, std::vector<ImagePtr>{nullptr});
    }
    // The file address must be turned down before any request is made, not fail as one.
    EXPECT_TRUE(sim.http().requestsTo("*", "file:").empty());
    EXPECT_EQ(sim.http().requestsTo("GET", "https://img.test/missing.png").size(), 1u);
}

TEST(ImageLoaderTest, PicturesPastTheLimitsStayEmpty) {
    SimPlatform sim;
    const std::string jpeg = fixture("poster.jpg"); // 320 x 180
    sim.http().reply("GET", "http://img.test/poster.jpg", 200, jpeg);
    struct Case {
        const char* name;
        // The byte limit comes first, then the pixel limit; 320 * 180 is 57600. The first case
        // sits exactly on both limits and must pass, and the other two go one past a single limit.
        HttpImageLoader::Limits limits;
        bool shown;
    } cases[] = {
        {"within", {jpeg.size(), 320 * 180, 0}, true},
        {"body one byte too long", {jpeg.size() - 1, 320 * 180, 0}, false},
        {"one pixel too many", {jpeg.size(), 320 * 180 - 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loader for each case holds nothing from the one before, so a request goes out
        // and the last recorded one belongs to this case.
        HttpImageLoader loader(c.limits);
        auto image = loadNow(sim, loader, "http://img.test/poster.jpg");
        EXPECT_EQ(image != nullptr, c.shown);
        // The limit is also handed to the HTTP layer with the request, not just applied to the
        // finished body.
        EXPECT_EQ(sim.http().requests().back().maxBodyBytes, c.limits.maxBodyBytes);
    }
}

TEST(ImageLoaderTest, OneRequestPerPictureWhileItIsKept) {
    SimPlatform sim;
    sim.http().reply("GET", "http://img.test/logo.png", 200, fixture("watermark.png"));
    sim.http().reply("GET", "http://img.test/tile.gif", 200, fixture("tile.gif"));
    auto requests = [&](const char* address) {
        return sim.http().requestsTo("GET", address).size();
    };
    // Room for the 64 x 32 logo (8 KB of pixels), not for the tile besides it.
    HttpImageLoader loader({1024 * 1024, 4096 * 4096, 64 * 32 * 4});

    std::vector<std::shared_ptr<ImageView>> tiles{ImageView::create(), ImageView::create(),
                                                  ImageView::create()};
    // All three loads start before the loop runs, so no answer can have arrived to be reused.
    for (const auto& tile : tiles)
        loader.load(tile, url("http://img.test/logo.png"));
    sim.runUntilIdle();
    EXPECT_EQ(requests("http://img.test/logo.png"), 1u) << "loads on the way share one request";
    for (const auto& tile : tiles) {
        ASSERT_TRUE(tile->image());
        EXPECT_EQ(tile->image()->size(), (Size{64, 32}));
    }

    EXPECT_TRUE(loadNow(sim, loader, "http://img.test/logo.png"));
    EXPECT_EQ(requests("http://img.test/logo.png"), 1u) << "kept by URL";
    EXPECT_TRUE(loadNow(sim, loader, "http://img.test/tile.gif"));
    // The three views still hold the logo here, yet it is requested again: what counts is the
    // loader's own store.
    EXPECT_TRUE(loadNow(sim, loader, "http://img.test/logo.png"));
    EXPECT_EQ(requests("http://img.test/logo.png"), 2u) << "the tile took its place";
}

TEST(ImageLoaderTest, ImmediateLoaderAnswersAtOnceAndIsTheSharedOneWhenInstalled) {
    SimPlatform sim;
    auto fake = std::make_shared<ImmediateImageLoader>();
    fake->setImage("http://img.test/logo.png", Image::make({40, 20}));
    // Process-wide state: it outlives this test unless reset, as done at the end.
    ImageLoader::setShared(fake);
    auto view = ImageView::create();
    ImageLoader::shared()->load(view, url("http://img.test/logo.png"));
    EXPECT_EQ(view->image()->size(), (Size{40, 20}));
    ImageLoader::shared()->load(view, url("http://img.test/other.png"));
    // An address without a picture, and no fallback set yet, empties the view.
    EXPECT_EQ(view->image(), nullptr);
    // Set before the load without a URL, to show that the fallback does not stand in for a missing
    // address.
    fake->fallbackImage = Image::make({1, 1});
    ImageLoader::shared()->load(view, std::nullopt);
    EXPECT_EQ(view->image(), nullptr) << "no URL leaves the view empty";
    // Requests are recorded in order, and a missing URL is recorded as an empty string.
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"http://img.test/logo.png",
                                                          "http://img.test/other.png", ""}));
    ImageLoader::setShared(nullptr);
    // After a reset to null, shared() supplies an HTTP loader again.
    EXPECT_TRUE(std::dynamic_pointer_cast<HttpImageLoader>(ImageLoader::shared()));
    ImageLoader::setShared(nullptr);
}
