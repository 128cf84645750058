#include "zel/layers/ZelDefaultPreviewLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/HttpImageLoader.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/CountingHttpLoader.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

using namespace zel;

namespace {

using zel::test::CountingHttpLoader;

// A scheduled start `seconds` from now, as the configuration writes dates.
std::string isoIn(double seconds) {
    auto when = std::chrono::system_clock::now() + std::chrono::seconds(std::lround(seconds));
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    return text;
}

std::string hugeTitle() {
    const std::string words = "The final of the season live from the river stadium ";
    std::string text;
    while (text.size() < 5'000'000)
        text += words;
    return text;
}

// The real loaders, counting what they still owe an answer, so that the test ends only once
// every request and picture it started has landed.
class CountingImageLoader : public platform::ui::ImageLoader {
public:
    void load(const std::shared_ptr<platform::ui::ImageView>& view,
              const std::optional<platform::Url>& url, Completion completion) override {
        ++outstanding;
        inner_.load(view, url, [this, completion](platform::ui::ImagePtr image) {
            --outstanding;
            if (completion)
                completion(image);
        });
    }
    int outstanding = 0;

private:
    platform::ui::HttpImageLoader inner_;
};

} // namespace

// A broken or hostile configuration with a title of megabytes: the preview lays it out, the
// countdown ticks, the status poll finds the event live, and the automatic tap starts the
// stream road, all on the real loop within seconds.
TEST(HugeTitlePreview, ThePreviewRoadReachesTheStreamRequestOnTheRealLoop) {
    auto loop = platform::GLibRunLoop::create();
    platform::RunLoop::setMain(loop);
    platform::ui::Application::shared().reset();
    platform::av::MediaBackend::setShared(platform::av::SimMediaBackend::create());
    platform::av::AudioSession::setShared(nullptr);
    {
        test::LoopbackServer server;
        const std::string title = hugeTitle();
        server.reply("GET", "/config.json", 200,
                     R"({"videoid": 7, "streamUrl": ")" + server.url("/live/master.m3u8") +
                         R"(", "title": ")" + title + R"(", "date": ")" + isoIn(30) +
                         R"(", "image": ")" + server.url("/poster.jpg") +
                         R"(", "isLive": false, "isLivestream": true, "isDelivered": false,)" +
                         R"( "pathToIsLive": ")" + server.url("/status") +
                         R"(", "autoplay": true, "metaInformation": {}})");
        server.reply("GET", "/status", 200, R"({"isLive": true})");
        std::ifstream poster(ZEL_TEST_DATA_DIR "/images/poster.jpg", std::ios::binary);
        server.reply("GET", "/poster.jpg", 200, {std::istreambuf_iterator<char>(poster), {}});
        auto http = std::make_shared<CountingHttpLoader>();
        platform::HttpLoader::setShared(http);
        auto images = std::make_shared<CountingImageLoader>();
        platform::ui::ImageLoader::setShared(images);

        auto host = platform::ui::ViewController::create();
        auto window = platform::ui::Window::create();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto container = platform::ui::View::create();
        container->setFrame({0, 0, 375, 211});
        host->view()->addSubview(container);
        auto observer = std::make_shared<test::RecordingPlayerObserver>();
        auto player = ZelPlayerBuilder::shared().createInlinePlayer(
            ZelPlayerConfigConvertible::fromString(server.url("/config.json")),
            ZelPlayer::ModeSettings::Inline(true, container, window), ZelPlayerRotation::create());
        player->add(observer);
        player->start();

        std::shared_ptr<platform::ui::Label> titleLabel;
        std::weak_ptr<ZelDefaultPreviewLayer> previewLayer;
        ASSERT_TRUE(loop->runUntil(
            [&] {
                auto previews =
                    ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::preview);
                if (previews && !previews->empty())
                    if (auto preview =
                            std::dynamic_pointer_cast<ZelDefaultPreviewLayer>(previews->front())) {
                        titleLabel = preview->titleLabel();
                        previewLayer = preview;
                    }
                return titleLabel != nullptr;
            },
            15.0));
        // Watched on every turn of the loop: the title laid out, first under the start text.
        double tallest = 0;
        bool startText = false;
        bool requested = loop->runUntil(
            [&] {
                tallest = std::max(tallest, titleLabel->frame().height());
                const auto& shown = titleLabel->text();
                startText |= shown && shown->size() > title.size() &&
                             shown->compare(0, title.size(), title) == 0;
                return std::count(observer->events.begin(), observer->events.end(),
                                  "state initializing(requestingStreamUrl)") > 0;
            },
            15.0);
        EXPECT_TRUE(requested) << "last state: " << observer->events.back();
        EXPECT_TRUE(startText) << "the title and the start date were shown";
        EXPECT_GT(tallest, 100'000) << "the title was laid out in full";
        // A slow machine may ask once more before the first answer is in.
        EXPECT_GE(server.requestsTo("GET", "/status").size(), 1u);

        bool released = false;
        player->release([&] { released = true; });
        // Done when the preview, which fades out and may still hear a late status answer, is
        // gone, and nothing asked for is still on its way.
        EXPECT_TRUE(loop->runUntil(
            [&] {
                return released && http->outstanding == 0 && images->outstanding == 0 &&
                       previewLayer.expired();
            },
            15.0));
        platform::ui::ImageLoader::setShared(nullptr);
        platform::HttpLoader::setShared(nullptr);
    }
    platform::av::MediaBackend::setShared(nullptr);
    platform::ui::Application::shared().reset();
    platform::NotificationCenter::defaultCenter().reset();
    platform::RunLoop::setMain(nullptr);
}
