/*
 * Checks the value types that describe a media session: the snapshot of live stream data, the
 * session and asset states with their payloads, the signals interface and the seek sequence. Two
 * doubles support this, a live source that counts its reads and a delegate that counts the
 * required signals. The tests run synchronously on plain objects, without a player or loop, so a
 * failure points to the type itself.
 */
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/session/ZelMediaSessionState.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/ZelSeekSequence.hpp"
#include "zel/session/ZelURLAssetState.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zel;

namespace {

/// A live source that counts its reads and changes its position between them, as a channel's
/// live data may.
class CountingLiveSource : public ZelMediaPlaybackStreamData {
public:
    // Mutable because the getters are const but still have to count. The setters leave it alone,
    // so it reflects reads only.
    mutable int reads = 0;
    std::optional<std::vector<ZelMediaAudioTrack>> tracks;
    std::optional<std::string> token;

    // The comma operator raises the counter first and then returns the value; the getters below
    // follow the same pattern.
    ZelMediaSessionStreamType streamType() const override {
        return ++reads, ZelMediaSessionStreamType::livestream;
    }
    ZelMediaSessionOutputChannel outputChannel() const override {
        return ++reads, ZelMediaSessionOutputChannel::airPlay;
    }
    bool isMuted() const override { return ++reads, true; }
    bool isLoading() const override { return ++reads, false; }
    bool isVideoPlaying() const override { return ++reads, true; }
    bool isVideoAtEnd() const override { return ++reads, false; }
    float volume() const override { return ++reads, 0.25f; }
    float buffer() const override { return ++reads, 0.5f; }
    float positionPercent() const override { return ++reads, 0.75f; }
    // The value depends on how many reads came before it, which exposes both the reading order and
    // a second read: as the tenth getter read it gives 100 + 10 = 110.
    float positionSeconds() const override { return static_cast<float>(100 + ++reads); }
    float livestreamOffset() const override { return ++reads, 12.0f; }
    LivestreamSeekableRange livestreamSeekableRange() const override {
        // An infinite length checks that the snapshot copies non-finite values as they are, as
        // does the NaN duration below.
        return ++reads, LivestreamSeekableRange{70.0f, std::numeric_limits<float>::infinity()};
    }
    float duration() const override { return ++reads, std::numeric_limits<float>::quiet_NaN(); }
    double bitrate() const override { return ++reads, 1.5e6; }
    std::optional<std::vector<ZelMediaAudioTrack>> audioTracks() const override {
        return ++reads, tracks;
    }
    void setAudioTracks(std::optional<std::vector<ZelMediaAudioTrack>> t) override { tracks = t; }
    std::optional<std::string> sessionData() const override { return ++reads, token; }
    void setSessionData(std::optional<std::string> d) override { token = d; }
};

/// Implements only the eleven required signals.
class RequiredSignalsOnly : public ZelMediaPlaybackSignalsDelegate {
public:
    // Shared by the required signals, so it also rises if an optional signal's default were to
    // forward to one of them.
    int calls = 0;
    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>&) override { ++calls; }
    void positionDidChangeTo(float, float) override { ++calls; }
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange&) override { ++calls; }
    void bufferDidChangeTo(float) override { ++calls; }
    void volumeDidChangeTo(float) override { ++calls; }
    void mutedDidChangeTo(bool, float) override { ++calls; }
    void loadingDidChangeTo(bool) override { ++calls; }
    void didReceivePlaySignal() override { ++calls; }
    void didReceivePauseSignal() override { ++calls; }
    void didReceiveItemReachedEndSignal() override { ++calls; }
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel) override { ++calls; }
};

} // namespace

// The capture must ask the source once per getter, 16 in all. A second read of any value would
// raise the count, and a changed order would shift the position away from 110.
TEST(ZelMediaSessionStaticStreamData, CapturesEveryValueOnceAndUnchanged) {
    CountingLiveSource source;
    source.tracks = std::vector<ZelMediaAudioTrack>{{"English", "en", true, "Englisch"}};
    source.token = "T";
    const auto snapshot = ZelMediaSessionStaticStreamData::captureFrom(source);

    EXPECT_EQ(source.reads, 16);
    EXPECT_EQ(snapshot->streamType(), ZelMediaSessionStreamType::livestream);
    EXPECT_EQ(snapshot->outputChannel(), ZelMediaSessionOutputChannel::airPlay);
    EXPECT_TRUE(snapshot->isMuted());
    EXPECT_FALSE(snapshot->isLoading());
    EXPECT_TRUE(snapshot->isVideoPlaying());
    EXPECT_FALSE(snapshot->isVideoAtEnd());
    EXPECT_FLOAT_EQ(snapshot->volume(), 0.25f);
    EXPECT_FLOAT_EQ(snapshot->buffer(), 0.5f);
    EXPECT_FLOAT_EQ(snapshot->positionPercent(), 0.75f);
    // Tenth read: the values are read in declaration order.
    EXPECT_FLOAT_EQ(snapshot->positionSeconds(), 110.0f);
    EXPECT_FLOAT_EQ(snapshot->livestreamOffset(), 12.0f);
    EXPECT_FLOAT_EQ(snapshot->livestreamSeekableRange().start, 70.0f);
    EXPECT_TRUE(std::isinf(snapshot->livestreamSeekableRange().duration));
    // NaN is unequal even to itself, so an equality check would fail here although the value was
    // copied correctly.
    EXPECT_TRUE(std::isnan(snapshot->duration()));
    EXPECT_DOUBLE_EQ(snapshot->bitrate(), 1.5e6);
    EXPECT_EQ(snapshot->sessionData(), "T");
    ASSERT_TRUE(snapshot->audioTracks());
    EXPECT_EQ(snapshot->audioTracks()->at(0).identifier, "English");

    // A snapshot never follows its source.
    EXPECT_FLOAT_EQ(snapshot->positionSeconds(), 110.0f);
}

// Tracks and session data missing in the source stay missing in the snapshot. Both pointers refer
// to one object, so what is written through one holder is visible through the other.
TEST(ZelMediaSessionStaticStreamData, NoTracksStaysNoneAndWritesAreShared) {
    CountingLiveSource source;
    const auto snapshot = ZelMediaSessionStaticStreamData::captureFrom(source);
    EXPECT_FALSE(snapshot->audioTracks().has_value());
    EXPECT_FALSE(snapshot->sessionData().has_value());

    std::shared_ptr<ZelMediaPlaybackStreamData> heldBySession = snapshot;
    std::shared_ptr<ZelMediaPlaybackStreamData> heldByChannel = snapshot;
    heldByChannel->setSessionData("external-token");
    // An empty list is a different state from no list: after this write the tracks are present and
    // have no entries.
    heldByChannel->setAudioTracks(std::vector<ZelMediaAudioTrack>{});
    EXPECT_EQ(heldBySession->sessionData(), "external-token");
    ASSERT_TRUE(heldBySession->audioTracks());
    EXPECT_TRUE(heldBySession->audioTracks()->empty());
}

// The suspended state appears twice, without and with an error, because its payload is optional.
// The case name must be the same for both.
TEST(ZelMediaSessionState, IsTestedByCaseWithItsPayload) {
    const auto failure = error(ZelErrorType::mediaSessionUnknown);
    struct Case {
        ZelMediaSessionState state;
        const char* name;
    };
    const std::vector<Case> cases{
        {ZelMediaSessionState::active(ZelMediaSessionPlayingState::paused), "active"},
        {ZelMediaSessionState::suspended(std::nullopt, true), "suspended"},
        {ZelMediaSessionState::suspended(failure, false), "suspended"},
        {ZelMediaSessionState::error(failure), "error"},
        {ZelMediaSessionState::readyToInitialize(), "readyToInitialize"},
        {ZelMediaSessionState::initializing(), "initializing"},
        {ZelMediaSessionState::completed(), "completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(toString(c.state), c.name);
        // The booleans add up as integers, so a sum of 1 proves that a state answers to exactly
        // one case: 0 would mean an unrecognised state and 2 an overlap.
        const int matching = c.state.isActive() + c.state.isSuspended() + c.state.isError() +
                             c.state.isReadyToInitialize() + c.state.isInitializing() +
                             c.state.isCompleted();
        EXPECT_EQ(matching, 1);
    }
    EXPECT_EQ(cases[0].state.asActive()->state, ZelMediaSessionPlayingState::paused);
    // The accessors return a pointer to the payload, or null when the state is another case, so
    // callers have to test it before use.
    EXPECT_EQ(cases[0].state.asSuspended(), nullptr);
    EXPECT_TRUE(cases[1].state.asSuspended()->playOnResume);
    EXPECT_FALSE(cases[1].state.asSuspended()->error);
    // 1050 is the code of the error passed in above; it has to survive in the suspended and in the
    // error state alike.
    EXPECT_EQ(cases[2].state.asSuspended()->error->code(), 1050);
    EXPECT_EQ(cases[3].state.asError()->error.code(), 1050);
}

// The error case carries its error as a payload, here with code 220, and asking a valid state for
// that payload gives null.
TEST(ZelURLAssetState, IsTestedByCase) {
    EXPECT_TRUE(ZelURLAssetState::valid().isValid());
    EXPECT_TRUE(ZelURLAssetState::invalid().isInvalid());
    EXPECT_TRUE(ZelURLAssetState::refreshing().isRefreshing());
    const auto failed = ZelURLAssetState::error(error(ZelErrorType::streamAccessConfigInputError));
    EXPECT_TRUE(failed.isError());
    EXPECT_FALSE(failed.isValid());
    EXPECT_EQ(failed.asError()->error.code(), 220);
    EXPECT_EQ(ZelURLAssetState::valid().asError(), nullptr);
}

// The calls go through the interface to signals the delegate does not override, so the default
// bodies run. A delegate may therefore leave them out, and the count of 0 shows that they reach no
// required signal either.
TEST(ZelMediaPlaybackSignalsDelegate, TheFourOptionalSignalsDefaultToNothing) {
    RequiredSignalsOnly delegate;
    ZelMediaPlaybackSignalsDelegate& signals = delegate;
    signals.seekingDidStart();
    signals.seekingDidEnd();
    signals.availableAudioTracks({ZelMediaAudioTrack{}});
    signals.adTagTrigger({ZelAdvertisementItem{}});
    EXPECT_EQ(delegate.calls, 0);
}

// The state advances from initialized to started to ended, and a new sequence has no completion
// set.
TEST(ZelSeekSequence, RunsFromInitializedThroughStartedToEnded) {
    auto sequence = ZelSeekSequence::create();
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::initialized);
    EXPECT_FALSE(sequence->completion());
    sequence->startSequence();
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::started);

    std::vector<ZelSeekSequenceState> seenByCompletion;
    // Records the state from inside the completion, which makes the order visible: code called
    // there still sees the sequence as started, and only after endSequence returns does the test
    // find it ended.
    sequence->setCompletion([&] { seenByCompletion.push_back(sequence->state()); });
    sequence->endSequence();
    // The completion runs before the sequence counts as ended.
    EXPECT_EQ(seenByCompletion, std::vector{ZelSeekSequenceState::started});
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::ended);

    // Ending works without a start and without a completion, and goes straight from initialized to
    // ended.
    auto untouched = ZelSeekSequence::create();
    untouched->endSequence();
    EXPECT_EQ(untouched->state(), ZelSeekSequenceState::ended);
}
