/*
 * Checks how a configuration source ends in a ZelPlayerConfig or an error. A ready object and text
 * that is no URL answer during the subscribe call, while a URL answers later, when the simulated
 * platform runs its main loop. The tests subscribe through one helper that records value, error
 * and number of callbacks in a Result. The download tests script their replies, subscribe, and
 * then move the simulation on before they read the Result.
 */
#include "zel/ZelError.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;

namespace {

struct Result {
    std::shared_ptr<ZelPlayerConfig> config;
    std::exception_ptr error;
    int events = 0;
};

// Both callbacks hold a reference to result, so it must outlive the delivery. Value and error
// raise the same counter, which lets a test tell exactly one outcome from none or two. The
// returned handle may be dropped: callers here ignore it and still get their result.
platform::rx::DisposablePtr subscribe(const ZelPlayerConfigConvertible& source, Result& result) {
    return source.asPlayerConfig().subscribe(
        [&](const std::shared_ptr<ZelPlayerConfig>& c) {
            result.config = c;
            ++result.events;
        },
        [&](std::exception_ptr e) {
            result.error = e;
            ++result.events;
        });
}

const std::string url = "https://config.example.com/v/1.json";

} // namespace

TEST(ZelPlayerConfigSources, ConfigurationObjectYieldsItselfAtOnce) {
    auto config = ZelPlayerConfig::create("https://cdn.example/a.m3u8");
    Result first, second;
    subscribe(*config, first);
    subscribe(*config, second);
    EXPECT_EQ(first.config, config);
    EXPECT_EQ(second.config, config);
}

TEST(ZelPlayerConfigSources, TextThatIsNoUrlFailsAtOnceWithError100) {
    for (std::string text : {"", "https://config.example.com/a b.json"}) {
        Result result;
        subscribe(*ZelPlayerConfigConvertible::fromString(text), result);
        ASSERT_EQ(result.events, 1) << text;
        EXPECT_EQ(asZelError(result.error)->code(), 100) << text;
    }
}

TEST(ZelPlayerConfigSources, EachSubscriptionDownloadsAndParsesAnew) {
    zel::test::SimPlatform sim;
    // One scripted reply answers both requests. Each subscribe sends its own, so two are recorded
    // and the two configurations are different objects.
    sim.http().reply("GET", url, 200, R"({"videoid":9})");
    auto source = ZelPlayerConfigConvertible::fromString(url);
    Result a, b;
    subscribe(*source, a);
    subscribe(*source, b);
    EXPECT_EQ(a.events, 0); // delivered on the main loop
    sim.runUntilIdle();
    ASSERT_TRUE(a.config && b.config);
    EXPECT_NE(a.config, b.config);
    EXPECT_EQ(a.config->id(), 9);
    EXPECT_EQ(a.config->configPath()->absoluteString(), url);
    ASSERT_EQ(sim.http().requests().size(), 2u);
    const auto& sent = sim.http().requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_TRUE(sent.headers.empty());
    EXPECT_FALSE(sent.body);
}

TEST(ZelPlayerConfigSources, FailuresPassOnUnchanged) {
    zel::test::SimPlatform sim;
    sim.http().reply("GET", "https://config.example.com/missing.json", 404, "{}");
    sim.http().reply("GET", "https://config.example.com/array.json", 200, "[1]");
    Result missing, array, relative;
    subscribe(*ZelPlayerConfigConvertible::fromString("https://config.example.com/missing.json"),
              missing);
    subscribe(*ZelPlayerConfigConvertible::fromString("https://config.example.com/array.json"),
              array);
    subscribe(*ZelPlayerConfigConvertible::fromString("config.json"), relative);
    EXPECT_EQ(relative.events, 0); // accepted as a URL: fails later, in the download
    sim.runUntilIdle();
    EXPECT_THROW(std::rethrow_exception(missing.error), ZelDataRequestError);
    EXPECT_THROW(std::rethrow_exception(array.error), ZelParseError);
    EXPECT_EQ(relative.events, 1);
    EXPECT_TRUE(relative.error);
}

TEST(ZelPlayerConfigSources, DisposedSubscriberHearsNothingButTheDownloadRuns) {
    zel::test::SimPlatform sim;
    sim.http().reply("GET", url, 200, "{}", {}, 2.0);
    Result result;
    // The reply is due after 2 seconds, so the dispose comes first. The request is still recorded,
    // which shows that disposing silences the callbacks without taking back the download.
    subscribe(*ZelPlayerConfigConvertible::fromString(url), result)->dispose();
    sim.advance(2.0);
    EXPECT_EQ(sim.http().requests().size(), 1u);
    EXPECT_EQ(result.events, 0);
}

TEST(ZelPlayerConfigSources, HostMayNameALocalFile) {
    zel::test::SimPlatform sim;
    auto file = *platform::Url::parse("file://" ZEL_EXAMPLES_DIR "/sample-config.json");
    Result result, missing;
    subscribe(*ZelPlayerConfigConvertible::fromUrl(file), result);
    subscribe(*ZelPlayerConfigConvertible::fromString("file:///nonexistent/zel.json"), missing);
    // Local files are answered through the main loop too, so nothing has arrived yet. The empty
    // request list at the end shows that neither path went through HTTP.
    EXPECT_EQ(result.events, 0);
    sim.runUntilIdle();
    ASSERT_TRUE(result.config);
    EXPECT_EQ(result.config->id(), 4711);
    EXPECT_EQ(result.config->configPath(), file);
    EXPECT_TRUE(missing.error);
    EXPECT_TRUE(sim.http().requests().empty());
}
