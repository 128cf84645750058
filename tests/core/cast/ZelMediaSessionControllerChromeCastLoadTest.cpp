// The cast channel's set-up, activation and load request on a simulated receiver.
#include "CastChannelTestSupport.hpp"

#include "zel/core/listeners/ZelErrorListener.hpp"

#include <nlohmann/json.hpp>

#include <limits>

using namespace zel;
using namespace zel::platform::cast;
using zel::test::CastChannelTest;

namespace {

using namespace std::chrono_literals;

// A row holds the state of the local player at the handover and the load request expected from it.
// An expectedPosition without a value means that the request must carry no play position at all,
// which is not the same as position 0.
struct LoadCase {
    const char* name;
    ZelMediaSessionStreamType type;
    bool startDate;
    bool token;
    bool castSettings;
    MediaStreamType expectedStreamType;
    std::optional<double> expectedPosition;
    const char* expectedCustomData;
};

// Runs the same activate and play sequence for each row. The rows share one connection and one
// receiver, so whatever a row changes there or in the fixture is still in force for the next one.
TEST_F(CastChannelTest, LoadRequestByHandoverState) {
    // The local position is 125.5 in all rows, but only a vod without a start date passes it on. A
    // livestream asks for the largest double instead, and an unknown type goes out as live with no
    // position. A start date removes the position for both vod and livestream.
    const auto maxDouble = std::numeric_limits<double>::max();
    const LoadCase cases[] = {
        {"vod", ZelMediaSessionStreamType::vod, false, true, true, MediaStreamType::buffered, 125.5,
         R"({"forceMediaUrl":true,"videoConfigUrl":"https://origin.example/video.json"})"},
        {"live", ZelMediaSessionStreamType::livestream, false, true, true, MediaStreamType::live,
         maxDouble,
         R"({"forceMediaUrl":true,"videoConfigUrl":"https://origin.example/video.json"})"},
        {"unknown", ZelMediaSessionStreamType::unknown, false, true, true, MediaStreamType::live,
         std::nullopt,
         R"({"forceMediaUrl":true,"videoConfigUrl":"https://origin.example/video.json"})"},
        {"vod start date", ZelMediaSessionStreamType::vod, true, true, true,
         MediaStreamType::buffered, std::nullopt,
         R"({"forceMediaUrl":true,"startDate":"2026-05-01T16:30:00Z","videoConfigUrl":"https://origin.example/video.json"})"},
        {"live start date", ZelMediaSessionStreamType::livestream, true, true, true,
         MediaStreamType::live, std::nullopt,
         R"({"forceMediaUrl":true,"startDate":"2026-05-01T16:30:00Z","videoConfigUrl":"https://origin.example/video.json"})"},
        {"no token", ZelMediaSessionStreamType::vod, false, false, true, MediaStreamType::buffered,
         125.5, R"({"forceMediaUrl":true,"videoConfigUrl":"https://origin.example/video.json"})"},
        {"no settings", ZelMediaSessionStreamType::vod, false, true, false,
         MediaStreamType::buffered, 125.5, R"({"forceMediaUrl":false,"videoConfigUrl":""})"},
    };
    castConfig->videoConfigPath = "https://origin.example/video.json";
    provideUrl();
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row begins with a receiver that reports no media. The recorded loads and commands
        // are cleared only after the simulation is idle, so traffic caused by this status is not
        // counted for the row.
        tv->sendStatus(std::nullopt);
        sim.runUntilIdle();
        tv->loads.clear();
        tv->commands.clear();
        // The settings are dropped here and not restored, so the row without them has to stay
        // last. A row added after it would run without settings too, whatever its castSettings
        // says.
        if (!c.castSettings)
            castConfig = nullptr;
        options->startDate.reset();
        // sys_days is midnight UTC, so adding 16h and 30min gives the 2026-05-01T16:30:00Z
        // expected in the custom data.
        if (c.startDate)
            options->startDate = std::chrono::sys_days{2026y / 5 / 1} + 16h + 30min;
        makeChannel();
        auto data = ZelMediaSessionStaticStreamData::neutral();
        data->setStreamType(c.type);
        // 125.5 is exact in a float, so widening it to double still compares equal to the expected
        // position.
        data->setPositionSeconds(125.5f);
        if (c.token)
            data->setSessionData("cast-token");
        channel->setPlaybackOptions(options);
        channel->activate(data);
        channel->play();
        sim.runUntilIdle();

        // This has to stop the test on failure, because front() below is undefined on an empty
        // list.
        ASSERT_EQ(tv->loads.size(), 1u);
        // The load goes out before the play command of that load.
        EXPECT_EQ(tv->commands, (std::vector<std::string>{"load", "play"}));
        const auto& [information, loadOptions] = tv->loads.front();
        EXPECT_EQ(information.contentURL, asset->streamUrl());
        EXPECT_EQ(information.contentType, "application/x-mpegURL");
        EXPECT_EQ(information.streamType, c.expectedStreamType);
        ASSERT_TRUE(information.metadata);
        EXPECT_EQ(information.metadata->integer("id"), 42);
        EXPECT_EQ(information.metadata->string(MediaMetadata::titleKey), "Final");
        // Comparing the optionals checks the absence of a position as well as its value.
        EXPECT_EQ(loadOptions.playPosition, c.expectedPosition);
        EXPECT_TRUE(loadOptions.autoplay);
        EXPECT_EQ(loadOptions.credentials,
                  c.token ? std::optional<std::string>("cast-token") : std::nullopt);
        // Both sides are parsed, so key order and spacing of the custom data do not matter.
        EXPECT_EQ(nlohmann::json::parse(*loadOptions.customData),
                  nlohmann::json::parse(c.expectedCustomData));
        channel->reset();
    }
}

// The receiver is not connected here and the simulation does not run: the signals are expected as
// soon as activate() returns. The first one reports buffer 0 although the merged data keeps the
// local 0.6. The output channel is the one value not taken over, as airPlay becomes chromeCast.
TEST_F(CastChannelTest, ActivationMergesTheLocalValuesAndSignalsBufferThenOutput) {
    makeChannel();
    auto data = ZelMediaSessionStaticStreamData::neutral();
    data->setOutputChannel(ZelMediaSessionOutputChannel::airPlay);
    data->setBuffer(0.6f);
    data->setVolume(0.3f);
    data->setIsMuted(true);
    data->setSessionData("token");
    data->setAudioTracks(std::vector<ZelMediaAudioTrack>{{"a1", "de", true, "Deutsch"}});
    channel->activate(data);

    EXPECT_EQ(delegate->signals, (std::vector<std::string>{"buffer 0", "output chromeCast"}));
    const auto merged = channel->streamData();
    EXPECT_TRUE(channel->isActive());
    EXPECT_EQ(merged->outputChannel(), ZelMediaSessionOutputChannel::chromeCast);
    EXPECT_FLOAT_EQ(merged->buffer(), 0.6f);
    EXPECT_FLOAT_EQ(merged->volume(), 0.3f);
    EXPECT_TRUE(merged->isMuted());
    EXPECT_EQ(merged->sessionData(), "token");
    ASSERT_TRUE(merged->audioTracks());
    EXPECT_EQ(merged->audioTracks()->front().identifier, "a1");
}

// Nothing provides the URL in advance, so the test decides when the provider answers.
TEST_F(CastChannelTest, StreamUrlWait) {
    connect();
    makeChannel();
    activate(ZelMediaSessionStreamType::vod);

    // No URL yet: the asset is asked once, the play waits for the load, and a second play
    // starts no second load.
    channel->play();
    channel->play();
    sim.runUntilIdle();
    EXPECT_TRUE(tv->commands.empty());
    ASSERT_EQ(provider->requests.size(), 1u);
    provider->answer(0, kUrl);
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands, (std::vector<std::string>{"load", "play"}));

    // A URL the asset still holds is used as it is: no new request to the provider.
    tv->commands.clear();
    // The stored status is emptied and an empty one is announced, so the receiver has no media
    // left and the next play is expected to load again.
    tv->status.reset();
    tv->sendStatus(std::nullopt);
    sim.runUntilIdle();
    channel->play();
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands, (std::vector<std::string>{"load", "play"}));
    EXPECT_EQ(provider->requests.size(), 1u);
}

TEST_F(CastChannelTest, StreamUrlFailuresLoadNothing) {
    connect();
    makeChannel();
    activate(ZelMediaSessionStreamType::vod);
    // Refreshing when the load starts, then the provider fails.
    asset->refresh();
    channel->play();
    ASSERT_EQ(provider->requests.size(), 1u);
    provider->fail(0, std::make_exception_ptr(error(ZelErrorType::streamAccessError)));
    sim.runUntilIdle();
    EXPECT_TRUE(tv->loads.empty());
    EXPECT_FALSE(channel->isLoading());

    // Already in error when the load starts: nothing loads now, the asset is asked again, and a
    // later play loads with the new URL.
    channel->play();
    sim.runUntilIdle();
    EXPECT_TRUE(tv->loads.empty());
    ASSERT_EQ(provider->requests.size(), 2u);
    provider->answer(1, kUrl);
    sim.runUntilIdle();
    channel->play();
    sim.runUntilIdle();
    // Three plays lead to one load: the first one failed with its request, the second one only
    // caused a new request, and the third one found the URL.
    EXPECT_EQ(tv->loads.size(), 1u);
}

// The URL and the connection are both in place, so only the missing video can keep the channel
// from loading. The play command still goes out, without a load before it.
TEST_F(CastChannelTest, ChannelWithoutVideoNeverLoads) {
    provideUrl();
    connect();
    channel = ZelMediaSessionControllerChromeCast::create();
    channel->play();
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands, std::vector<std::string>{"play"});
    EXPECT_EQ(channel->streamData()->streamType(), ZelMediaSessionStreamType::vod);
}

// The play waits for the URL, and the missing media control matters only once that arrives. The
// load then has to end as well, or isLoading() would stay true with nothing pending.
TEST_F(CastChannelTest, NoMediaControlWhenTheUrlArrivesDropsTheLoad) {
    tv->script.hasMediaControl = false;
    connect();
    makeChannel();
    activate(ZelMediaSessionStreamType::vod);
    channel->play();
    provider->answer(0, kUrl);
    sim.runUntilIdle();
    EXPECT_TRUE(tv->commands.empty());
    EXPECT_FALSE(channel->isLoading());
}

// A load can end without success in three ways, and only a real failure reaches the error
// listener. A lost connection or an aborted load ends quietly, but isLoading() has to turn false
// in each case.
TEST_F(CastChannelTest, LoadOutcomes) {
    struct Case {
        const char* name;
        std::optional<CastErrorCode> failure;
        bool abort;
        bool expectError;
    };
    const Case cases[] = {
        {"failed", CastErrorCode::loadFailed, false, true},
        {"disconnected", CastErrorCode::disconnected, false, false},
        {"aborted", std::nullopt, true, false},
    };
    provideUrl();
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script outlives the row, so the error of the row before has to be removed or the
        // aborted row would fail with it.
        tv->script.loadError.reset();
        if (c.failure)
            tv->script.loadError = CastError{*c.failure, "no"};
        tv->script.abortsLoads = c.abort;
        makeChannel();
        activate(ZelMediaSessionStreamType::vod);
        std::vector<std::int64_t> errors;
        auto subscription = channel->errorListener()->errorObservable().subscribe(
            [&](const std::optional<ZelError>& e) {
                // The observable also carries empty values, which are not errors and are not
                // counted.
                if (e)
                    errors.push_back(e->code());
            });
        channel->play();
        sim.runUntilIdle();
        EXPECT_EQ(errors,
                  c.expectError ? std::vector<std::int64_t>{1200} : std::vector<std::int64_t>{});
        EXPECT_FALSE(channel->isLoading());
        if (c.expectError) {
            // The listener is quiet until the next activation.
            channel->play();
            sim.runUntilIdle();
            EXPECT_EQ(errors.size(), 1u);
            // Activating again rearms the listener: the count is 1 after the first failure, still
            // 1 after the second, and 2 after this third one.
            activate(ZelMediaSessionStreamType::vod);
            channel->play();
            sim.runUntilIdle();
            EXPECT_EQ(errors.size(), 2u);
        }
        // The callback writes to this row's local vector, so the subscription must end before the
        // vector goes away.
        subscription->dispose();
        channel->reset();
    }
}

// Sends position messages in three phases: before a load, after a completed one, and after a
// reset. Only the middle one may be signalled, even though the receiver is already playing a video
// in the first.
TEST_F(CastChannelTest, PositionMessagesCountOnlyAfterACompletedLoadAndUntilReset) {
    provideUrl();
    connect();
    makeChannel();
    receiverPlaysVideo();
    position(R"({"type":"vod","currentTime":30,"details":{"duration":600}})");
    EXPECT_TRUE(delegate->only("position").empty());

    tv->sendStatus(std::nullopt);
    sim.runUntilIdle();
    activate(ZelMediaSessionStreamType::vod);
    channel->play();
    sim.runUntilIdle();
    position(R"({"type":"vod","currentTime":30,"details":{"duration":600}})");
    // 30 of 600 seconds gives the fraction 0.05.
    EXPECT_EQ(delegate->only("position"), std::vector<std::string>{"position 0.05 30"});

    channel->reset();
    position(R"({"type":"vod","currentTime":60,"details":{"duration":600}})");
    tv->sendStatus(CastTest::status(3));
    sim.runUntilIdle();
    EXPECT_EQ(delegate->only("position").size(), 1u);
    // The message with 60 and the later status changed nothing, so the data keeps the last
    // position from before the reset.
    EXPECT_FLOAT_EQ(channel->streamData()->positionSeconds(), 30.0f);
}

// The delay of 1.0 keeps the load pending when the channel is reset, and advancing by 2.0 lets its
// answer arrive afterwards. Position messages count after a completed load, so a signal here would
// show that the late answer was still accepted.
TEST_F(CastChannelTest, AResetChannelIgnoresTheAnswerToItsLastLoad) {
    provideUrl();
    tv->script.answerDelay = 1.0;
    connect();
    makeChannel();
    activate(ZelMediaSessionStreamType::vod);
    channel->play();
    sim.runUntilIdle();
    ASSERT_TRUE(channel->isLoading());
    channel->reset();
    sim.advance(2.0);
    position(R"({"type":"vod","currentTime":30,"details":{"duration":600}})");
    EXPECT_TRUE(delegate->only("position").empty());
}

} // namespace
