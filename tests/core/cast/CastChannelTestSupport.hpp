/*
 * Gives cast channel tests a fixture that joins a channel, a URL asset and a simulated receiver,
 * each driven by hand. A test calls makeChannel() first, then activate() for the sender's side,
 * while receiverPlaysVideo() and position() feed in the receiver's side. provideUrl() can answer
 * the asset's URL request at a moment the test chooses. What the channel signals ends up in the
 * shared delegate's list.
 */
#pragma once

#include "CastTestSupport.hpp"

#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/component/RecordingPlaybackSignalsDelegate.hpp"
#include "zel/testing/component/ScriptedStreamUrlProvider.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"

#include <memory>
#include <string>

namespace zel::test {

/// Records the seeking signals as well.
class SeekRecordingDelegate : public RecordingPlaybackSignalsDelegate {
public:
    // Goes into the same list as the inherited signals, so a test can check the order between
    // them.
    void seekingDidStart() override { signals.push_back("seekingDidStart"); }
    void seekingDidEnd() override { signals.push_back("seekingDidEnd"); }
};

/// A cast channel of the media session's kind for video 42, its URL asset answered by hand,
/// and a receiver "tv" that casting has found.
class CastChannelTest : public CastTest {
protected:
    static constexpr const char* kUrl = "https://media.example/live/index.m3u8";

    CastChannelTest() {
        // The key must equal the providerClass set below. The lambda hands out the fixture's own
        // provider, which is how a test can answer the asset's requests.
        factory.map["Scripted"] = [this] { return provider; };
        // Input already in the config is kept and just its provider class is replaced; a default
        // input stands in when there is none.
        auto input = config->streamUrlProviderInput().value_or(ZelStreamUrlProviderInput{});
        input.providerClass = "Scripted";
        config->setStreamUrlProviderInput(input);
        asset = ZelURLAsset::create(config, factory);
    }
    ~CastChannelTest() override {
        // A test that never called makeChannel() has no channel. Otherwise the channel is reset
        // before the asset it was created with is released.
        if (channel)
            channel->reset();
        asset->release();
    }

    /// The asset holds a valid URL.
    void provideUrl() {
        asset->refresh();
        // Answers the newest request: with three recorded, index 2. The refresh() above must have
        // recorded at least one, because the index is the size minus one.
        provider->answer(provider->requests.size() - 1, kUrl);
        sim.runUntilIdle();
        // A failure here leaves just this helper; the calling test carries on.
        ASSERT_TRUE(asset->state()->value().isValid());
    }
    std::shared_ptr<ZelMediaSessionControllerChromeCast> makeChannel() {
        ZelPlayerConfigMetaData metaData;
        metaData.title = "Final";
        channel = ZelMediaSessionControllerChromeCast::create(castConfig, asset, 42, metaData);
        channel->setDelegate(delegate);
        return channel;
    }
    /// Activates with the local channel's frozen values.
    void activate(ZelMediaSessionStreamType type, float position = 0, float duration = 600) {
        // Starts from neutral data and overrides four fields. With the defaults, the channel takes
        // over a playing video at 0 of 600 seconds.
        auto data = ZelMediaSessionStaticStreamData::neutral();
        data->setStreamType(type);
        data->setPositionSeconds(position);
        data->setDuration(duration);
        data->setIsVideoPlaying(true);
        channel->setPlaybackOptions(options);
        channel->activate(data);
    }
    /// The receiver reports that it plays video 42 (on demand unless `live`).
    void receiverPlaysVideo(bool live = false, double duration = 600) {
        // The qualifier is needed because the local variable `status` already hides the inherited
        // function in its own initializer.
        platform::cast::MediaStatus status = CastTest::status(1);
        platform::cast::MediaInformation information;
        information.streamType = live ? platform::cast::MediaStreamType::live
                                      : platform::cast::MediaStreamType::buffered;
        // A live stream reports -1 whatever duration was passed.
        information.streamDuration = live ? -1 : duration;
        platform::cast::MediaMetadata metadata;
        // Must match the id makeChannel() passes, so that the receiver appears to play this
        // channel's video.
        metadata.setInteger("id", 42);
        information.metadata = metadata;
        status.mediaInformation = information;
        tv->sendStatus(status);
        sim.runUntilIdle();
    }
    /// A stream-position message of the receiver.
    void position(const std::string& json) {
        // The text is sent as given, so a test can also pass incomplete or malformed JSON.
        tv->sendMessage("urn:x-cast:zelpy.streamPositionData", json);
        sim.runUntilIdle();
    }

    ZelStreamUrlProviderFactory factory;
    std::shared_ptr<ScriptedStreamUrlProvider> provider =
        std::make_shared<ScriptedStreamUrlProvider>();
    std::shared_ptr<ZelPlayerConfig> config =
        ZelPlayerConfig::create("https://origin.example/stream.m3u8");
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<ZelChromeCastConfig> castConfig = std::make_shared<ZelChromeCastConfig>();
    std::shared_ptr<ZelPlaybackOptions> options = std::make_shared<ZelPlaybackOptions>();
    std::shared_ptr<SeekRecordingDelegate> delegate = std::make_shared<SeekRecordingDelegate>();
    // Empty until makeChannel() runs, so activate() must not be called before it.
    std::shared_ptr<ZelMediaSessionControllerChromeCast> channel;
};

} // namespace zel::test
