/*
 * Runs configuration downloads through the curl loader against a local server, so that real HTTP
 * replies end in a parsed configuration or an error. The run loop and the loader are installed as
 * shared state before the first subscribe and cleared at the end.
 */
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zel;

TEST(ZelPlayerConfigDownload, RealLoaderEndsInAConfigurationOrAnError) {
    auto loop = platform::VirtualRunLoop::create();
    platform::RunLoop::setMain(loop);
    platform::HttpLoader::setShared(std::make_shared<platform::CurlHttpLoader>());
    {
        // The inner block ends the server's life before the shared loader and main loop are
        // cleared.
        std::ifstream in(ZEL_EXAMPLES_DIR "/sample-config.json");
        std::stringstream sample;
        sample << in.rdbuf();
        zel::test::LoopbackServer server;
        server.reply("GET", "/ok.json", 200, sample.str());
        server.reply("GET", "/missing.json", 404, "");
        server.reply("GET", "/html.json", 200, "<html></html>");
        server.reply("GET", "/empty.json", 200, "");
        auto slow = zel::test::ScriptedReply::withStatus(200, R"({"videoid":5})");
        // The reply waits half a second, well within the 10 seconds allowed below, so a late
        // answer must still arrive.
        slow.delaySeconds = 0.5;
        server.reply("GET", "/slow.json", slow);

        struct Case {
            std::string path;
            // No id means that the download must end in an error, as for a 404, HTML or an empty
            // body.
            std::optional<std::int64_t> id;
        };
        for (const auto& c : std::vector<Case>{{"/ok.json", 4711},
                                               {"/missing.json", std::nullopt},
                                               {"/html.json", std::nullopt},
                                               {"/empty.json", std::nullopt},
                                               {"/slow.json", 5}}) {
            std::shared_ptr<ZelPlayerConfig> config;
            std::exception_ptr error;
            // The source and the subscription handle are both temporaries, gone after this
            // statement. The download has to carry on without them and fill the two locals, which
            // live until the next round.
            ZelPlayerConfigConvertible::fromString(server.url(c.path))
                ->asPlayerConfig()
                .subscribe([&](const std::shared_ptr<ZelPlayerConfig>& v) { config = v; },
                           [&](std::exception_ptr e) { error = e; });
            // Runs the loop until either local is set, so a failure ends the wait as quickly as a
            // success.
            ASSERT_TRUE(loop->runUntil([&] { return config || error; }, 10.0)) << c.path;
            if (c.id) {
                ASSERT_TRUE(config) << c.path;
                EXPECT_EQ(config->id(), *c.id);
            } else {
                EXPECT_TRUE(error) << c.path;
            }
        }
    }
    platform::HttpLoader::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
}
