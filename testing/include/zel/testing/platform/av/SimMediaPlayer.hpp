#pragma once

#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/MediaSelection.hpp"
#include "zel/platform/av/MetadataItem.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::av {

/// What a simulated stream does. Positions are media seconds; delays are loop seconds.
struct SimMediaScript {
    /// VOD duration; NaN makes a live stream with a sliding window.
    double duration = 20.0;
    /// Live only: the seekable window's length, how often it moves, and its end when the
    /// item became current (it then grows with the loop clock).
    double liveWindow = 30.0;
    double liveSegmentDuration = 2.0;
    double liveEdgeAtStart = 100.0;

    /// Loading the asset's keys takes this long; an error makes "playable" fail.
    double assetLoadDelay = 0.0;
    std::optional<MediaError> assetLoadError;
    /// The item becomes ready (or fails with `itemLoadError`) this long after it became current.
    double itemReadyDelay = 0.0;
    std::optional<MediaError> itemLoadError;
    /// Content-key URIs the stream names ("skd://<content id>"): when the item's ready delay has
    /// passed, each is asked of the asset's resource loader, all at once; the item becomes
    /// ready once every one has been answered with data, and fails with
    /// `contentIsNotAuthorized` as soon as one fails. The key request data of a request is the
    /// certificate, a '|' and the content id.
    std::vector<std::string> contentKeyUrls;
    /// The item fails with `playbackError` once playback reaches `playbackErrorAt`.
    std::optional<MediaError> playbackError;
    double playbackErrorAt = 0.0;

    /// Playback reaching `at` waits `duration` loop seconds for data.
    struct Stall {
        double at;
        double duration;
    };
    std::vector<Stall> stalls;

    /// Metadata items published when playback reaches their `time`.
    std::vector<MetadataItem> metadata;

    std::vector<MediaSelectionOption> audioOptions;
    /// Index into `audioOptions` selected at start; none when the list is empty.
    std::size_t selectedAudioOption = 0;

    /// Seconds loaded ahead of the position (bounded by the end).
    double loadedAhead = 10.0;
    /// The access-log figure once the item is ready; NaN for none.
    double observedBitrate = 2'000'000.0;
    double indicatedBitrate = 1'500'000.0;

    /// A seek lands this long after it was asked.
    double seekDelay = 0.0;
    /// Wall-clock date of media time 0, for date seeks.
    std::optional<std::chrono::system_clock::time_point> programDateTimeStart;
};

class AssetResourceLoadingRequest;
class SimMediaPlayer;

/// The simulated backend: tests script assets by URL; URLs without a script play the default
/// script. Players it makes follow the main loop's clock.
class SimMediaBackend : public MediaBackend, public std::enable_shared_from_this<SimMediaBackend> {
public:
    static std::shared_ptr<SimMediaBackend> create();

    void script(const std::string& url, SimMediaScript script);
    SimMediaScript scriptFor(const std::string& url) const;

    std::shared_ptr<MediaPlayer> makePlayer() override;
    std::shared_ptr<UrlAsset> makeUrlAsset(const std::string& url) override;
    /// Players made so far and still alive, oldest first.
    std::vector<std::shared_ptr<SimMediaPlayer>> players() const;

private:
    SimMediaBackend() = default;
    std::map<std::string, SimMediaScript> scripts_;
    std::vector<std::weak_ptr<SimMediaPlayer>> players_;
};

/// A player whose position follows the loop clock while it plays, as its item's script says.
/// Besides the script, tests can act on it directly.
class SimMediaPlayer final : public MediaPlayer {
public:
    static std::shared_ptr<SimMediaPlayer> create(std::shared_ptr<SimMediaBackend> backend);
    ~SimMediaPlayer() override;

    double currentTime() const override;
    std::optional<VideoFrame> currentVideoFrame() const override;

    // Direct control.
    /// Waits for data for `seconds` of loop time, from now.
    void stall(double seconds);
    /// Fails the current item.
    void failItem(MediaError error);
    void publishMetadata(std::vector<MetadataItem> items);
    void setObservedBitrate(double bitsPerSecond);
    /// Asks the current item's resource loader for `url`, as a stream does when it meets a key
    /// or renews one; the answer only goes into `contentKeyRequests()`.
    std::shared_ptr<AssetResourceLoadingRequest> requestContentKey(const std::string& url,
                                                                   bool renewal = false);
    /// Every content-key request made so far, in order, answered or not.
    const std::vector<std::shared_ptr<AssetResourceLoadingRequest>>& contentKeyRequests() const {
        return contentKeyRequests_;
    }
    /// Seeks asked so far, in order (targets after clamping).
    const std::vector<double>& seekHistory() const { return seekHistory_; }

protected:
    void itemDidChange(const std::shared_ptr<PlayerItem>& previous) override;
    void rateDidChange() override;
    void startSeek(double seconds, double toleranceBefore, double toleranceAfter) override;
    std::optional<double> timeForDate(std::chrono::system_clock::time_point date) const override;

private:
    explicit SimMediaPlayer(std::shared_ptr<SimMediaBackend> backend);
    void loadContentKeysThenBecomeReady();
    void becomeReady();
    void refreshRanges();
    void updateLoadedRange();
    void updateMotion();
    void scheduleNextEvent();
    void reachPosition(double target);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<double> seekHistory_;
    std::vector<std::shared_ptr<AssetResourceLoadingRequest>> contentKeyRequests_;
};

} // namespace zel::platform::av
