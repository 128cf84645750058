#pragma once

#include "zel/platform/av/AccessLogEvent.hpp"
#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/av/MediaSelection.hpp"
#include "zel/platform/av/MediaTime.hpp"
#include "zel/platform/av/MediaTypes.hpp"
#include "zel/platform/av/MetadataItem.hpp"
#include "zel/platform/rx/Observable.hpp"
#include "zel/platform/rx/ValueRelay.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel::platform::av {

class UrlAsset;

/// The presentation state of one asset in a player. Every property is a stream that
/// delivers its current value at once and then each change, on the main loop.
///
/// Only the player the item is current in writes it (the `set...` members); others read.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    /// Posted on the default notification centre, with the item as object, when playback
    /// reached the end of the item.
    static constexpr const char* kDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTime";
    /// Posted, with the item as object, when the item got a new access-log event.
    static constexpr const char* kNewAccessLogEntryNotification = "PlayerItemNewAccessLogEntry";

    static std::shared_ptr<PlayerItem> create(std::shared_ptr<UrlAsset> asset);

    const std::shared_ptr<UrlAsset>& asset() const { return asset_; }

    PlayerItemStatus status() const { return status_.value(); }
    rx::Observable<PlayerItemStatus> statusObservable() const { return status_.asObservable(); }
    std::optional<MediaError> error() const { return error_; }

    /// NaN until known, and for a live stream.
    double duration() const { return duration_.value(); }
    rx::Observable<double> durationObservable() const { return duration_.asObservable(); }

    std::vector<TimeRange> loadedTimeRanges() const { return loaded_.value(); }
    rx::Observable<std::vector<TimeRange>> loadedTimeRangesObservable() const {
        return loaded_.asObservable();
    }
    std::vector<TimeRange> seekableTimeRanges() const { return seekable_.value(); }
    rx::Observable<std::vector<TimeRange>> seekableTimeRangesObservable() const {
        return seekable_.asObservable();
    }

    bool isPlaybackLikelyToKeepUp() const { return likelyToKeepUp_.value(); }
    rx::Observable<bool> playbackLikelyToKeepUpObservable() const {
        return likelyToKeepUp_.asObservable();
    }
    bool isPlaybackBufferEmpty() const { return bufferEmpty_.value(); }
    rx::Observable<bool> playbackBufferEmptyObservable() const {
        return bufferEmpty_.asObservable();
    }

    /// The metadata items that apply at the current time; absent before the first ones.
    std::optional<std::vector<MetadataItem>> timedMetadata() const { return metadata_.value(); }
    rx::Observable<std::optional<std::vector<MetadataItem>>> timedMetadataObservable() const {
        return metadata_.asObservable();
    }

    /// The access log; absent while nothing was loaded.
    std::optional<std::vector<AccessLogEvent>> accessLog() const { return accessLog_.value(); }
    rx::Observable<std::optional<std::vector<AccessLogEvent>>> accessLogObservable() const {
        return accessLog_.asObservable();
    }

    std::optional<MediaSelectionOption> selectedMediaOption(const MediaSelectionGroup& group) const;
    /// Selects `option` in `group`; none turns the group's selection off where the backend
    /// allows it. The selection applies to the playing stream shortly after.
    void selectMediaOption(const std::optional<MediaSelectionOption>& option,
                           const MediaSelectionGroup& group);

    // Written by the player the item is current in, on the main loop.
    using SelectionHandler =
        std::function<void(const std::optional<MediaSelectionOption>&, const MediaSelectionGroup&)>;
    void setStatus(PlayerItemStatus status, std::optional<MediaError> error = std::nullopt);
    void setDuration(double seconds);
    void setLoadedTimeRanges(std::vector<TimeRange> ranges);
    void setSeekableTimeRanges(std::vector<TimeRange> ranges);
    void setBufferState(bool likelyToKeepUp, bool bufferEmpty);
    void setTimedMetadata(std::vector<MetadataItem> items);
    /// Replaces the access log's single event (the backend measures one running figure).
    void setAccessLogEvent(AccessLogEvent event);
    void setSelectedMediaOption(MediaCharacteristic characteristic,
                                std::optional<MediaSelectionOption> option);
    void setSelectionHandler(SelectionHandler handler) { selectionHandler_ = std::move(handler); }

private:
    explicit PlayerItem(std::shared_ptr<UrlAsset> asset);

    const std::shared_ptr<UrlAsset> asset_;
    rx::ValueRelay<PlayerItemStatus> status_{PlayerItemStatus::unknown};
    std::optional<MediaError> error_;
    rx::ValueRelay<double> duration_{kIndefiniteTime};
    rx::ValueRelay<std::vector<TimeRange>> loaded_{{}};
    rx::ValueRelay<std::vector<TimeRange>> seekable_{{}};
    rx::ValueRelay<bool> likelyToKeepUp_{false};
    rx::ValueRelay<bool> bufferEmpty_{true};
    rx::ValueRelay<std::optional<std::vector<MetadataItem>>> metadata_{std::nullopt};
    rx::ValueRelay<std::optional<std::vector<AccessLogEvent>>> accessLog_{std::nullopt};
    std::vector<std::pair<MediaCharacteristic, std::optional<MediaSelectionOption>>> selected_;
    SelectionHandler selectionHandler_;
};

} // namespace zel::platform::av
