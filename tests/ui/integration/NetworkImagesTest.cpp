#include "GoldenImage.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/platform/ui/HttpImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/testing/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zel::platform;
using namespace zel::platform::ui;

namespace {

std::string fixture(const std::string& name) {
    std::string path = ZEL_TEST_DATA_DIR "/images/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// A poster and a watermark logo as a player shows them: fetched from a server, decoded off the
// main loop and drawn.
TEST(NetworkImagesTest, AServedPosterAndWatermarkAreDrawn) {
    auto loop = GLibRunLoop::create();
    RunLoop::setMain(loop);
    {
        zel::test::LoopbackServer server;
        // Made after the server and gone before it, so that its open connections close first.
        HttpLoader::setShared(std::make_shared<CurlHttpLoader>());
        server.reply("GET", "/poster.jpg", 200, fixture("poster.jpg"),
                     {{"Content-Type", "image/jpeg"}});
        server.reply("GET", "/watermark.png", 200, fixture("watermark.png"),
                     {{"Content-Type", "image/png"}});

        auto root = View::create({0, 0, 240, 160});
        root->setBackgroundColor(Color::black());
        auto poster = ImageView::create();
        poster->setFrame(root->bounds());
        poster->setContentMode(ContentMode::scaleAspectFill);
        poster->setClipsToBounds(true);
        auto watermark = ImageView::create();
        watermark->setFrame({180, 8, 48, 24});
        watermark->setContentMode(ContentMode::scaleAspectFit);
        root->addSubview(poster);
        root->addSubview(watermark);

        HttpImageLoader loader;
        int answers = 0;
        auto answered = [&](ImagePtr image) {
            EXPECT_TRUE(image);
            ++answers;
        };
        loader.load(poster, Url::parse(server.url("/poster.jpg")), answered);
        loader.load(watermark, Url::parse(server.url("/watermark.png")), answered);
        ASSERT_TRUE(loop->runUntil([&] { return answers == 2; }, 15.0));

        Bitmap picture = Renderer::render(*root, 2);
        EXPECT_TRUE(zel::test::matchesGolden(picture, "network-images"));
        // Besides the reference: the poster's halves and the logo are there, not black.
        auto at = [&](double x, double y) { return picture.pixelAt(int(x * 2), int(y * 2)); };
        EXPECT_GT(at(30, 120).blue, 0.5);
        EXPECT_GT(at(210, 120).red, 0.8);
        EXPECT_GT(at(188, 20).red, 0.7);
        EXPECT_LT(at(188, 20).green, 0.3);
        HttpLoader::setShared(nullptr);
    }
    RunLoop::setMain(nullptr);
}
