/*
 * Drives one AVPlayer channel over simulated media on a virtual clock. The fixture scripts the
 * media, makes a valid asset, creates the channel with recording helpers and assigns the delegate.
 * From then on, changes of the player, its item or the audio route show up both as values in the
 * stream data and as text signals in the delegate's list. The first tests change the player or
 * item directly and compare the two; the later ones send commands through the channel and check
 * the seeks, the signals around them and the resulting position. A channel is reset before its
 * asset is released.
 */
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAnalytics.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelPlayerPictureTarget.hpp"
#include "zel/platform/SerialQueue.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/ZelSeekSequence.hpp"
#include "zel/session/ZelTimedMetaDataObserver.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/SimMediaFixture.hpp"
#include "zel/testing/component/RecordingPlaybackSignalsDelegate.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zel;
using namespace zel::platform::av;

namespace {

const std::string kSource = "https://media.example/show/index.m3u8";
// What the asset composes from it: the DVR window of the default configuration.
const std::string kComposedStreamUrl = kSource + "?dw=600";

// Keeps a strong reference to each player it is given, so a test that expects the player to be
// freed must empty this list first.
class RecordingPicture : public ZelPlayerPictureTarget {
public:
    std::vector<std::shared_ptr<MediaPlayer>> players;
    void setPlayer(std::shared_ptr<MediaPlayer> player) override { players.push_back(player); }
};

class RecordingAnalytics : public ZelAnalytics {
public:
    // Both trackers write to one log held by reference, which makes their order relative to each
    // other visible. The log has to outlive them.
    explicit RecordingAnalytics(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    void startTracking(std::shared_ptr<MediaPlayer> player) override {
        log_.push_back(name_ + (player ? " start" : " start without player"));
    }
    void stopTracking() override { log_.push_back(name_ + " stop"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Overrides nothing, since the tests compare only which object was installed and how often one was
// made.
class KeyDelegate : public AssetResourceLoaderDelegate {};

class ChannelTest : public zel::test::SimMediaTest {
protected:
    std::shared_ptr<ZelPlayerConfig> config = ZelPlayerConfig::create(kSource);
    ZelStreamUrlProviderFactory factory;
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<RecordingPicture> picture = std::make_shared<RecordingPicture>();
    std::shared_ptr<test::RecordingPlaybackSignalsDelegate> delegate =
        std::make_shared<test::RecordingPlaybackSignalsDelegate>();
    // This log and the completions are declared before the channel, so they are destroyed after
    // it. The trackers and the completion callback given to the channel refer to them.
    std::vector<std::string> analyticsLog;
    std::vector<std::optional<ZelError>> completions;
    std::shared_ptr<ZelMediaSessionControllerAVPlayer> channel;

    // channel->reset() is the channel's own shutdown, while channel.reset() merely drops the
    // pointer. Tests that already shut the channel down come here with it still set, so both calls
    // below must bear being repeated.
    ~ChannelTest() override {
        if (channel)
            channel->reset();
        if (asset)
            asset->release();
    }

    // A newly created asset has no URL yet. It gets one from refresh(), and the answer arrives
    // only once the loop has run.
    std::shared_ptr<ZelURLAsset> validAsset() {
        auto made = ZelURLAsset::create(config, factory);
        made->refresh();
        sim.runUntilIdle();
        EXPECT_TRUE(made->state()->value().isValid());
        return made;
    }

    /// A channel over `script`, created and loaded; the delegate is assigned after creation,
    /// as the session does.
    void load(SimMediaScript script = {}, ZelFeatureConfig features = {},
              ZelMediaSessionControllerAVPlayer::ResourceLoaderDelegateMaker drm = {},
              bool runLoop = true) {
        // Scripts are found by the composed address, so this one must be registered before an item
        // for that address is made.
        backend->script(kComposedStreamUrl, script);
        asset = validAsset();
        auto advertisement = std::make_shared<ZelAdvertisement>();
        advertisement->triggerUrlPath = "https://ads.example/trigger/";
        std::vector<std::shared_ptr<ZelAnalytics>> analytics{
            std::make_shared<RecordingAnalytics>(analyticsLog, "first"),
            std::make_shared<RecordingAnalytics>(analyticsLog, "second")};
        channel = ZelMediaSessionControllerAVPlayer::create(
            asset, picture, std::move(drm), advertisement, analytics, true, features,
            [this](const std::optional<ZelError>& e) { completions.push_back(e); });
        channel->setDelegate(delegate);
        // Without this run the channel exists but has not finished loading, which lets a test look
        // at its starting values.
        if (runLoop)
            sim.runUntilIdle();
    }
    // The cast is unchecked. It relies on the simulated backend of the fixture having made the
    // player.
    std::shared_ptr<SimMediaPlayer> player() const {
        return std::static_pointer_cast<SimMediaPlayer>(channel->player());
    }
    // Needs a channel that was created and not dropped, as both pointers are followed without a
    // test.
    const ZelMediaPlaybackStreamData& data() const { return *channel->streamData(); }
    std::shared_ptr<PlayerItem> item() const { return channel->player()->currentItem(); }
};

// A duration that is not a number marks the stream as live. The window is 30 seconds long and ends
// at 100, so it begins at 70.
SimMediaScript liveWindowScript() {
    SimMediaScript script;
    script.duration = std::numeric_limits<double>::quiet_NaN();
    script.liveWindow = 30.0;
    script.liveEdgeAtStart = 100.0;
    return script;
}

} // namespace

TEST_F(ChannelTest, LoadsTheStreamThenObservesAndHandsOverThePlayer) {
    load({}, {}, {}, /*runLoop=*/false);
    // Before the first observations the stream reads muted, loading and at its end, with no item.
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(data().isMuted());
    EXPECT_TRUE(data().isLoading());
    EXPECT_TRUE(data().isVideoAtEnd());
    EXPECT_FALSE(data().isVideoPlaying());
    // Before an item is known the duration reads -1. A live stream reads as not a number instead,
    // so the two cases stay distinguishable.
    EXPECT_EQ(data().duration(), -1.0f);
    EXPECT_EQ(data().streamType(), ZelMediaSessionStreamType::unknown);
    EXPECT_EQ(data().positionPercent(), 0.0f);
    EXPECT_EQ(data().buffer(), 0.0f);
    EXPECT_EQ(data().bitrate(), 0.0);
    EXPECT_EQ(channel->type(), ZelMediaPlaybackChannelType::avPlayer);
    EXPECT_TRUE(channel->isActive());
    EXPECT_TRUE(channel->errorListener());
    EXPECT_EQ(channel->triggerUrlPath(), "https://ads.example/trigger/");

    sim.runUntilIdle();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0]);
    EXPECT_TRUE(channel->isObserving());
    EXPECT_TRUE(channel->hasPositionObserver());
    EXPECT_EQ(item()->asset()->url(), kComposedStreamUrl);
    // Exactly one entry: the picture gets the player once per load, and only after the load has
    // succeeded.
    EXPECT_EQ(picture->players, std::vector{channel->player()});
    EXPECT_EQ(analyticsLog, (std::vector<std::string>{"first start", "second start"}));
    auto audio = AudioSession::shared();
    EXPECT_EQ(audio->category(), AudioSessionCategory::playback);
    EXPECT_EQ(audio->mode(), AudioSessionMode::moviePlayback);
    EXPECT_EQ(audio->categoryOptions(), 0x66u);
    EXPECT_TRUE(audio->isActive());
    // The observations delivered their current values.
    EXPECT_FALSE(data().isMuted());
    EXPECT_EQ(data().volume(), 1.0f);
    // A script without settings describes a stream of 20 seconds, on which the figures of many
    // tests below rest.
    EXPECT_EQ(data().duration(), 20.0f);
    EXPECT_EQ(data().streamType(), ZelMediaSessionStreamType::vod);
    EXPECT_EQ(data().bitrate(), 2'000'000.0);
    EXPECT_EQ(delegate->initializedWith, channel->streamData());
    // Only the last of these signals is compared, which leaves room for earlier ones sent while
    // the item was still loading.
    EXPECT_EQ(delegate->only("item").back(), "item 20");
    EXPECT_EQ(delegate->only("volume"), std::vector<std::string>{"volume 1"});
    EXPECT_EQ(delegate->only("unmuted"), std::vector<std::string>{"unmuted 1"});
    // Half of the 20 seconds, so 10 seconds are loaded.
    EXPECT_EQ(delegate->only("buffer").back(), "buffer 0.5");
    EXPECT_EQ(delegate->only("loaded").size(), 1u);
    EXPECT_TRUE(channel->metaDataObserver());
    EXPECT_EQ(channel->metaDataObserver()->item(), item());
}

TEST_F(ChannelTest, ExternalPlaybackFollowsTheCastingGrant) {
    struct Case {
        const char* name;
        std::vector<ZelFeatureConfig::FeatureAccess> map;
        bool allowed;
    };
    // In these entries only the first flag varies and decides, the second is true throughout. A
    // map that does not mention casting allows it, and a later casting entry cannot overrule an
    // earlier one.
    for (const auto& c : std::vector<Case>{
             {"no casting entry", {{ZelFeatureType::hd, false, true}}, true},
             {"casting granted", {{ZelFeatureType::casting, true, true}}, true},
             {"casting denied", {{ZelFeatureType::casting, false, true}}, false},
             {"first casting entry counts",
              {{ZelFeatureType::casting, false, true}, {ZelFeatureType::casting, true, true}},
              false}}) {
        SCOPED_TRACE(c.name);
        ZelFeatureConfig features;
        features.featureAccessMap = c.map;
        load({}, features);
        EXPECT_EQ(channel->player()->allowsExternalPlayback(), c.allowed);
        // Each case builds a new channel. The old one is shut down here because load() simply
        // overwrites the pointers.
        channel->reset();
        asset->release();
    }
}

TEST_F(ChannelTest, AnItemThatFailsToLoadEndsTheLoadWith1039AndObservesNothing) {
    SimMediaScript script;
    script.itemLoadError = MediaError{MediaErrorCode::failedToLoadMediaData, "404"};
    load(script);
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_EQ(completions[0]->code(), 1039);
    EXPECT_FALSE(channel->isObserving());
    EXPECT_FALSE(channel->hasPositionObserver());
    // The failed item stays on the player. What does not happen is everything that follows a good
    // load: observing, handing the player to the picture and starting the trackers.
    EXPECT_TRUE(item());
    EXPECT_TRUE(picture->players.empty());
    EXPECT_TRUE(analyticsLog.empty());
}

TEST_F(ChannelTest, AKeyLoadingFailureLeavesTheVerdictToTheItem) {
    SimMediaScript script;
    // This error hits the asset before the item loads, unlike the item error of the previous test.
    // The item itself loads well here, so the completion reports success.
    script.assetLoadError = MediaError{MediaErrorCode::fileFormatNotRecognized, "bad keys"};
    load(script);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0]);
}

TEST_F(ChannelTest, AResetWhileTheKeysLoadMeansTheCompletionNeverRuns) {
    SimMediaScript script;
    // The loop run inside load() ends before these two seconds have passed, so the reset arrives
    // in the middle of the load. The five seconds further down let the late answer come in.
    script.assetLoadDelay = 2.0;
    load(script);
    channel->reset();
    sim.advance(5.0);
    EXPECT_TRUE(completions.empty());
    EXPECT_FALSE(item());
    EXPECT_FALSE(channel->isObserving());
}

TEST_F(ChannelTest, AnAssetWithoutAUrlFailsTheLoadLater) {
    // Never refreshed, so it has no URL. That is also why the channel is created by hand: load()
    // would have refreshed the asset.
    asset = ZelURLAsset::create(config, factory);
    channel = ZelMediaSessionControllerAVPlayer::create(
        asset, picture, {}, nullptr, std::nullopt, true, {},
        [this](const std::optional<ZelError>& e) { completions.push_back(e); });
    // The failure must not be reported from inside create(), where the caller does not yet hold
    // the channel.
    EXPECT_TRUE(completions.empty());
    sim.runUntilIdle();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0]->code(), 1039);
    // No advertisement was passed, and the path then reads as empty text.
    EXPECT_EQ(channel->triggerUrlPath(), "");
}

TEST_F(ChannelTest, AssigningADelegateReportsTheCurrentOutputAtOnce) {
    struct Case {
        const char* name;
        std::vector<AudioPortType> ports;
        const char* signal;
        ZelMediaSessionOutputChannel inStreamData;
    };
    for (const auto& c : std::vector<Case>{{"speaker",
                                            {AudioPortType::builtInSpeaker},
                                            "output avPlayer",
                                            ZelMediaSessionOutputChannel::avPlayer},
                                           {"airplay",
                                            {AudioPortType::airPlay},
                                            "output airPlay",
                                            ZelMediaSessionOutputChannel::airPlay},
                                           // A cable output is external in both places.
                                           {"hdmi",
                                            {AudioPortType::hdmi},
                                            "output airPlay",
                                            ZelMediaSessionOutputChannel::airPlay},
                                           {"hdmi beside the speaker",
                                            {AudioPortType::builtInSpeaker, AudioPortType::hdmi},
                                            "output airPlay",
                                            ZelMediaSessionOutputChannel::airPlay}}) {
        SCOPED_TRACE(c.name);
        AudioRoute route;
        for (auto port : c.ports)
            route.outputs.push_back({port, toString(port)});
        // The route is set before the channel exists, so the first report already has to read it
        // rather than wait for a change.
        SimAudioSession::shared()->simulateRouteChange(route);
        load();
        // The output has to be the very first signal, ahead of everything the load brings.
        EXPECT_EQ(delegate->signals.front(), c.signal);
        EXPECT_EQ(data().outputChannel(), c.inStreamData);

        auto other = std::make_shared<test::RecordingPlaybackSignalsDelegate>();
        channel->setDelegate(other);
        // A delegate assigned later hears the current output and nothing else; earlier signals are
        // not repeated for it.
        EXPECT_EQ(other->signals, std::vector<std::string>{c.signal});
        channel->reset();
        asset->release();
        // A fresh recorder for the next case, as front() would otherwise still show the signal of
        // this one.
        delegate = std::make_shared<test::RecordingPlaybackSignalsDelegate>();
    }
}

TEST_F(ChannelTest, RouteChangesAreSignalled) {
    load();
    delegate->signals.clear();
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::airPlay, "TV"}}});
    sim.runUntilIdle();
    EXPECT_EQ(delegate->only("output"), std::vector<std::string>{"output airPlay"});
}

TEST_F(ChannelTest, PlayPauseAndTheEndOfTheItemBecomeSignals) {
    SimMediaScript script;
    script.duration = 2.0;
    load(script);
    delegate->signals.clear();

    channel->player()->play();
    sim.runUntilIdle();
    EXPECT_TRUE(data().isVideoPlaying());
    channel->player()->pause();
    sim.runUntilIdle();
    // The filter goes by the beginning of the text, so "p" catches play, pause and position
    // together. Both positions are 0 because running the loop until idle does not let playing time
    // pass.
    EXPECT_EQ(delegate->only("p"),
              (std::vector<std::string>{"play", "position 0 0", "pause", "position 0 0"}));
    delegate->signals.clear();

    channel->player()->play();
    // One second more than the item lasts, so playback runs into its end.
    sim.advance(3.0);
    // Position ticks arrive between these signals, so the three of interest are picked by exact
    // text and kept in order. Reaching the end must first read as a pause and then as the end.
    const auto endSignals = [&] {
        std::vector<std::string> result;
        for (const auto& s : delegate->signals)
            if (s == "play" || s == "pause" || s == "end")
                result.push_back(s);
        return result;
    }();
    EXPECT_EQ(endSignals, (std::vector<std::string>{"play", "pause", "end"}));
    EXPECT_FALSE(data().isVideoPlaying());

    // A second pause with playback already stopped says nothing.
    delegate->signals.clear();
    channel->player()->pause();
    sim.runUntilIdle();
    EXPECT_TRUE(delegate->only("pause").empty());
    EXPECT_TRUE(delegate->only("end").empty());
}

TEST_F(ChannelTest, PositionTicksEveryTenthOfASecondOnTheVirtualClock) {
    SimMediaScript script;
    script.duration = 10.0;
    load(script);
    channel->player()->play();
    sim.runUntilIdle();
    // Drops the position that was reported when playback started, leaving the periodic ticks
    // alone.
    delegate->positions.clear();
    sim.advance(1.0);
    const auto& ticks = delegate->positions;
    ASSERT_EQ(ticks.size(), 10u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The first tick comes after a tenth of a second, not at zero. Each entry holds the
        // fraction first and the seconds second, so the tick at 0.3 seconds of 10 is 0.03 and 0.3.
        const float seconds = 0.1f * static_cast<float>(i + 1);
        EXPECT_NEAR(ticks[i].second, seconds, 1e-4f) << i;
        EXPECT_NEAR(ticks[i].first, seconds / 10.0f, 1e-5f) << i;
    }
    EXPECT_NEAR(data().positionSeconds(), 1.0f, 1e-4f);
    // Despite the name this is a fraction from 0 to 1: one second of ten reads 0.1.
    EXPECT_NEAR(data().positionPercent(), 0.1f, 1e-5f);
    EXPECT_FALSE(data().isVideoAtEnd());
}

TEST_F(ChannelTest, ALiveStreamReportsItsWindowAndTheDistanceToTheEdge) {
    load(liveWindowScript());
    EXPECT_EQ(data().streamType(), ZelMediaSessionStreamType::livestream);
    EXPECT_TRUE(std::isnan(data().duration()));
    // Start and length, not start and end: the edge at 100 less the window of 30 gives 70.
    EXPECT_EQ(delegate->only("range").back(), "range 70 30");
    EXPECT_EQ(data().livestreamSeekableRange(), (LivestreamSeekableRange{70.0f, 30.0f}));

    // A paused stream is re-placed in the window whenever the window changes.
    const float at = data().positionSeconds();
    // The place is counted from the start of the window, and the offset back from its edge. At 85
    // seconds they would be 0.5 and 15.
    EXPECT_FLOAT_EQ(data().positionPercent(), (at - 70.0f) / 30.0f);
    EXPECT_FLOAT_EQ(data().livestreamOffset(), 100.0f - at);

    // Written by hand: a window without length puts every position at the edge, and
    // non-finite bounds count as 0.
    item()->setSeekableTimeRanges({{50.0, 0.0}});
    // With a length of 0 the fraction would be a division by zero, so the position is taken as
    // being at the edge.
    EXPECT_FLOAT_EQ(data().positionPercent(), 1.0f);
    item()->setSeekableTimeRanges(
        {{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_EQ(data().livestreamSeekableRange(), (LivestreamSeekableRange{0.0f, 0.0f}));
    EXPECT_EQ(delegate->only("range").back(), "range 0 0");
    // An empty list carries no window. It must send no signal, and the count taken here shows
    // that. No loop run is needed in between, as changes to the item are observed within the call.
    const auto count = delegate->signals.size();
    item()->setSeekableTimeRanges({});
    EXPECT_EQ(delegate->signals.size(), count);
}

TEST_F(ChannelTest, BufferIsAFractionOfTheStreamOnlyCappedForLive) {
    load();
    item()->setLoadedTimeRanges({{0.0, 25.0}, {30.0, 5.0}});
    // Only the first range counts: 25 seconds over a duration of 20 give 1.25. The sum of both
    // ranges would give 1.5. For a stream with a duration the result is not cut at 1.
    EXPECT_EQ(delegate->only("buffer").back(), "buffer 1.25");
    const auto count = delegate->signals.size();
    item()->setLoadedTimeRanges({});
    EXPECT_EQ(delegate->signals.size(), count);
    channel->reset();
    asset->release();

    delegate = std::make_shared<test::RecordingPlaybackSignalsDelegate>();
    load(liveWindowScript());
    item()->setLoadedTimeRanges({{70.0, 15.0}});
    // A live stream has no duration to divide by, so the window length is used: 15 of 30 seconds.
    // The 500 seconds that follow would give more than 16 and are cut to 1.
    EXPECT_EQ(delegate->only("buffer").back(), "buffer 0.5");
    item()->setLoadedTimeRanges({{70.0, 500.0}});
    EXPECT_EQ(delegate->only("buffer").back(), "buffer 1");
}

TEST_F(ChannelTest, LoadingIsSignalledAtEveryTrueValueOfEitherFlag) {
    load();
    delegate->signals.clear();
    item()->setBufferState(/*likelyToKeepUp=*/true, /*bufferEmpty=*/false); // unchanged: nothing
    item()->setBufferState(false, true);
    // Neither flag is true now, so nothing is signalled and the stream still counts as loading.
    // That is why three changes lead to just two signals.
    item()->setBufferState(false, false);
    item()->setBufferState(true, false);
    EXPECT_EQ(delegate->only("load"), (std::vector<std::string>{"loading", "loaded"}));
    EXPECT_FALSE(data().isLoading());
    // A stall from the player.
    channel->player()->play();
    player()->stall(1.0);
    sim.advance(2.0);
    auto loading = delegate->only("load");
    EXPECT_EQ(std::vector(loading.end() - 2, loading.end()),
              (std::vector<std::string>{"loading", "loaded"}));
}

TEST_F(ChannelTest, VolumeAndMuteAreSignalledWithTheCurrentVolume) {
    load();
    delegate->signals.clear();
    channel->player()->setVolume(0.25f);
    channel->player()->setMuted(true);
    channel->player()->setMuted(false);
    // The whole list is compared, so each change sends exactly one signal. The mute signals carry
    // the volume that was set, not 0.
    EXPECT_EQ(delegate->signals,
              (std::vector<std::string>{"volume 0.25", "muted 0.25", "unmuted 0.25"}));
    EXPECT_EQ(data().volume(), 0.25f);
    EXPECT_FALSE(data().isMuted());
}

TEST_F(ChannelTest, AScrubSilencesPlayPausePositionAndLoadingUntilItEnds) {
    SimMediaScript script;
    script.duration = 10.0;
    load(script);
    channel->player()->play();
    sim.advance(0.5);
    auto sequence = ZelSeekSequence::create();
    // The scrub is stored directly, without a seek, so that only its silencing effect is tested.
    channel->setSeekSequence(sequence);
    delegate->signals.clear();

    channel->player()->pause();
    item()->setBufferState(false, true);
    sim.advance(1.0);
    channel->player()->play();
    sim.advance(1.0);
    for (const auto* gated : {"play", "pause", "position", "load"})
        EXPECT_TRUE(delegate->only(gated).empty()) << gated;
    // The stream data is held back along with the signals. The player was paused in between, yet
    // the stored value never changed.
    EXPECT_TRUE(data().isVideoPlaying()); // the value from before the scrub
    EXPECT_FALSE(data().isLoading());

    // Ending the scrub this way lets signals through again. The changes made during it are not
    // sent afterwards, so the pause below is the first one reported.
    sequence->setState(ZelSeekSequenceState::ended);
    channel->player()->pause();
    sim.runUntilIdle();
    EXPECT_EQ(delegate->only("pause").size(), 1u);
    EXPECT_EQ(delegate->only("position").size(), 1u);
    // The buffer was left empty during the scrub, so this is a real change and reports the stream
    // as loaded.
    item()->setBufferState(true, false);
    EXPECT_EQ(delegate->only("loaded").size(), 1u);
}

TEST_F(ChannelTest, TheReadyPlayerPublishesTheAudioTracks) {
    SimMediaScript script;
    script.audioOptions = {{"a1", "English", "Englisch", "en"},
                           {"a2", "German", "Deutsch", "de"},
                           {"a3", "Commentary", "Kommentar", std::nullopt}};
    script.selectedAudioOption = 1;
    load(script);
    // Each track shows its English name, its language and its localized name, with a star on the
    // selected one. The index 1 above means German. A missing language leaves the middle part
    // empty.
    EXPECT_EQ(delegate->only("tracks"),
              std::vector<std::string>{
                  "tracks English/en/Englisch German/de/Deutsch* Commentary//Kommentar"});
    ASSERT_TRUE(data().audioTracks());
    EXPECT_EQ(data().audioTracks()->size(), 3u);
}

TEST_F(ChannelTest, AStreamWithoutAlternativeAudioPublishesNoTracks) {
    load();
    EXPECT_TRUE(delegate->only("tracks").empty());
    // The tracks are absent altogether, which differs from an empty list.
    EXPECT_FALSE(data().audioTracks());
}

TEST_F(ChannelTest, ANewValidUrlReloadsAtTheLastPositionWithANewMetadataObserver) {
    SimMediaScript script;
    script.duration = 60.0;
    load(script);
    // Holding the old item also keeps its memory in use, so the new item cannot turn up at the
    // same address and pass for the old one.
    const auto firstItem = item();
    const auto firstObserver = channel->metaDataObserver();
    channel->player()->play();
    sim.advance(4.0);
    channel->player()->pause();
    sim.runUntilIdle();
    const float position = data().positionSeconds();
    EXPECT_NEAR(position, 4.0f, 0.01f);

    // The new URL has the same text as the old one. The channel must reload all the same, so it
    // cannot depend on the text being different.
    asset->refresh();
    sim.runUntilIdle();
    EXPECT_NE(item(), firstItem);
    EXPECT_EQ(item()->asset()->url(), kComposedStreamUrl);
    // The new item starts at zero, so the channel has to seek to the last reported position.
    EXPECT_NEAR(player()->seekHistory().back(), position, 0.001);
    EXPECT_NEAR(channel->player()->currentTime(), position, 0.01);
    EXPECT_FALSE(firstObserver->isObserving());
    ASSERT_NE(channel->metaDataObserver(), firstObserver);
    EXPECT_EQ(channel->metaDataObserver()->item(), item());
    // Still one: the completion belongs to the first load and does not run again for a reload.
    EXPECT_EQ(completions.size(), 1u);
    // The observations follow the new item by themselves, its end included.
    item()->setLoadedTimeRanges({{0.0, 30.0}});
    EXPECT_EQ(delegate->only("buffer").back(), "buffer 0.5");
    delegate->signals.clear();
    channel->player()->play();
    // Playback goes on from about 4 seconds, so 60 more are enough to pass the end of a 60-second
    // item.
    sim.advance(60.0);
    EXPECT_EQ(delegate->only("end"), std::vector<std::string>{"end"});
}

TEST_F(ChannelTest, AnExpiredUrlAtARouteChangeDropsTheItemAndAsksForANewOne) {
    SimMediaScript script;
    script.duration = 600.0;
    load(script);
    channel->player()->play();
    // The asset's URL has expired by then while the item kept playing; expiry alone does not
    // interrupt it.
    sim.advance(301.5);
    ASSERT_TRUE(asset->state()->value().isInvalid());
    // Paused so that the position stands still and can be compared after the new item is in place.
    channel->player()->pause();
    sim.runUntilIdle();
    const float position = data().positionSeconds();
    const auto oldItem = item();

    // The new output has nothing to do with the URL. It is the moment at which the channel checks
    // the asset, finds the URL expired and asks for a new one.
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::headphones, "Phones"}}});
    sim.runUntilIdle();
    ASSERT_TRUE(asset->state()->value().isValid());
    ASSERT_TRUE(item());
    EXPECT_NE(item(), oldItem);
    EXPECT_NEAR(channel->player()->currentTime(), position, 0.01);
}

TEST_F(ChannelTest, ContentKeyRequestsGoToTheDelegateOfEachLoadedAsset) {
    // Counts the calls of the maker. Each loaded asset gets a delegate of its own, so a refresh
    // raises the count to 2.
    int made = 0;
    load({}, {}, [&made] {
        ++made;
        return std::make_shared<KeyDelegate>();
    });
    EXPECT_EQ(made, 1);
    auto loader = item()->asset()->resourceLoader();
    // Compared as pointers: the loader must have the very delegate and queue that the channel
    // holds.
    EXPECT_EQ(loader->delegate(), channel->resourceLoaderDelegate());
    EXPECT_EQ(loader->delegateQueue(), channel->resourceLoaderDispatchQueue());
    EXPECT_EQ(channel->resourceLoaderDispatchQueue()->label(),
              "zelPlayer.assetResourceLoading.drm");
    asset->refresh();
    sim.runUntilIdle();
    EXPECT_EQ(made, 2);
}

TEST_F(ChannelTest, AdItemsFromTheMetadataObserverGoToTheDelegate) {
    load();
    channel->metaDataObserver()->deliverAdItems({ZelAdvertisementItem{}, ZelAdvertisementItem{}});
    EXPECT_EQ(delegate->only("adTags"), std::vector<std::string>{"adTags 2"});
}

TEST_F(ChannelTest, ResetEndsEveryActivityAndTheChannelGoesAway) {
    load();
    channel->player()->play();
    sim.advance(1.0);
    const auto observer = channel->metaDataObserver();
    std::weak_ptr<MediaPlayer> weakPlayer = channel->player();
    // Ends the activities but keeps the channel and its player object, which is why both can still
    // be questioned below.
    channel->reset();
    EXPECT_FALSE(item());
    EXPECT_FALSE(channel->hasPositionObserver());
    EXPECT_EQ(channel->player()->timeObserverCount(), 0u);
    EXPECT_FALSE(channel->isObserving());
    EXPECT_FALSE(channel->delegate());
    EXPECT_FALSE(observer->isObserving());
    // The metadata observer is stopped, not dropped, so the channel still returns the same object.
    EXPECT_EQ(channel->metaDataObserver(), observer);
    EXPECT_EQ(analyticsLog, (std::vector<std::string>{"first start", "second start", "first stop",
                                                      "second stop"}));

    // The fixture still holds this recorder, so a signal from the player or the route after the
    // reset would show up in it.
    delegate->signals.clear();
    channel->player()->setVolume(0.1f);
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::airPlay, "TV"}}});
    sim.advance(5.0);
    EXPECT_TRUE(delegate->signals.empty());

    // The test still holds the metadata observer here. The channel can only go away if that
    // observer does not keep it alive.
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weakChannel = channel;
    channel.reset();
    // Only the picture view and whoever kept the stream data still hold the player.
    picture->players.clear();
    delegate->initializedWith.reset();
    EXPECT_TRUE(weakChannel.expired());
    EXPECT_TRUE(weakPlayer.expired());
    EXPECT_TRUE(sim.log().contains("Release ZelMediaSessionControllerAVPlayer"));
}

TEST_F(ChannelTest, ADroppedChannelLeavesNoObserverOnAPlayerThatLivesOn) {
    load();
    auto keptPlayer = channel->player();
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weakChannel = channel;
    // The pointer is dropped without the shutdown call, so destroying the channel must itself take
    // the time observer off the player.
    channel.reset();
    EXPECT_TRUE(weakChannel.expired());
    EXPECT_EQ(keptPlayer->timeObserverCount(), 0u);
    // A tick left on the player would now reach a channel that no longer exists.
    keptPlayer->play();
    sim.advance(1.0);
}

// MARK: Commands

namespace {

/// Seeking signals only, in order.
std::vector<std::string> seekingSignals(const test::RecordingPlaybackSignalsDelegate& delegate) {
    std::vector<std::string> result;
    // Positions lose their numbers here, so a test can compare the order of events without knowing
    // the exact place.
    for (const auto& s : delegate.signals)
        if (s == "seekStart" || s == "seekEnd" || s.rfind("position", 0) == 0)
            result.push_back(s.rfind("position", 0) == 0 ? "position" : s);
    return result;
}

// Writes the start and end of a seek into the same list as the other signals, which makes their
// order relative to the positions visible.
class SeekRecordingDelegate : public test::RecordingPlaybackSignalsDelegate {
public:
    void seekingDidStart() override { signals.push_back("seekStart"); }
    void seekingDidEnd() override { signals.push_back("seekEnd"); }
};

class CommandTest : public ChannelTest {
protected:
    // Replaces the recorder before load() hands it to the channel.
    CommandTest() { delegate = std::make_shared<SeekRecordingDelegate>(); }
};

} // namespace

TEST_F(CommandTest, PlayPauseAndMuteActOnThePlayer) {
    load();
    channel->play();
    // Read without running the loop: the command reaches the player within the call.
    EXPECT_EQ(channel->player()->rate(), 1.0);
    channel->pause();
    EXPECT_EQ(channel->player()->rate(), 0.0);
    channel->mute();
    EXPECT_TRUE(channel->player()->isMuted());
    channel->unmute();
    EXPECT_FALSE(channel->player()->isMuted());
}

TEST_F(CommandTest, VolumeZeroMutesAndAPositiveVolumeUnmutes) {
    struct Case {
        const char* name;
        bool mutedBefore;
        float volume;
        bool mutedAfter;
    };
    load();
    // Exactly zero mutes and anything above it unmutes. A negative volume changes nothing about
    // the mute state, whichever way it was.
    for (const auto& c : std::vector<Case>{{"zero mutes", false, 0.0f, true},
                                           {"positive unmutes", true, 0.4f, false},
                                           {"positive leaves unmuted", false, 0.6f, false},
                                           {"negative leaves muted", true, -0.5f, true},
                                           {"negative leaves unmuted", false, -0.5f, false}}) {
        SCOPED_TRACE(c.name);
        // All cases share one channel, so the mute state is set by hand each time instead of being
        // inherited from the case before.
        channel->player()->setMuted(c.mutedBefore);
        channel->changeVolume(c.volume);
        // The volume reaches the player as given, the negative one included.
        EXPECT_EQ(channel->player()->volume(), c.volume);
        EXPECT_EQ(channel->player()->isMuted(), c.mutedAfter);
    }
}

TEST_F(CommandTest, AFractionNamesATimeOfTheDurationOrOfTheLiveWindow) {
    const double max = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool live;
        double fraction;
        std::optional<double> target;
    };
    // Half of 20 seconds is 10, and a quarter of the live window is 70 + 0.25 * 30 = 77.5. The
    // largest double times the length overflows, and the result is held at the nearer end of the
    // stream or window. A fraction that is not a number yields no target at all.
    for (const auto& c : std::vector<Case>{{"vod half", false, 0.5, 10.0},
                                           {"vod overflow is the end", false, max, 20.0},
                                           {"vod negative overflow is the start", false, -max, 0.0},
                                           {"vod NaN is nothing", false, nan, std::nullopt},
                                           {"live quarter", true, 0.25, 77.5},
                                           {"live edge", true, max, 100.0},
                                           {"live negative overflow", true, -max, 70.0}}) {
        SCOPED_TRACE(c.name);
        load(c.live ? liveWindowScript() : SimMediaScript{});
        EXPECT_EQ(channel->fractionSeekTarget(c.fraction), c.target);
        channel->reset();
        asset->release();
    }
    // Without an item the stream type is unknown: nothing.
    load({}, {}, {}, /*runLoop=*/false);
    EXPECT_EQ(channel->fractionSeekTarget(0.5), std::nullopt);
}

TEST_F(CommandTest, TheLiveEdgeSeekLandsAtTheEndOfTheWindow) {
    load(liveWindowScript());
    bool completed = false;
    // The largest double serves as the request for the live edge, whatever the window is at that
    // moment.
    channel->seek(std::numeric_limits<double>::max(), nullptr, [&] { completed = true; });
    sim.runUntilIdle();
    EXPECT_TRUE(completed);
    ASSERT_FALSE(player()->seekHistory().empty());
    EXPECT_DOUBLE_EQ(player()->seekHistory().back(), 100.0);
    // The edge is at 100 and the seek landed there, so no distance is left.
    EXPECT_NEAR(data().livestreamOffset(), 0.0f, 1e-3f);
}

TEST_F(CommandTest, AFractionSeekIsFramedBySeekingSignalsAndReportsThePausedPosition) {
    load();
    delegate->signals.clear();
    int completions = 0;
    channel->seek(0.5, nullptr, [&] { ++completions; });
    // The observer is taken off as soon as the seek begins, so no tick from the old place can come
    // between start and end.
    EXPECT_FALSE(channel->hasPositionObserver());
    sim.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seekingSignals(*delegate),
              (std::vector<std::string>{"seekStart", "seekEnd", "position"}));
    // Half of the 20 seconds. The stream is paused, so no tick would report this, and the seek has
    // to do it.
    EXPECT_FLOAT_EQ(data().positionSeconds(), 10.0f);
    EXPECT_FLOAT_EQ(data().positionPercent(), 0.5f);
    EXPECT_TRUE(channel->hasPositionObserver());
    // Exactly one, so the observer was put back once and the old one is not still attached.
    EXPECT_EQ(channel->player()->timeObserverCount(), 1u);

    // Within a second of the position nothing is sought and the completion is dropped.
    delegate->signals.clear();
    // 0.52 of 20 seconds is 10.4, only 0.4 away from the current 10.
    channel->seek(0.52, nullptr, [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(seekingSignals(*delegate).empty());

    // While playing, the completion reports no position of its own.
    channel->play();
    sim.runUntilIdle();
    delegate->signals.clear();
    // The target is 2 seconds, far enough from 10 to be sought. A missing completion is allowed.
    channel->seek(0.1, nullptr, nullptr);
    sim.runUntilIdle();
    EXPECT_EQ(seekingSignals(*delegate), (std::vector<std::string>{"seekStart", "seekEnd"}));
}

TEST_F(CommandTest, AScrubSendsOneStartAndOneEndAndResumesWhatPlayedBefore) {
    SimMediaScript script;
    script.duration = 60.0;
    load(script);
    channel->play();
    sim.advance(1.0);
    delegate->signals.clear();

    auto sequence = ZelSeekSequence::create();
    channel->seek(0.5, sequence, nullptr);
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::started);
    // The first seek of a scrub pauses the player at once. Whether it was playing must be
    // remembered, as the end of the scrub depends on it.
    EXPECT_EQ(channel->player()->rate(), 0.0);
    // The same scrub again, so no second start is sent. The target is 0.7 * 60 = 42 seconds.
    channel->seek(0.7, sequence, nullptr);
    // Close to the position: no seek, and a started scrub sends nothing more.
    channel->seek(0.7, sequence, nullptr);
    sim.runUntilIdle();
    // Playing before the scrub (the value is gated): the seeks report no position either.
    EXPECT_EQ(seekingSignals(*delegate), std::vector<std::string>{"seekStart"});
    EXPECT_TRUE(delegate->only("pause").empty());

    delegate->signals.clear();
    // Ending the scrub works within the call: the end signal and the resumed playback are checked
    // without running the loop.
    sequence->endSequence();
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::ended);
    EXPECT_EQ(seekingSignals(*delegate), std::vector<std::string>{"seekEnd"});
    EXPECT_EQ(channel->player()->rate(), 1.0);
    EXPECT_NEAR(channel->player()->currentTime(), 42.0, 0.01);

    // A new scrub within a second of the position still pauses and starts.
    delegate->signals.clear();
    // The target is the current position, so there is nothing to seek. The pause and the start
    // belong to the new scrub itself and do not depend on the distance.
    channel->seek(channel->streamData()->positionPercent(), ZelSeekSequence::create(), nullptr);
    EXPECT_EQ(seekingSignals(*delegate), std::vector<std::string>{"seekStart"});
    EXPECT_EQ(channel->player()->rate(), 0.0);
}

TEST_F(CommandTest, AScrubOfAPausedStreamStaysPaused) {
    load();
    auto sequence = ZelSeekSequence::create();
    channel->seek(0.5, sequence, nullptr);
    sim.runUntilIdle();
    sequence->endSequence();
    sim.runUntilIdle();
    // Ending a scrub restores the earlier state, so a stream that was paused before must not begin
    // to play.
    EXPECT_EQ(channel->player()->rate(), 0.0);
    EXPECT_FALSE(data().isVideoPlaying());
}

TEST_F(CommandTest, ASeekBySecondsClearsAnEndedScrubAndSendsItsOwnSignals) {
    load();
    auto sequence = ZelSeekSequence::create();
    channel->seek(0.5, sequence, nullptr);
    sim.runUntilIdle();
    sequence->endSequence();
    delegate->signals.clear();
    int completions = 0;

    // A stored (ended) scrub silences a fraction seek's own start and end...
    channel->seek(0.2, nullptr, nullptr);
    sim.runUntilIdle();
    // Given no scrub, this seek sends both its start and its end, although an ended scrub was
    // stored when it was called.
    EXPECT_EQ(seekingSignals(*delegate),
              (std::vector<std::string>{"seekStart", "seekEnd", "position"}));
    delegate->signals.clear();
    channel->seek(0.5, sequence, nullptr);
    sim.runUntilIdle();
    // The ended scrub is passed in again here. Neither start nor end is sent, just the position of
    // the paused stream.
    EXPECT_EQ(seekingSignals(*delegate), std::vector<std::string>{"position"});

    // ...a seek by seconds drops it, so its start and end are sent.
    delegate->signals.clear();
    channel->seekBy(-3.0, [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_FALSE(channel->seekSequence());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seekingSignals(*delegate),
              (std::vector<std::string>{"seekStart", "seekEnd", "position"}));
    // The seek before it landed at 0.5 * 20 = 10 seconds, and 3 are taken off.
    EXPECT_FLOAT_EQ(data().positionSeconds(), 7.0f);
    // No one-second threshold for a seek by seconds.
    channel->seekBy(0.2, [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_FLOAT_EQ(data().positionSeconds(), 7.2f);
}

TEST_F(CommandTest, ADateSeekAlwaysStartsButEndsOnlyWithoutAStoredScrub) {
    SimMediaScript script;
    script.duration = 60.0;
    // Any fixed date would do. It marks second 0 of the stream, so a date 30 seconds later means
    // the position 30.
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    script.programDateTimeStart = start;
    load(script);
    delegate->signals.clear();
    int completions = 0;
    channel->seekToDate(start + std::chrono::seconds(30), [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seekingSignals(*delegate),
              (std::vector<std::string>{"seekStart", "seekEnd", "position"}));
    EXPECT_FLOAT_EQ(data().positionSeconds(), 30.0f);

    auto sequence = ZelSeekSequence::create();
    // This scrub is started and never ended, so it is still stored when the date seek comes.
    channel->seek(0.1, sequence, nullptr);
    sim.runUntilIdle();
    delegate->signals.clear();
    channel->seekToDate(start + std::chrono::seconds(40), [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_EQ(completions, 2);
    // The start is sent regardless of the stored scrub, while the end is held back because of it.
    EXPECT_EQ(seekingSignals(*delegate), (std::vector<std::string>{"seekStart", "position"}));
}

TEST_F(CommandTest, ASeekThatLandsAfterResetLeavesNoObserverBehind) {
    SimMediaScript script;
    // Keeps the seek under way long enough for the reset to come first.
    script.seekDelay = 1.0;
    load(script);
    bool completed = false;
    channel->seek(0.5, nullptr, [&] { completed = true; });
    channel->reset();
    sim.advance(2.0);
    EXPECT_FALSE(completed);
    // A seek that lands normally puts the position observer back. After a reset this must not
    // happen, or the player would go on reporting to a channel that was shut down.
    EXPECT_FALSE(channel->hasPositionObserver());
    EXPECT_EQ(channel->player()->timeObserverCount(), 0u);
}

TEST_F(CommandTest, SelectingATrackSwitchesTheOptionAndRepublishesTheTracks) {
    SimMediaScript script;
    script.audioOptions = {{"a1", "English", "Englisch", "en"},
                           {"a2", "German", "Deutsch", "de"},
                           {"a3", "German", "Deutsch 2", "de"}};
    load(script);
    delegate->signals.clear();
    ZelMediaAudioTrack german;
    // A track is named by the option's English name, not by its own identifier such as "a2". That
    // is how two options can match one track.
    german.identifier = "German";
    channel->selectAudioTrack(german);
    // Two options share the English name: the first is chosen, both read as selected.
    EXPECT_EQ(item()
                  ->selectedMediaOption(
                      *item()->asset()->mediaSelectionGroup(MediaCharacteristic::audible))
                  ->identifier,
              "a2");
    EXPECT_EQ(delegate->only("tracks"),
              std::vector<std::string>{
                  "tracks English/en/Englisch German/de/Deutsch* German/de/Deutsch 2*"});
    ASSERT_TRUE(data().audioTracks());
    EXPECT_TRUE(data().audioTracks()->at(1).isSelected);

    ZelMediaAudioTrack unknown;
    unknown.identifier = "Klingon";
    // No option has this name. The tracks are published again all the same, and none of them reads
    // as selected.
    channel->selectAudioTrack(unknown);
    EXPECT_EQ(delegate->only("tracks").back(),
              "tracks English/en/Englisch German/de/Deutsch German/de/Deutsch 2");
}

TEST_F(CommandTest, SelectingATrackWithoutItemOrAlternativesDoesNothing) {
    load();
    delegate->signals.clear();
    ZelMediaAudioTrack track;
    track.identifier = "English";
    // The item exists here but offers no alternative audio. The same call after the reset meets no
    // item at all, and both must pass without a signal.
    channel->selectAudioTrack(track);
    channel->reset();
    channel->selectAudioTrack(track);
    EXPECT_TRUE(delegate->only("tracks").empty());
}

TEST_F(CommandTest, ActivationContinuesFromTheSnapshot) {
    SimMediaScript script;
    script.duration = 60.0;
    script.audioOptions = {{"a1", "English", "Englisch", "en"}, {"a2", "German", "Deutsch", "de"}};
    load(script);
    channel->deactivate();
    EXPECT_FALSE(channel->isActive());

    auto snapshot = ZelMediaSessionStaticStreamData::captureFrom(data());
    // Half of 60 seconds, so activation has to seek to 30. The snapshot is changed in position,
    // playback and track to differ from the channel.
    snapshot->setPositionPercent(0.5f);
    snapshot->setIsVideoPlaying(true);
    // A copy of the list, so marking another track does not touch the channel's own data.
    auto tracks = *data().audioTracks();
    tracks[0].isSelected = false;
    tracks[1].isSelected = true;
    snapshot->setAudioTracks(tracks);
    channel->activate(snapshot);
    EXPECT_TRUE(channel->isActive());
    EXPECT_EQ(channel->player()->rate(), 1.0);
    sim.runUntilIdle();
    EXPECT_NEAR(player()->seekHistory().back(), 30.0, 1e-9);
    EXPECT_TRUE(data().audioTracks()->at(1).isSelected);

    // A paused snapshot within a second of the position: no seek, paused.
    const auto seeks = player()->seekHistory().size();
    // Taken from the channel as it stands, so the position already fits and playback is the only
    // thing that differs.
    auto paused = ZelMediaSessionStaticStreamData::captureFrom(data());
    paused->setIsVideoPlaying(false);
    channel->activate(paused);
    sim.runUntilIdle();
    // The count is unchanged because the distance lies below the one-second threshold, as with a
    // fraction seek.
    EXPECT_EQ(player()->seekHistory().size(), seeks);
    EXPECT_EQ(channel->player()->rate(), 0.0);
}
