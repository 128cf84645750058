/*
 * Keeps the playback state of a player and tells the rest of the class when it changes: a setter
 * ignores an unchanged value, stores a new one and then calls the matching method, such as
 * rateDidChange or itemDidChange. At most one seek is pending; startSeek begins it and finishSeek
 * ends it. Periodic time observers have running timers only while the status is playing, and are
 * also called once at each jump: a finished seek, or playback starting or stopping.
 */
#include "zel/platform/av/MediaPlayer.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/av/UrlAsset.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace zel::platform::av {

MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() {
    stopTimeObserverTimers();
}

void MediaPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    auto previous = currentItem();
    if (previous == item)
        return;
    // A pending seek belongs to the old item. It ends before the swap, so time observers and the
    // completion still see that item as current.
    if (hasPendingSeek())
        finishSeek(false);
    currentItem_.accept(item);
    itemDidChange(previous);
}

void MediaPlayer::setRate(double rate) {
    // NaN differs from every number, itself included, so the comparison alone would let it
    // through.
    if (std::isnan(rate) || rate == this->rate())
        return;
    rate_.accept(rate);
    rateDidChange();
}

void MediaPlayer::seek(double seconds, SeekCompletion completion) {
    seek(seconds, INFINITY, INFINITY, std::move(completion));
}

void MediaPlayer::seek(double seconds, double toleranceBefore, double toleranceAfter,
                       SeekCompletion completion) {
    if (!completion)
        completion = [](bool) {};
    // Positive infinity passes on to startSeek. A refused seek leaves one already pending
    // untouched, and its completion is posted so that it never runs inside this call.
    if (!currentItem() || std::isnan(seconds) || seconds == -INFINITY) {
        RunLoop::main()->post([completion] { completion(false); });
        return;
    }
    // A newer seek replaces the pending one, whose completion hears false later from the main
    // loop, without a time jump.
    if (auto interrupted = std::exchange(pendingSeek_, nullptr))
        RunLoop::main()->post([interrupted] { interrupted(false); });
    // Stored before startSeek, so a seek that finishes at once finds its completion.
    pendingSeek_ = std::move(completion);
    startSeek(seconds, toleranceBefore, toleranceAfter);
}

void MediaPlayer::seekToDate(std::chrono::system_clock::time_point date,
                             SeekCompletion completion) {
    // Without an item, or when the item has no time for the date, the seek fails like any other
    // refused one.
    auto time = currentItem() ? timeForDate(date) : std::nullopt;
    if (!time) {
        if (completion)
            RunLoop::main()->post([completion] { completion(false); });
        return;
    }
    seek(*time, std::move(completion));
}

void MediaPlayer::finishSeek(bool finished) {
    // Taken out before anything is called: an observer or the completion may start a new seek,
    // which must stay pending, and a second finishSeek finds nothing to do.
    auto completion = std::exchange(pendingSeek_, nullptr);
    if (!completion)
        return;
    notifyTimeJumped();
    completion(finished);
}

void MediaPlayer::setVolume(float volume) {
    if (volume == this->volume())
        return;
    volume_.accept(volume);
    volumeDidChange();
}

void MediaPlayer::setMuted(bool muted) {
    if (muted == isMuted())
        return;
    muted_.accept(muted);
    volumeDidChange();
}

void MediaPlayer::setTimeControlStatus(TimeControlStatus status) {
    const auto previous = timeControlStatus();
    if (previous == status)
        return;
    timeControl_.accept(status);
    // Only entering or leaving playing matters here; a change between paused and waiting fires no
    // observer. An observer with an interval of 0.5 is called at once when playback starts, then
    // every half second.
    if (status == TimeControlStatus::playing) {
        startTimeObserverTimers();
        notifyTimeJumped();
    } else if (previous == TimeControlStatus::playing) {
        stopTimeObserverTimers();
        notifyTimeJumped();
    }
}

TimeObserverToken MediaPlayer::addPeriodicTimeObserver(double interval, TimeBlock block) {
    // Written as a negation so that NaN is refused along with zero and negative intervals.
    if (!(interval > 0.0) || !block)
        return {};
    const auto id = nextTimeObserverId_++;
    timeObservers_.emplace(id, TimeObserver{interval, std::move(block), nullptr});
    // Observers that already have a timer are skipped, so this starts just the new one.
    if (timeControlStatus() == TimeControlStatus::playing)
        startTimeObserverTimers();
    return TimeObserverToken(id);
}

void MediaPlayer::removeTimeObserver(const TimeObserverToken& token) {
    auto found = timeObservers_.find(token.id_);
    if (found == timeObservers_.end())
        return;
    if (found->second.timer)
        found->second.timer->invalidate();
    timeObservers_.erase(found);
}

void MediaPlayer::startTimeObserverTimers() {
    // The timers refer to the player weakly, so they don't keep it alive.
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    for (auto& [id, observer] : timeObservers_) {
        if (observer.timer)
            continue;
        // The block captures the id, not the map entry, and looks it up at each tick, so an
        // observer removed in the meantime is simply not found.
        observer.timer =
            RunLoop::main()->scheduleTimer(observer.interval, true, [weak, id = id](Timer&) {
                if (auto self = weak.lock())
                    self->fireTimeObserver(id);
            });
    }
}

void MediaPlayer::stopTimeObserverTimers() {
    for (auto& [id, observer] : timeObservers_)
        if (auto timer = std::exchange(observer.timer, nullptr))
            timer->invalidate();
}

void MediaPlayer::fireTimeObserver(std::uint64_t id) {
    auto found = timeObservers_.find(id);
    if (found == timeObservers_.end())
        return;
    // A copy: the block may remove its own observer.
    auto block = found->second.block;
    block(currentTime());
}

void MediaPlayer::notifyTimeJumped() {
    // The ids are copied first because a block may add or remove observers, which would upset a
    // loop over the map. One removed on the way is skipped, and one added on the way isn't called.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, observer] : timeObservers_)
        ids.push_back(id);
    for (auto id : ids)
        fireTimeObserver(id);
}

rx::Observable<std::optional<PlayerItemStatus>> MediaPlayer::currentItemStatusObservable() const {
    // The template argument is the item's plain value type; the optional in the result is added
    // around it. The methods below follow the same pattern.
    return followCurrentItem<PlayerItemStatus>(
        [](const auto& item) { return item->statusObservable(); });
}

rx::Observable<std::optional<double>> MediaPlayer::currentItemDurationObservable() const {
    return followCurrentItem<double>([](const auto& item) { return item->durationObservable(); });
}

rx::Observable<std::optional<std::vector<TimeRange>>>
MediaPlayer::currentItemLoadedTimeRangesObservable() const {
    return followCurrentItem<std::vector<TimeRange>>(
        [](const auto& item) { return item->loadedTimeRangesObservable(); });
}

rx::Observable<std::optional<std::vector<TimeRange>>>
MediaPlayer::currentItemSeekableTimeRangesObservable() const {
    return followCurrentItem<std::vector<TimeRange>>(
        [](const auto& item) { return item->seekableTimeRangesObservable(); });
}

rx::Observable<std::optional<bool>>
MediaPlayer::currentItemPlaybackLikelyToKeepUpObservable() const {
    return followCurrentItem<bool>(
        [](const auto& item) { return item->playbackLikelyToKeepUpObservable(); });
}

rx::Observable<std::optional<bool>> MediaPlayer::currentItemPlaybackBufferEmptyObservable() const {
    return followCurrentItem<bool>(
        [](const auto& item) { return item->playbackBufferEmptyObservable(); });
}

} // namespace zel::platform::av
