/*
 * Holds the observable playback state of one media item: the setters store status, duration, time
 * ranges, buffering, metadata and access log, and observers hear of a change through each field's
 * accept. Apart from timed metadata, a repeated value is not published again. Choices of media
 * option are kept per characteristic; one made through selectMediaOption also reaches the
 * selection handler, while setSelectedMediaOption only records it.
 */
#include "zel/platform/av/PlayerItem.hpp"

#include "zel/platform/NotificationCenter.hpp"

#include <algorithm>

namespace zel::platform::av {

std::shared_ptr<PlayerItem> PlayerItem::create(std::shared_ptr<UrlAsset> asset) {
    return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

PlayerItem::PlayerItem(std::shared_ptr<UrlAsset> asset) : asset_(std::move(asset)) {}

// No option comes back both for a characteristic never chosen and for one whose choice was
// cleared.
std::optional<MediaSelectionOption>
PlayerItem::selectedMediaOption(const MediaSelectionGroup& group) const {
    for (const auto& [characteristic, option] : selected_)
        if (characteristic == group.characteristic)
            return option;
    return std::nullopt;
}

void PlayerItem::selectMediaOption(const std::optional<MediaSelectionOption>& option,
                                   const MediaSelectionGroup& group) {
    // An option outside the group is ignored: nothing is recorded and the handler does not run.
    // Passing no option skips this check and clears the choice.
    if (option &&
        std::find(group.options.begin(), group.options.end(), *option) == group.options.end())
        return;
    setSelectedMediaOption(group.characteristic, option);
    if (selectionHandler_)
        selectionHandler_(option, group);
}

void PlayerItem::setStatus(PlayerItemStatus status, std::optional<MediaError> error) {
    // The error is in place before observers of the status run, so they can read it.
    error_ = std::move(error);
    if (status_.value() != status)
        status_.accept(status);
}

void PlayerItem::setDuration(double seconds) {
    // NaN never equals itself, so without the second test a repeated NaN duration would be
    // published every time.
    const double current = duration_.value();
    if (current == seconds || (std::isnan(current) && std::isnan(seconds)))
        return;
    duration_.accept(seconds);
}

void PlayerItem::setLoadedTimeRanges(std::vector<TimeRange> ranges) {
    if (loaded_.value() != ranges)
        loaded_.accept(std::move(ranges));
}

void PlayerItem::setSeekableTimeRanges(std::vector<TimeRange> ranges) {
    if (seekable_.value() != ranges)
        seekable_.accept(std::move(ranges));
}

void PlayerItem::setBufferState(bool likelyToKeepUp, bool bufferEmpty) {
    if (likelyToKeepUp_.value() != likelyToKeepUp)
        likelyToKeepUp_.accept(likelyToKeepUp);
    if (bufferEmpty_.value() != bufferEmpty)
        bufferEmpty_.accept(bufferEmpty);
}

void PlayerItem::setTimedMetadata(std::vector<MetadataItem> items) {
    metadata_.accept(std::move(items));
}

void PlayerItem::setAccessLogEvent(AccessLogEvent event) {
    // Each accepted event replaces the whole log instead of extending it. An event with both
    // bitrates unchanged is dropped, without a notification.
    auto current = accessLog_.value();
    if (current && current->size() == 1 &&
        current->front().observedBitrate == event.observedBitrate &&
        current->front().indicatedBitrate == event.indicatedBitrate)
        return;
    accessLog_.accept(std::vector<AccessLogEvent>{event});
    NotificationCenter::defaultCenter().post({kNewAccessLogEntryNotification, this, {}});
}

void PlayerItem::setSelectedMediaOption(MediaCharacteristic characteristic,
                                        std::optional<MediaSelectionOption> option) {
    for (auto& entry : selected_)
        if (entry.first == characteristic) {
            entry.second = std::move(option);
            return;
        }
    selected_.emplace_back(characteristic, std::move(option));
}

} // namespace zel::platform::av
