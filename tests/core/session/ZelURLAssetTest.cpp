/*
 * Drives an asset that obtains a playable stream URL from a provider and publishes its progress as
 * a state. A refresh drops the current URL, enters "refreshing" and asks the provider; the answer
 * is composed with the configuration's DVR window and becomes "valid", or the failure becomes
 * "error". A repeating check turns a valid URL back to "invalid" once its 300 seconds are over. A
 * scripted provider lets the tests choose when and in which order answers arrive, and simulated
 * time replaces waiting. Release ends both the check and a running request.
 */
#include "zel/session/ZelURLAsset.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/providers/ZelStreamUrlProviderBase.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/component/ScriptedStreamUrlProvider.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace zel;
using platform::Url;
namespace rx = platform::rx;

namespace {

using ScriptedProvider = zel::test::ScriptedStreamUrlProvider;

class URLAssetTest : public ::testing::Test {
protected:
    // Declared first, so the simulated platform exists before the other members and is destroyed
    // after them.
    zel::test::SimPlatform sim;
    ZelStreamUrlProviderFactory factory;
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    std::shared_ptr<ZelPlayerConfig> config =
        ZelPlayerConfig::create("https://origin.example/stream.m3u8");
    std::vector<std::string> states;
    std::shared_ptr<rx::Disposable> subscription;

    URLAssetTest() {
        // The factory hands out the same provider each time, so a test can inspect its requests,
        // and several assets in one test share that one list.
        factory.map["Scripted"] = [this] { return provider; };
        useProvider("Scripted");
    }
    ~URLAssetTest() override {
        if (subscription)
            subscription->dispose();
    }

    // Changes only the provider's name and keeps the data the configuration already holds,
    // including its stream URL. Without data the input stays but its data is empty, which is the
    // case that fails with 220.
    void useProvider(const std::string& name, bool withData = true) {
        auto input = config->streamUrlProviderInput().value_or(ZelStreamUrlProviderInput{});
        input.providerClass = name;
        if (!withData)
            input.data.reset();
        config->setStreamUrlProviderInput(input);
    }
    std::shared_ptr<ZelURLAsset> makeAsset() {
        auto asset = ZelURLAsset::create(config, factory);
        // Subscribing delivers the current state at once, which is why the recorded lists begin
        // with "invalid". The callback writes into the fixture, so the destructor disposes of the
        // subscription.
        subscription = asset->state()->asObservable().subscribe(
            [this](const ZelURLAssetState& state) { states.push_back(toString(state)); });
        return asset;
    }
    static ZelError lastError(const ZelURLAsset& asset) {
        const auto state = asset.state()->value();
        EXPECT_TRUE(state.isError()) << toString(state);
        // A failed EXPECT does not stop the test, so a state that is no error must not be read as
        // one; a placeholder error is returned instead.
        return state.isError() ? state.asError()->error : error(ZelErrorType::mediaSessionUnknown);
    }
};

} // namespace

TEST_F(URLAssetTest, StartsInvalidAndAsksTheProviderWithTheConfiguredData) {
    auto asset = makeAsset();
    EXPECT_EQ(states, std::vector<std::string>{"invalid"});
    EXPECT_FALSE(asset->streamUrl());
    // Until a URL arrives the expiry lies at the largest double, so no check can find it passed.
    EXPECT_EQ(asset->expirationTimeStamp(), std::numeric_limits<double>::max());
    EXPECT_TRUE(asset->hasValidationTimer());

    asset->refresh();
    ASSERT_EQ(provider->requests.size(), 1u);
    EXPECT_EQ(*provider->requests[0]->data.at("streamUrl").get<std::string>(),
              "https://origin.example/stream.m3u8");
    EXPECT_EQ(states.back(), "refreshing");

    provider->answer(0, "https://edge.example/stream.m3u8?sig=1");
    sim.runUntilIdle();
    EXPECT_EQ(states, (std::vector<std::string>{"invalid", "refreshing", "valid"}));
    // Composed with the DVR window of the configuration.
    EXPECT_EQ(asset->streamUrl()->absoluteString(),
              "https://edge.example/stream.m3u8?sig=1&dw=600");
    EXPECT_DOUBLE_EQ(asset->expirationTimeStamp(), sim.now() + 300.0);
}

TEST_F(URLAssetTest, AnUnregisteredProviderNameFallsBackToTheDirectProvider) {
    useProvider("NobodyRegisteredThis");
    auto asset = makeAsset();
    EXPECT_TRUE(std::dynamic_pointer_cast<ZelStreamUrlProviderBase>(asset->provider()));
    asset->refresh();
    sim.runUntilIdle();
    EXPECT_TRUE(asset->state()->value().isValid());
    EXPECT_EQ(asset->streamUrl()->absoluteString(), "https://origin.example/stream.m3u8?dw=600");
}

TEST_F(URLAssetTest, AUrlExpiresAtTheFirstCheckAfterThreeHundredSeconds) {
    auto asset = makeAsset();
    // Moves the arrival half a second off the one-second checks that began with the asset. With
    // creation at 0, the URL arrives at 0.5 and runs out at 300.5, so the check at 300 passes it
    // and the one at 301 ends it.
    sim.advance(0.5);
    asset->refresh();
    provider->answer(0, "https://edge.example/a.m3u8");
    sim.runUntilIdle();
    const double arrival = sim.now();

    sim.advance(299.0);
    EXPECT_TRUE(asset->state()->value().isValid());
    sim.advance(1.0); // the check at arrival + 299.5 still finds it valid
    // The clock now stands exactly at arrival + 300, yet the state changes only when a check runs,
    // half a second later.
    EXPECT_TRUE(asset->state()->value().isValid());
    EXPECT_LT(sim.now(), arrival + 300.0 + 1.0);
    sim.advance(1.0);
    EXPECT_TRUE(asset->state()->value().isInvalid());
    EXPECT_FALSE(asset->streamUrl());
    EXPECT_EQ(states.back(), "invalid");

    // Invalid, error and refreshing never expire further.
    const auto count = states.size();
    sim.advance(1000.0);
    EXPECT_EQ(states.size(), count);
}

TEST_F(URLAssetTest, RefreshDropsTheOldUrlAtOnce) {
    auto asset = makeAsset();
    asset->refresh();
    provider->answer(0, "https://edge.example/a.m3u8");
    sim.runUntilIdle();
    ASSERT_TRUE(asset->streamUrl());
    asset->refresh();
    // The URL is gone before the provider has answered, so nobody can go on using the old one
    // during a refresh.
    EXPECT_FALSE(asset->streamUrl());
    EXPECT_TRUE(asset->state()->value().isRefreshing());
    // A refresh in progress does not expire.
    sim.advance(400.0);
    EXPECT_TRUE(asset->state()->value().isRefreshing());
}

TEST_F(URLAssetTest, WithoutProviderDataEveryRefreshFailsWith220) {
    useProvider("Scripted", /*withData=*/false);
    auto asset = makeAsset();
    asset->refresh();
    asset->refresh();
    EXPECT_TRUE(provider->requests.empty());
    // No simulated time has to run: without data the error follows inside refresh() itself, after
    // "refreshing" has been published and without a request to the provider.
    EXPECT_EQ(states,
              (std::vector<std::string>{"invalid", "refreshing", "error", "refreshing", "error"}));
    EXPECT_EQ(lastError(*asset).code(), 220);
}

TEST_F(URLAssetTest, ProviderFailuresBecome1101KeepingTheProvidersTexts) {
    auto asset = makeAsset();
    asset->refresh();
    // The outer code becomes 1101 whatever the provider's error type was, while its internal code
    // 77 and both texts are carried over.
    provider->fail(
        0, std::make_exception_ptr(errorWith(ZelErrorType::streamUrlProviderUnexpectedInputType,
                                             "No stream here", 77, "input was a number")));
    sim.runUntilIdle();
    auto failure = lastError(*asset);
    EXPECT_EQ(failure.code(), 1101);
    EXPECT_EQ(failure.internalCode(), 77);
    EXPECT_EQ(failure.localizedDescription(), "No stream here");
    EXPECT_EQ(failure.technicalDescription(), "input was a number");
    EXPECT_FALSE(failure.action());

    asset->refresh();
    // An exception that is no ZelError has no texts to keep, so the default description is used
    // and the internal code is 1101 too.
    provider->fail(1, std::make_exception_ptr(std::runtime_error("socket closed")));
    sim.runUntilIdle();
    failure = lastError(*asset);
    const auto defaults = error(ZelErrorType::streamUrlProviderErrorProvidingStreamUrl);
    EXPECT_EQ(failure.internalCode(), 1101);
    EXPECT_EQ(failure.localizedDescription(), defaults.localizedDescription());
}

TEST_F(URLAssetTest, OnlyTheNewestOfOverlappingRefreshesIsApplied) {
    auto asset = makeAsset();
    asset->refresh();
    asset->refresh();
    ASSERT_EQ(provider->requests.size(), 2u);
    EXPECT_TRUE(provider->requests[0]->disposed);
    EXPECT_TRUE(asset->isRequesting());

    provider->answer(1, "https://edge.example/new.m3u8");
    // The stale answer and failure come after the new one on purpose: if the asset still listened
    // to request 0, they would overwrite the valid URL or turn the state to "error".
    provider->answer(0, "https://edge.example/stale.m3u8");
    provider->fail(0, std::make_exception_ptr(std::runtime_error("late")));
    sim.runUntilIdle();
    EXPECT_FALSE(asset->isRequesting());
    EXPECT_EQ(asset->streamUrl()->absoluteString(), "https://edge.example/new.m3u8?dw=600");
    // Both refreshes publish "refreshing", but only one result follows.
    EXPECT_EQ(states, (std::vector<std::string>{"invalid", "refreshing", "refreshing", "valid"}));
}

TEST_F(URLAssetTest, OnlyHttpAndHttpsUrlsBecomeValid) {
    for (const std::string url :
         {"file:///etc/passwd", "rtsp://cam.example/live", "udp://239.0.0.1:1234"}) {
        SCOPED_TRACE(url);
        auto asset = makeAsset();
        asset->refresh();
        // The provider is shared by all rounds of the loop, so the request of this round's asset
        // is the last in the list.
        provider->answer(provider->requests.size() - 1, url);
        sim.runUntilIdle();
        EXPECT_EQ(lastError(*asset).code(), 1101);
        EXPECT_FALSE(asset->streamUrl());
        asset->release();
    }
}

TEST_F(URLAssetTest, ReleaseEndsTheTimerAndARunningRequest) {
    auto asset = makeAsset();
    asset->refresh();
    asset->release();
    // The state object itself is gone after a release, so callers have to test the pointer before
    // reading a value.
    EXPECT_FALSE(asset->state());
    EXPECT_FALSE(asset->hasValidationTimer());
    EXPECT_FALSE(asset->isRequesting());
    EXPECT_TRUE(provider->requests[0]->disposed);

    provider->answer(0, "https://edge.example/late.m3u8");
    asset->refresh();
    sim.advance(10.0);
    EXPECT_FALSE(asset->streamUrl());
    EXPECT_EQ(provider->requests.size(), 1u);
    // Release publishes no closing state; the observer's last word remains "refreshing", and the
    // later answer and refresh add nothing.
    EXPECT_EQ(states, (std::vector<std::string>{"invalid", "refreshing"}));
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
}

TEST_F(URLAssetTest, AnAssetNobodyReleasedLeavesNoTimerBehind) {
    std::weak_ptr<ZelURLAsset> weak;
    {
        auto asset = makeAsset();
        asset->refresh();
        weak = asset;
    }
    // Neither the check nor the unanswered request, which the provider still holds, may keep the
    // asset alive.
    EXPECT_TRUE(weak.expired());
    sim.advance(2.0);
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
}

// A provider that answers inside `refresh()`: its answer reaches the asset's observer, which
// may let go of the asset there and then (the player ends its session on a failure). The
// asset must neither touch what the release freed nor keep the request running.
TEST_F(URLAssetTest, AnAnswerGivenAtOnceMayReleaseTheAsset) {
    // An absent data value differs from an empty object: the empty object reaches the provider,
    // which fails on the missing entry, while absent data fails before any provider is asked.
    struct Case {
        const char* name;
        std::string providerClass;
        std::optional<JsonObject> data;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"direct, no stream URL", "Base", JsonObject{}, "error"},
        {"direct, no URL", "Base", JsonObject{{"streamUrl", ""}}, "error"},
        {"direct, a stream", "Base", JsonObject{{"streamUrl", "https://edge.example/a.m3u8"}},
         "valid"},
        {"stream access, no input", "StreamAccess", JsonObject{}, "error"},
        {"stream access, no URL", "StreamAccess", JsonObject{{"streamAccessUrl", "::"}}, "error"},
        {"token step, no URL", "StreamAccess", JsonObject{{"akmaiStreamAccessUrl", "::"}}, "error"},
        {"no provider data", "Base", std::nullopt, "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->setStreamUrlProviderInput(ZelStreamUrlProviderInput{c.providerClass, c.data});
        // Both ways of letting go are tried: release alone, with the asset still owned, and
        // release followed by destruction while refresh() is still on the stack.
        for (const bool dropped : {false, true}) {
            auto asset = ZelURLAsset::create(config, factory);
            std::weak_ptr<ZelURLAsset> weak = asset;
            std::vector<std::string> seen;
            // A pointer to the owning pointer lets the callback give up the last strong reference.
            // The local one is reset right after, or "dropped" would not destroy the asset.
            auto owner = std::make_shared<std::shared_ptr<ZelURLAsset>>(asset);
            asset.reset();
            auto watch = (*owner)->state()->asObservable().subscribe(
                [&seen, owner, dropped](const ZelURLAssetState& state) {
                    seen.push_back(toString(state));
                    // Acts on the outcome only, and not again once the owner has been emptied.
                    if (state.isRefreshing() || state.isInvalid() || !*owner)
                        return;
                    (*owner)->release();
                    if (dropped)
                        owner->reset();
                });
            // Called through the owner's pointer, as the player calls it.
            (*owner)->refresh();
            sim.runUntilIdle();
            EXPECT_EQ(seen, (std::vector<std::string>{"invalid", "refreshing", c.outcome}));
            EXPECT_EQ(weak.expired(), dropped);
            if (auto left = weak.lock()) {
                EXPECT_FALSE(left->isRequesting());
                EXPECT_FALSE(left->state());
            }
            watch->dispose();
            // Clears the inner pointer for the round that kept the asset. The local owner still
            // exists here, so without this the asset would not expire.
            owner->reset();
            EXPECT_TRUE(weak.expired());
            sim.advance(2.0);
            EXPECT_EQ(sim.loop().pendingCount(), 0u);
        }
    }
}
