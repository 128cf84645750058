#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/net/HttpLoader.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/component/InlineHost.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

using namespace zel;

namespace {

class StateLog : public ZelPlayerObserver {
public:
    std::vector<std::string> states;
    std::optional<ZelError> failure;
    bool active = false;
    void zelPlayerDidChangeState(ZelPlayer&, const ZelPlayerState& state) override {
        states.push_back(toString(state));
        active = active || state.isActiveMediaSession();
    }
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& error) override { failure = error; }
};

} // namespace

// The whole road a host meets: a configuration that names the stream-access service, the
// service naming the token endpoint, the token making the stream URL, and the real pipeline
// playing it.
TEST(StreamAccessPlayerOverGstreamer, ConfigurationWithStreamAccessInputPlays) {
    test::GstTestPlatform gst(test::HlsTestMedia::folder());
    auto& server = *gst.server;
    const std::string viewer = "Bearer viewer-4711";
    server.handle("POST", "/access/4711", [&](const test::RecordedRequest& request) {
        if (request.header("authorization") != viewer)
            return test::ScriptedReply::withStatus(403, R"({"code":207,"message":"Who?"})");
        return test::ScriptedReply::withStatus(200, R"({"code":0,"data":{"stream-access":[")" +
                                                        server.url("/token/4711") + R"("]}})");
    });
    // A token as the CDN's service issues it: the edge checks these very bytes.
    const std::string token = "exp=1767225600~acl=/alt/*~hmac=9f86d081884c7d659a2feaa0c55ad015";
    server.reply("GET", "/token/4711", 200,
                 R"(<data><token status="0" auth=")" + token + R"(" url=")" +
                     server.url("/alt/master.m3u8") + R"("/></data>)");

    auto config = ZelPlayerConfig::create(std::string()); // the stream URL comes from the service
    config->setStreamUrlProviderInput(ZelStreamUrlProviderInput{
        "StreamAccess",
        JsonObject{{"streamAccessUrl", server.url("/access/4711")}, {"authorization", viewer}}});
    config->playbackOptions()->autoplay = true;
    config->status()->isLive = true;

    platform::ui::Application::shared().reset();
    test::InlineHost host;

    auto log = std::make_shared<StateLog>();
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        config, ZelPlayer::ModeSettings::Inline(true, host.container, host.window),
        ZelPlayerRotation::create());
    player->add(log);
    player->start();
    EXPECT_TRUE(gst.waitUntil([&] { return log->active || log->failure; }, 30))
        << "states: " << ::testing::PrintToString(log->states);
    EXPECT_FALSE(log->failure) << log->failure->code() << " "
                               << log->failure->technicalDescription().value_or("");
    EXPECT_TRUE(log->active);

    // The pipeline asked for the playlist with the token as issued and the composer's items.
    const auto playlists = server.requestsTo("GET", "/alt/master.m3u8");
    ASSERT_FALSE(playlists.empty());
    EXPECT_EQ(playlists.front().query, "hdnea=" + token + "&dw=600");
    EXPECT_EQ(server.requestsTo("POST", "/access/4711").size(), 1u);

    bool released = false;
    player->release([&] { released = true; });
    EXPECT_TRUE(gst.waitUntil([&] { return released; }, 5));
    player.reset();
    gst.stop();
    // Closes the kept-alive connections to the services before their server stops.
    platform::HttpLoader::setShared(nullptr);
    platform::ui::Application::shared().reset();
}
