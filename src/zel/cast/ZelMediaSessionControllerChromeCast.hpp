#pragma once

#include "zel/cast/ZelChromeCastMessageChannel.hpp"
#include "zel/config/MetaData.hpp"
#include "zel/platform/cast/CastRequest.hpp"
#include "zel/platform/cast/MediaMetadata.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zel::platform::cast {
class SessionManager;
}

namespace zel {

class ZelChromeCastConfig;
class ZelChromecastStreamPositionInformation;
class ZelPlaybackOptions;
class ZelSeekSequence;
class ZelURLAsset;
class ZelError;

/// The playback channel that plays the session's stream on a cast receiver: commands go to the
/// remote media client of the current cast session, and the receiver's media status and
/// stream-position messages come back as stream data and signals. Made by the media session
/// for its video (it loads the stream at its first play), or without a video by the cast
/// button and widgets (it only forwards commands and reports what the receiver plays).
/// Everything runs on the main loop.
class ZelMediaSessionControllerChromeCast
    : public ZelChromeCastPlaybackChannel,
      public ZelChromeCastConnectionDelegate,
      public ZelChromecastMessageChannelObserver,
      public platform::cast::RemoteMediaClientListener,
      public platform::cast::CastRequestDelegate,
      public std::enable_shared_from_this<ZelMediaSessionControllerChromeCast> {
public:
    /// Seconds after a seek request at which it counts as ended, whatever the receiver does.
    static constexpr double seekEndDelay = 1.0;
    /// A seek to a fraction closer than this to the position is not sent.
    static constexpr double minimumSeekDistance = 1.0;

    /// Mirrors what the receiver reports; the stream type comes from the remote media client
    /// while a session has one, else from the local channel at the handover.
    class ChromeCastStreamDataProvider final : public ZelMediaPlaybackStreamData {
    public:
        std::optional<ZelMediaSessionStreamType> mergedStreamType;
        bool muted = false;
        bool loading = false;
        bool videoPlaying = false;
        bool videoAtEnd = false;
        float volumeValue = 0;
        float bufferValue = 0;
        float percent = 0;
        float seconds = 0;
        float offset = 0;
        LivestreamSeekableRange range;
        float durationValue = 1.0f;
        double bitrateValue = 0;
        std::optional<std::string> session;
        std::optional<std::vector<ZelMediaAudioTrack>> tracks;

        ZelMediaSessionStreamType streamType() const override;
        ZelMediaSessionOutputChannel outputChannel() const override {
            return ZelMediaSessionOutputChannel::chromeCast;
        }
        bool isMuted() const override { return muted; }
        bool isLoading() const override { return loading; }
        bool isVideoPlaying() const override { return videoPlaying; }
        bool isVideoAtEnd() const override { return videoAtEnd; }
        float volume() const override { return volumeValue; }
        float buffer() const override { return bufferValue; }
        float positionPercent() const override { return percent; }
        float positionSeconds() const override { return seconds; }
        float livestreamOffset() const override { return offset; }
        LivestreamSeekableRange livestreamSeekableRange() const override { return range; }
        float duration() const override { return durationValue; }
        double bitrate() const override { return bitrateValue; }
        std::optional<std::vector<ZelMediaAudioTrack>> audioTracks() const override {
            return tracks;
        }
        void setAudioTracks(std::optional<std::vector<ZelMediaAudioTrack>> value) override {
            tracks = std::move(value);
        }
        std::optional<std::string> sessionData() const override { return session; }
        void setSessionData(std::optional<std::string> data) override { session = std::move(data); }

        /// Takes over every value of the channel that played before, except the output
        /// channel; its stream type becomes `mergedStreamType`.
        void merge(const ZelMediaPlaybackStreamData& other);
    };

    /// A channel without a video: it never loads, and follows whatever the receiver plays
    /// from the start (its position and duration from both the stream-position messages and
    /// the media status).
    static std::shared_ptr<ZelMediaSessionControllerChromeCast> create();
    /// The media session's channel for one video.
    static std::shared_ptr<ZelMediaSessionControllerChromeCast>
    create(std::shared_ptr<ZelChromeCastConfig> config, std::shared_ptr<ZelURLAsset> asset,
           std::optional<std::int64_t> videoId, const ZelPlayerConfigMetaData& metaData);
    ~ZelMediaSessionControllerChromeCast() override;

    // The channel.
    bool isActive() const override { return isActive_; }
    std::shared_ptr<ZelErrorListener> errorListener() const override;
    /// Merges the frozen values of the previous channel, then signals buffer 0 and the cast
    /// output channel. Loads nothing: the session answers with `play()`.
    void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override;
    /// Stops the error listener; the channel keeps following the receiver.
    void deactivate() override;
    /// Stops following the receiver and ends a running load.
    void reset() override;
    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const override { return provider_; }
    std::shared_ptr<ZelMediaPlaybackSignalsDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& delegate) override {
        delegate_ = delegate;
    }
    void setPlaybackOptions(std::shared_ptr<ZelPlaybackOptions> options) override {
        playbackOptions_ = std::move(options);
    }

    // Commands.
    /// Loads the stream first when the receiver does not play this video.
    void play() override;
    void pause() override;
    void seek(double fraction, std::shared_ptr<ZelSeekSequence> sequence,
              Completion completion) override;
    /// Kept within the seekable window.
    void seekBy(double seconds, Completion completion) override;
    void seekToDate(std::chrono::system_clock::time_point date, Completion completion) override;
    void mute() override;
    void unmute() override;
    void changeVolume(float volume) override;
    void selectAudioTrack(const ZelMediaAudioTrack& track) override;

    /// The position as a fraction of the stream: of the duration on demand, of the seekable
    /// window live (1 while the window is empty), 0 for an unknown type or no number.
    float calculatePositionInPercent(float position) const;

    /// Whether a load is under way (waiting for its stream URL or for the receiver's answer).
    bool isLoading() const { return urlWait_ != nullptr || pendingLoad_ != nullptr; }

    // The cast side.
    void castSessionDidStart(ZelChromeCastConnection&,
                             const std::shared_ptr<platform::cast::CastSession>&) override;
    void castSessionWillEnd(ZelChromeCastConnection&,
                            const std::shared_ptr<platform::cast::CastSession>&) override;
    void castSessionDidEnd(ZelChromeCastConnection&,
                           const std::shared_ptr<platform::cast::CastSession>&) override;
    void messageChannelReceivedMessage(ZelChromeCastMessageChannel& channel,
                                       const std::vector<std::uint8_t>& data) override;
    void remoteMediaClientDidUpdateMediaStatus(
        platform::cast::RemoteMediaClient&,
        const std::optional<platform::cast::MediaStatus>& status) override;
    void requestDidComplete(platform::cast::CastRequest& request) override;
    void requestDidFail(platform::cast::CastRequest& request,
                        const platform::cast::CastError& error) override;
    void requestDidAbort(platform::cast::CastRequest& request) override;

private:
    ZelMediaSessionControllerChromeCast(std::shared_ptr<ZelChromeCastConfig> config);
    void setUp();

    /// Null before casting has started.
    static platform::cast::SessionManager* currentSessionManager();
    /// The remote media client of the current cast session, if any.
    static std::shared_ptr<platform::cast::RemoteMediaClient> currentClient();
    void addRemoteMediaClientListener();
    void removeRemoteMediaClientListener();

    // Loading.
    void castStream();
    /// Hands over the stream URL at once when the asset holds a valid one (`waited` false),
    /// else when the asset next has one.
    void loadStreamUrl(std::function<void(const platform::Url&, bool waited)> onUrl);
    void streamUrlArrived(const platform::Url& url, bool waited);
    void stopUrlWait();
    platform::cast::MediaInformation buildMediaInformation(const platform::Url& streamUrl);
    platform::cast::MediaLoadOptions createOptions() const;
    std::string createCustomData() const;
    bool receiverPlaysThisVideo() const;

    // Seeking.
    bool isScrubbing() const;
    void performSeekRequest(platform::cast::MediaSeekOptions options, Completion completion);
    void endScrub();
    static void completeSoon(Completion completion);

    // Receiver status.
    void updateLoadingStatus(bool loading);
    void updateVolume(float volume);
    void updateIsMuted(bool muted);
    void updateIsVideoPlaying(const std::optional<platform::cast::MediaStatus>& status);
    void updateHasVideoEnded(const platform::cast::MediaStatus& status);
    void updateStreamPosition(const ZelChromecastStreamPositionInformation& information);
    /// The position and duration of a media status of the media this channel follows (any,
    /// without a video); on demand only, a live window comes with the position messages.
    void updateStreamPosition(const platform::cast::MediaStatus& status);
    void updateDuration(float duration);
    void updatePosition(float position);

    bool isActive_ = false;
    const std::shared_ptr<ChromeCastStreamDataProvider> provider_ =
        std::make_shared<ChromeCastStreamDataProvider>();
    std::shared_ptr<ZelErrorListener> errorListener_;
    std::weak_ptr<ZelMediaPlaybackSignalsDelegate> delegate_;
    std::shared_ptr<ZelPlaybackOptions> playbackOptions_;
    const std::shared_ptr<ZelChromeCastConfig> config_;
    std::shared_ptr<ZelURLAsset> asset_;
    std::optional<std::int64_t> videoId_;
    /// Made for a video of the media session (it loads), not for the cast widgets.
    bool forVideo_ = false;
    /// The position messages' registration of a channel without a video.
    std::optional<ObserverToken> positionToken_;
    std::optional<platform::cast::MediaMetadata> metaData_;
    std::shared_ptr<ZelChromeCastMessageChannel> messageChannel_;
    std::shared_ptr<ZelChromeCastConnection> chromeCastConnection_;
    std::shared_ptr<ZelSeekSequence> seekSequence_;
    /// No load starts after `reset()`.
    bool isReset_ = false;
    /// The state subscription of a load waiting for its stream URL.
    platform::rx::DisposablePtr urlWait_;
    /// The load request the receiver has not answered yet.
    std::shared_ptr<platform::cast::CastRequest> pendingLoad_;
    bool isSeeking_ = false;
    /// Seeking was signalled to the delegate and its end is still owed.
    bool seekingSignalled_ = false;
    /// Numbers seek requests: only the newest one ends the seeking.
    std::uint64_t seekRequestNumber_ = 0;
    std::shared_ptr<platform::cast::CastChannel> audioTrackChannel_;
};

} // namespace zel
