/*
 * Runs a heartbeat against a loopback HTTP server through the curl loader, with a virtual run loop
 * as the clock. The init reply supplies a ticket, the interval then elapses on the virtual clock,
 * and a rejected validation must reach the failure callback and leave the heartbeat inactive.
 */
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

using namespace zel;

TEST(ZelHeartbeatOverHttp, TicketAndValidationAgainstARealServer) {
    auto loop = platform::VirtualRunLoop::create();
    platform::RunLoop::setMain(loop);
    platform::HttpLoader::setShared(std::make_shared<platform::CurlHttpLoader>());
    {
        // The inner scope lets go of the heartbeat and then the server before the shared loader
        // and main loop are cleared below.
        zel::test::LoopbackServer server;
        server.reply("POST", "/init", 200, R"({"data":"REAL"})");
        server.reply("POST", "/validate", 403, R"({"message":"Session ended","code":31})");

        auto heartbeat =
            ZelHeartbeat::create(std::nullopt, platform::Url::parse(server.url("/init")),
                                 platform::Url::parse(server.url("/validate")), true, 60,
                                 std::nullopt, ZelUrlRequestMethod::post);
        bool initialized = false;
        std::optional<ZelError> failure;
        heartbeat->start([&] { initialized = true; }, [&](const ZelError& e) { failure = e; });
        ASSERT_TRUE(loop->runUntil([&] { return initialized; }, 10));
        EXPECT_EQ(heartbeat->ticket(), "REAL");

        // Matches the interval of 60 given to create, so the validation falls due without a real
        // wait.
        loop->advance(60);
        ASSERT_TRUE(loop->runUntil([&] { return failure.has_value(); }, 10));
        EXPECT_EQ(failure->code(), 501);
        // The code and message come from the JSON body of the 403 reply, while code() is neither
        // the HTTP status nor the body's code.
        EXPECT_EQ(failure->internalCode(), 31);
        EXPECT_EQ(failure->localizedDescription(), "Session ended");
        auto validation = server.requestsTo("POST", "/validate").at(0);
        EXPECT_EQ(validation.body, R"({"ticket":"REAL"})");
        EXPECT_EQ(validation.header("Content-Type"), "application/json");
        EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::inactive);
    }
    platform::HttpLoader::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
}
