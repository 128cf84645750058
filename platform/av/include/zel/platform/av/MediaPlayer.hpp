#pragma once

#include "zel/platform/av/MediaTime.hpp"
#include "zel/platform/av/MediaTypes.hpp"
#include "zel/platform/av/PlayerItem.hpp"
#include "zel/platform/av/VideoFrame.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Observable.hpp"
#include "zel/platform/rx/ValueRelay.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace zel::platform {
class Timer;
}

namespace zel::platform::av {

/// Names one periodic time observer of one player.
class TimeObserverToken {
public:
    TimeObserverToken() = default;
    bool isValid() const { return id_ != 0; }
    friend bool operator==(const TimeObserverToken&, const TimeObserverToken&) = default;

private:
    friend class MediaPlayer;
    explicit TimeObserverToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

/// A media player: plays its current item. Created on, and used from, the main loop; it
/// delivers every change there.
///
/// Every observable property delivers its current value at once and then each change. The
/// `currentItem...` streams follow the current item across replacements and deliver none
/// (nullopt) while there is no item.
class MediaPlayer : public std::enable_shared_from_this<MediaPlayer> {
public:
    using SeekCompletion = std::function<void(bool finished)>;
    using TimeBlock = std::function<void(double seconds)>;

    virtual ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    std::shared_ptr<PlayerItem> currentItem() const { return currentItem_.value(); }
    rx::Observable<std::shared_ptr<PlayerItem>> currentItemObservable() const {
        return currentItem_.asObservable();
    }
    /// Makes `item` current (none: no item). A pending seek of the old item completes
    /// unfinished. The rate is kept.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    void play() { setRate(1.0); }
    void pause() { setRate(0.0); }
    double rate() const { return rate_.value(); }
    rx::Observable<double> rateObservable() const { return rate_.asObservable(); }
    void setRate(double rate);

    PlayerStatus status() const { return status_.value(); }
    rx::Observable<PlayerStatus> statusObservable() const { return status_.asObservable(); }
    TimeControlStatus timeControlStatus() const { return timeControl_.value(); }
    rx::Observable<TimeControlStatus> timeControlStatusObservable() const {
        return timeControl_.asObservable();
    }

    /// The playback position in seconds; 0 without an item.
    virtual double currentTime() const = 0;

    /// Seeks with the default tolerances. +infinity means the end of the seekable range; a
    /// NaN target completes unfinished at once.
    void seek(double seconds, SeekCompletion completion = {});
    /// Seeks within the given tolerances (seconds before and after; 0 for exact).
    void seek(double seconds, double toleranceBefore, double toleranceAfter,
              SeekCompletion completion = {});
    /// Seeks to a wall-clock date of the stream (its program date time); completes unfinished
    /// when the stream has no dates.
    void seekToDate(std::chrono::system_clock::time_point date, SeekCompletion completion = {});

    /// Calls `block` with the current time every `interval` seconds of playback, when playback
    /// starts or stops and when a seek lands; always on the main loop.
    TimeObserverToken addPeriodicTimeObserver(double interval, TimeBlock block);
    /// Removes an observer of this player; unknown tokens are ignored.
    void removeTimeObserver(const TimeObserverToken& token);
    std::size_t timeObserverCount() const { return timeObservers_.size(); }

    float volume() const { return volume_.value(); }
    rx::Observable<float> volumeObservable() const { return volume_.asObservable(); }
    void setVolume(float volume);
    bool isMuted() const { return muted_.value(); }
    rx::Observable<bool> mutedObservable() const { return muted_.asObservable(); }
    void setMuted(bool muted);

    bool allowsExternalPlayback() const { return allowsExternalPlayback_; }
    void setAllowsExternalPlayback(bool allows) { allowsExternalPlayback_ = allows; }

    /// The latest picture, for a view that shows the video; none when nothing was decoded.
    virtual std::optional<VideoFrame> currentVideoFrame() const { return std::nullopt; }
    /// How many pictures have been decoded and delivered so far: it moves on exactly when a
    /// newer frame is there, and asking it costs nothing. Zero for players without pictures.
    virtual std::uint64_t videoFrameCount() const { return 0; }

    // Streams through the current item.
    rx::Observable<std::optional<PlayerItemStatus>> currentItemStatusObservable() const;
    rx::Observable<std::optional<double>> currentItemDurationObservable() const;
    rx::Observable<std::optional<std::vector<TimeRange>>>
    currentItemLoadedTimeRangesObservable() const;
    rx::Observable<std::optional<std::vector<TimeRange>>>
    currentItemSeekableTimeRangesObservable() const;
    rx::Observable<std::optional<bool>> currentItemPlaybackLikelyToKeepUpObservable() const;
    rx::Observable<std::optional<bool>> currentItemPlaybackBufferEmptyObservable() const;

    /// `select` picks a stream of an item; the result follows the current item.
    template <class T>
    rx::Observable<std::optional<T>> followCurrentItem(
        std::function<rx::Observable<T>(const std::shared_ptr<PlayerItem>&)> select) const;

protected:
    MediaPlayer();

    // Backend hooks, all on the main loop.
    virtual void itemDidChange(const std::shared_ptr<PlayerItem>& previous) = 0;
    virtual void rateDidChange() = 0;
    /// Start a seek of the current item to `seconds` (finite, or +infinity for the end);
    /// call `finishSeek` when it landed.
    virtual void startSeek(double seconds, double toleranceBefore, double toleranceAfter) = 0;
    /// The media time of `date`, when the current item has dates.
    virtual std::optional<double> timeForDate(std::chrono::system_clock::time_point date) const {
        (void)date;
        return std::nullopt;
    }
    virtual void volumeDidChange() {}

    void setStatus(PlayerStatus status) { status_.accept(status); }
    void setTimeControlStatus(TimeControlStatus status);
    /// Completes the pending seek; a later seek started meanwhile stays pending.
    void finishSeek(bool finished);
    bool hasPendingSeek() const { return static_cast<bool>(pendingSeek_); }
    /// Sets the rate without the backend hook (the player stopped by itself, at the end).
    void setRateSilently(double rate) { rate_.accept(rate); }
    /// Fires every periodic time observer now.
    void notifyTimeJumped();

private:
    struct TimeObserver {
        double interval;
        TimeBlock block;
        std::shared_ptr<Timer> timer;
    };
    void startTimeObserverTimers();
    void stopTimeObserverTimers();
    void fireTimeObserver(std::uint64_t id);

    rx::ValueRelay<std::shared_ptr<PlayerItem>> currentItem_{nullptr};
    rx::ValueRelay<double> rate_{0.0};
    rx::ValueRelay<PlayerStatus> status_{PlayerStatus::unknown};
    rx::ValueRelay<TimeControlStatus> timeControl_{TimeControlStatus::paused};
    rx::ValueRelay<float> volume_{1.0f};
    rx::ValueRelay<bool> muted_{false};
    bool allowsExternalPlayback_ = true;
    SeekCompletion pendingSeek_;
    std::map<std::uint64_t, TimeObserver> timeObservers_;
    std::uint64_t nextTimeObserverId_ = 1;
};

template <class T>
rx::Observable<std::optional<T>> MediaPlayer::followCurrentItem(
    std::function<rx::Observable<T>(const std::shared_ptr<PlayerItem>&)> select) const {
    auto items = currentItemObservable();
    return rx::Observable<std::optional<T>>([items,
                                             select](rx::Observer<std::optional<T>> observer) {
        // Only the main loop delivers item changes, so the inner subscription needs no lock.
        auto inner = std::make_shared<rx::DisposablePtr>();
        auto outer =
            items.subscribe([observer, select, inner](const std::shared_ptr<PlayerItem>& item) {
                if (auto previous = std::exchange(*inner, nullptr))
                    previous->dispose();
                if (!item) {
                    observer.next(std::nullopt);
                    return;
                }
                *inner =
                    select(item).subscribe([observer](const T& value) { observer.next(value); });
            });
        return rx::makeDisposable([outer, inner] {
            outer->dispose();
            if (auto current = std::exchange(*inner, nullptr))
                current->dispose();
        });
    });
}

} // namespace zel::platform::av
