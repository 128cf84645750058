/*
 * Simulates a media player by arithmetic on the main loop's clock: the position follows from an
 * anchor time and a rate, and nothing is decoded. A new item brings its script, waits out the
 * ready delay, loads content keys and becomes ready. From then on a change of rate, a stall, a
 * seek or a failure ends in updateMotion, which sets one timer for the next scripted event;
 * reachPosition handles that event and returns to updateMotion. Timer callbacks hold the player
 * weakly, and the key callbacks also check that the item is still the same.
 */
#include "zel/testing/platform/av/SimMediaPlayer.hpp"

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/platform/av/UrlAsset.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zel::platform::av {

namespace {
// Times that differ by less than this are the same instant; virtual clocks add in steps.
constexpr double kEpsilon = 1e-6;

// The simulation's key request data: the certificate, '|', the content id.
AssetResourceLoadingRequest::Data
simKeyRequestData(const AssetResourceLoadingRequest::Data& certificate,
                  const AssetResourceLoadingRequest::Data& contentId) {
    auto data = certificate;
    data.push_back('|');
    data.insert(data.end(), contentId.begin(), contentId.end());
    return data;
}

// Empties the field before invalidating, and accepts one that is already empty.
void invalidate(std::shared_ptr<Timer>& timer) {
    if (auto t = std::exchange(timer, nullptr))
        t->invalidate();
}
} // namespace

// The playback state of the current item. motionRate is above 0 only while the item is ready and
// neither failed, stalled nor seeking; updateMotion keeps this rule, so code that changes one of
// the flags has to call it afterwards.
struct SimMediaPlayer::Impl {
    std::shared_ptr<SimMediaBackend> backend;
    SimMediaScript script;
    std::shared_ptr<PlayerItem> item;
    // Loop time at which the item was set; the live edge is counted from here.
    double itemStart = 0.0;

    bool ready = false;
    bool failed = false;
    bool stalled = false;
    bool seeking = false;
    // The time and the two tolerances of a seek asked for too early. Only the latest is kept.
    std::optional<std::tuple<double, double, double>> seekBeforeReady;

    // The position is `position` at loop time `anchor`, moving at `motionRate` since.
    double position = 0.0;
    double anchor = 0.0;
    double motionRate = 0.0;

    // One flag for each scripted stall, so that it happens once even if playback passes it again.
    // Cues do repeat, because a seek sets nextCue anew.
    std::vector<bool> stallDone;
    std::size_t nextCue = 0;
    bool failureDone = false;

    std::shared_ptr<Timer> eventTimer, readyTimer, seekTimer, stallTimer, houseTimer;

    double now() const { return RunLoop::main()->now(); }
    // A duration that is not a number marks a live stream.
    bool isLive() const { return std::isnan(script.duration); }

    // With position 10 at anchor 100 and a motion rate of 2, loop time 103 gives 16. The result is
    // held between 0 and the duration, except for live streams, which have no end to hold it at.
    double timeNow() const {
        double t = position + (now() - anchor) * motionRate;
        if (!isLive() && t > script.duration)
            t = script.duration;
        return std::max(t, isLive() ? t : 0.0);
    }
    void freeze() {
        // The position has to be taken before the anchor moves, since timeNow measures from the
        // old anchor. motionRate stays, so the motion itself goes on unbroken.
        position = timeNow();
        anchor = now();
    }
    TimeRange seekableRange() const {
        if (!isLive())
            return {0.0, script.duration};
        // The live edge moves in whole segments. With 2 s segments, an edge of 60 at the start and
        // a window of 30, 5 s make two steps: the range ends at 64 and starts at 34. kEpsilon
        // keeps a segment from being missed when the clock's sum falls a hair short of the
        // boundary.
        const double steps =
            std::floor((now() - itemStart + kEpsilon) / script.liveSegmentDuration);
        const double end = script.liveEdgeAtStart + steps * script.liveSegmentDuration;
        return {end - script.liveWindow, script.liveWindow};
    }
    void cancelTimers() {
        invalidate(eventTimer);
        invalidate(readyTimer);
        invalidate(seekTimer);
        invalidate(stallTimer);
        invalidate(houseTimer);
    }
};

std::shared_ptr<SimMediaPlayer> SimMediaPlayer::create(std::shared_ptr<SimMediaBackend> backend) {
    return std::shared_ptr<SimMediaPlayer>(new SimMediaPlayer(std::move(backend)));
}

SimMediaPlayer::SimMediaPlayer(std::shared_ptr<SimMediaBackend> backend)
    : impl_(std::make_unique<Impl>()) {
    impl_->backend = std::move(backend);
    impl_->anchor = impl_->now();
}

SimMediaPlayer::~SimMediaPlayer() {
    impl_->cancelTimers();
}

double SimMediaPlayer::currentTime() const {
    return impl_->item ? impl_->timeNow() : 0.0;
}

std::optional<VideoFrame> SimMediaPlayer::currentVideoFrame() const {
    if (!impl_->ready || impl_->failed)
        return std::nullopt;
    // A uniform light grey picture: enough for a view to know that something plays.
    auto grey = std::make_shared<std::vector<std::uint32_t>>(std::size_t(16 * 9), 0xffbfbfbfu);
    // The byte pointer shares ownership of the pixel vector, so the picture lives as long as the
    // frame.
    return VideoFrame{16, 9, 16 * 4, currentTime(),
                      std::shared_ptr<const std::uint8_t>(
                          grey, reinterpret_cast<const std::uint8_t*>(grey->data()))};
}

void SimMediaPlayer::itemDidChange(const std::shared_ptr<PlayerItem>& previous) {
    auto& s = *impl_;
    // The old item may live on elsewhere and must no longer report selections here.
    if (previous)
        previous->setSelectionHandler(nullptr);
    // Timers still running belong to the previous item and would otherwise act on the new one.
    s.cancelTimers();
    s.item = currentItem();
    s.ready = s.failed = s.stalled = s.seeking = false;
    s.seekBeforeReady.reset();
    s.motionRate = 0.0;
    s.failureDone = false;
    s.nextCue = 0;
    s.anchor = s.now();
    s.position = 0.0;
    if (!s.item) {
        setTimeControlStatus(rate() > 0 ? TimeControlStatus::waitingToPlayAtSpecifiedRate
                                        : TimeControlStatus::paused);
        return;
    }
    // A copy: later changes to the backend's script show only when an item is set again.
    s.script = s.backend->scriptFor(s.item->asset()->url());
    // nextCue and the binary search in startSeek need the cues in time order. Cues at the same
    // time keep their order from the script.
    std::stable_sort(s.script.metadata.begin(), s.script.metadata.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    s.stallDone.assign(s.script.stalls.size(), false);
    s.itemStart = s.now();
    // Live playback begins at the edge, which at this moment is liveEdgeAtStart.
    if (s.isLive())
        s.position = s.seekableRange().end();
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    auto item = s.item;
    s.readyTimer =
        RunLoop::main()->scheduleTimer(s.script.itemReadyDelay, false, [weak, item](Timer&) {
            auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock());
            // The callback owns the item it was made for, so the comparison cannot be fooled by a
            // new item at the same address.
            if (!self || self->impl_->item != item)
                return;
            self->loadContentKeysThenBecomeReady();
        });
    updateMotion();
}

// Issues a key request apart from those made while the item loads; its outcome does not change the
// player's state. Without an item there is no resource loader to ask, so the request ends with an
// error at once.
std::shared_ptr<AssetResourceLoadingRequest>
SimMediaPlayer::requestContentKey(const std::string& url, bool renewal) {
    auto request = AssetResourceLoadingRequest::create(url, simKeyRequestData);
    contentKeyRequests_.push_back(request);
    if (auto item = impl_->item)
        item->asset()->resourceLoader()->issueRequest(request, renewal);
    else
        request->finishLoadingWithError({MediaErrorCode::contentIsNotAuthorized, "No item"});
    return request;
}

void SimMediaPlayer::loadContentKeysThenBecomeReady() {
    auto& s = *impl_;
    s.readyTimer = nullptr;
    if (s.script.contentKeyUrls.empty()) {
        becomeReady();
        return;
    }
    // Shared by the callbacks of all requests. It is changed only in blocks on the loop, so it
    // needs no lock. With two keys it goes from 2 to 0, and the second success makes the item
    // ready; one error fails the item and the rest are ignored.
    auto pending = std::make_shared<std::size_t>(s.script.contentKeyUrls.size());
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    auto item = s.item;
    for (const auto& url : s.script.contentKeyUrls) {
        auto request = AssetResourceLoadingRequest::create(
            url, simKeyRequestData,
            // Finishing may happen on the key queue: the item learns of it on the loop.
            [weak, item, pending](const AssetResourceLoadingRequest& done) {
                // Copied out here, because the posted block runs after this callback, and its
                // reference, have ended.
                auto error = done.error();
                RunLoop::main()->post([weak, item, pending, error] {
                    auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock());
                    if (!self || self->impl_->item != item || self->impl_->failed)
                        return;
                    if (error) {
                        self->failItem({MediaErrorCode::contentIsNotAuthorized,
                                        "The content key could not be loaded", error->description});
                        return;
                    }
                    if (--*pending == 0)
                        self->becomeReady();
                });
            });
        contentKeyRequests_.push_back(request);
        item->asset()->resourceLoader()->issueRequest(request);
    }
}

void SimMediaPlayer::becomeReady() {
    auto& s = *impl_;
    s.readyTimer = nullptr;
    // The scripted load error comes after the keys: a key failure, if there is one, is reported
    // instead.
    if (s.script.itemLoadError) {
        failItem(*s.script.itemLoadError);
        return;
    }
    s.ready = true;
    s.anchor = s.now();
    auto& item = *s.item;
    item.setDuration(s.script.duration);
    item.setSeekableTimeRanges({s.seekableRange()});
    updateLoadedRange();
    item.setBufferState(true, false);
    // Not a number means that the script has no bitrate to report.
    if (!std::isnan(s.script.observedBitrate))
        item.setAccessLogEvent({s.script.observedBitrate, s.script.indicatedBitrate});
    if (!s.script.audioOptions.empty()) {
        MediaSelectionGroup group{MediaCharacteristic::audible, s.script.audioOptions};
        item.asset()->setMediaSelectionGroup(group);
        // An index past the options leaves the item without a selection made here.
        if (s.script.selectedAudioOption < s.script.audioOptions.size())
            item.setSelectedMediaOption(MediaCharacteristic::audible,
                                        s.script.audioOptions[s.script.selectedAudioOption]);
        // Selection takes effect at once in the simulation; the item records it itself.
        item.setSelectionHandler([](const auto&, const auto&) {});
    }
    // Set after duration, ranges, buffer state and audio options, so that an observer of this
    // change finds them filled in.
    item.setStatus(PlayerItemStatus::readyToPlay);
    setStatus(PlayerStatus::readyToPlay);

    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    // A live window is published again each time a segment is added; otherwise once a second is
    // enough for the loaded range to follow the position.
    const double period = s.isLive() ? s.script.liveSegmentDuration : 1.0;
    s.houseTimer = RunLoop::main()->scheduleTimer(period, true, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock()))
            self->refreshRanges();
    });
    // Held back until now because the target is clamped to the seekable range. It starts before
    // updateMotion, so that playback does not begin from the old position first.
    if (auto pending = std::exchange(s.seekBeforeReady, std::nullopt))
        startSeek(std::get<0>(*pending), std::get<1>(*pending), std::get<2>(*pending));
    updateMotion();
}

void SimMediaPlayer::refreshRanges() {
    auto& s = *impl_;
    if (!s.item || !s.ready)
        return;
    s.item->setSeekableTimeRanges({s.seekableRange()});
    updateLoadedRange();
}

void SimMediaPlayer::updateLoadedRange() {
    auto& s = *impl_;
    const double start = s.timeNow();
    // Reaches loadedAhead past the position but not beyond the seekable end: at 55 of 60 s with 10
    // s ahead, 5 s are loaded.
    const double end = std::min(start + s.script.loadedAhead, s.seekableRange().end());
    s.item->setLoadedTimeRanges({{start, std::max(0.0, end - start)}});
}

void SimMediaPlayer::rateDidChange() {
    updateMotion();
}

void SimMediaPlayer::updateMotion() {
    auto& s = *impl_;
    // Books the time up to now at the old rate; setting the new rate first would apply it to time
    // already past.
    s.freeze();
    // With a rate above 0, whatever holds playback back here makes the player waiting and not
    // paused.
    const bool advancing = s.item && s.ready && !s.failed && !s.stalled && !s.seeking && rate() > 0;
    s.motionRate = advancing ? rate() : 0.0;
    // A failed item cannot play: the player does not wait for it.
    if (rate() <= 0 || s.failed)
        setTimeControlStatus(TimeControlStatus::paused);
    else
        setTimeControlStatus(advancing ? TimeControlStatus::playing
                                       : TimeControlStatus::waitingToPlayAtSpecifiedRate);
    scheduleNextEvent();
}

// Sets the timer for the nearest of the end, an open stall, the next cue and the scripted error.
// It reads position directly, so the caller must have called freeze just before, as updateMotion
// does. While nothing moves, no event can be reached and no timer is set.
void SimMediaPlayer::scheduleNextEvent() {
    auto& s = *impl_;
    invalidate(s.eventTimer);
    if (s.motionRate <= 0)
        return;
    const double p = s.position;
    double next = std::numeric_limits<double>::infinity();
    // Leaves out what lies behind the position; the tolerance keeps an event exactly at it, which
    // is then due without delay.
    auto consider = [&](double at) {
        if (at >= p - kEpsilon)
            next = std::min(next, at);
    };
    if (!s.isLive())
        consider(s.script.duration);
    for (std::size_t i = 0; i < s.script.stalls.size(); ++i)
        if (!s.stallDone[i])
            consider(s.script.stalls[i].at);
    if (s.nextCue < s.script.metadata.size())
        consider(s.script.metadata[s.nextCue].time);
    if (s.script.playbackError && !s.failureDone)
        consider(s.script.playbackErrorAt);
    if (!std::isfinite(next))
        return;
    // Media time becomes loop time: from position 4 to a cue at 10 takes 3 s at rate 2.
    const double delay = std::max(0.0, (next - p) / s.motionRate);
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    s.eventTimer = RunLoop::main()->scheduleTimer(delay, false, [weak, next](Timer&) {
        if (auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock()))
            self->reachPosition(next);
    });
}

void SimMediaPlayer::reachPosition(double target) {
    auto& s = *impl_;
    s.eventTimer = nullptr;
    s.freeze();
    // The clock's rounding may leave the position slightly off the event; taking the exact value
    // keeps such errors from adding up.
    if (std::abs(s.position - target) < 1e-3)
        s.position = target;
    const double p = s.position + kEpsilon;

    // Cues go first, so those at the same position as an error, a stall or the end are still
    // delivered, together in one call.
    std::vector<MetadataItem> due;
    while (s.nextCue < s.script.metadata.size() && s.script.metadata[s.nextCue].time <= p)
        due.push_back(s.script.metadata[s.nextCue++]);
    if (!due.empty())
        s.item->setTimedMetadata(std::move(due));

    if (s.script.playbackError && !s.failureDone && s.script.playbackErrorAt <= p) {
        s.failureDone = true;
        failItem(*s.script.playbackError);
        return;
    }
    // One stall at a time. A second one at the same position stays open and follows when the first
    // has ended and motion starts again.
    for (std::size_t i = 0; i < s.script.stalls.size(); ++i)
        if (!s.stallDone[i] && s.script.stalls[i].at <= p) {
            s.stallDone[i] = true;
            stall(s.script.stalls[i].duration);
            return;
        }
    if (!s.isLive() && s.position >= s.script.duration - kEpsilon) {
        s.position = s.script.duration;
        // Keeps the item alive through the notification, whose observers may put another item in
        // the player.
        auto item = s.item;
        NotificationCenter::defaultCenter().post(
            {PlayerItem::kDidPlayToEndTimeNotification, item.get(), {}});
        // A new item has set up its own state by now, and stopping the rate here would hit that
        // one.
        if (s.item != item)
            return;
        setRateSilently(0.0);
    }
    updateMotion();
}

// Holds the position for the given time while the rate stays as asked, so that playback goes on by
// itself afterwards. Without a ready item there is nothing to stall.
void SimMediaPlayer::stall(double seconds) {
    auto& s = *impl_;
    if (!s.item || !s.ready || s.failed)
        return;
    s.freeze();
    s.stalled = true;
    s.item->setBufferState(false, true);
    // A stall during a stall replaces the first one's timer, so its own duration counts from now.
    invalidate(s.stallTimer);
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    s.stallTimer = RunLoop::main()->scheduleTimer(seconds, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock());
        if (!self)
            return;
        auto& s = *self->impl_;
        s.stallTimer = nullptr;
        s.stalled = false;
        // The item is still the one that stalled, since a change of item or a failure cancels this
        // timer.
        s.item->setBufferState(true, false);
        self->updateMotion();
    });
    updateMotion();
}

void SimMediaPlayer::failItem(MediaError error) {
    auto& s = *impl_;
    if (!s.item || s.failed)
        return;
    // The position is fixed where the failure occurred before the motion ends.
    s.freeze();
    // Set before observers hear of the failure: a further failItem or stall called from there
    // returns at once.
    s.failed = true;
    s.cancelTimers();
    s.item->setStatus(PlayerItemStatus::failed, std::move(error));
    // cancelTimers has removed the timer that would have finished the seek, so it is ended here as
    // unsuccessful.
    if (hasPendingSeek())
        finishSeek(false);
    setRateSilently(0.0);
    updateMotion();
}

// Delivers metadata at once, apart from the script: nextCue does not move and scripted cues still
// come.
void SimMediaPlayer::publishMetadata(std::vector<MetadataItem> items) {
    if (impl_->item)
        impl_->item->setTimedMetadata(std::move(items));
}

void SimMediaPlayer::setObservedBitrate(double bitsPerSecond) {
    auto& s = *impl_;
    // Kept in the player's copy of the script too, so that a value set before the item is ready is
    // reported by becomeReady.
    s.script.observedBitrate = bitsPerSecond;
    if (s.item && s.ready)
        s.item->setAccessLogEvent({bitsPerSecond, s.script.indicatedBitrate});
}

void SimMediaPlayer::startSeek(double seconds, double toleranceBefore, double toleranceAfter) {
    auto& s = *impl_;
    if (s.failed) {
        // Posted, so that the seek's end is not reported from inside the call that asked for it.
        RunLoop::main()->post([weak = weak_from_this()] {
            if (auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock()))
                self->finishSeek(false);
        });
        return;
    }
    if (!s.ready) {
        s.seekBeforeReady = std::make_tuple(seconds, toleranceBefore, toleranceAfter);
        return;
    }
    const auto range = s.seekableRange();
    // The seek lands exactly on the clamped time, with no use of the tolerances: 75 in an item of
    // 60 s goes to 60. seekHistory_ holds this value and not the one asked for.
    const double target = std::clamp(seconds, range.start, range.end());
    seekHistory_.push_back(target);
    s.freeze();
    // currentTime shows the target at once; the seeking flag then holds it there until the seek
    // delay has passed.
    s.position = target;
    // The first cue at or after the target: with cues at 2, 5 and 9, a seek to 5 gives index 1,
    // and the cue at 5 is delivered when playback resumes.
    s.nextCue = static_cast<std::size_t>(
        std::lower_bound(s.script.metadata.begin(), s.script.metadata.end(), target,
                         [](const MetadataItem& item, double t) { return item.time < t; }) -
        s.script.metadata.begin());
    s.seeking = true;
    updateMotion();
    // A new seek during the delay starts it over, so the timer reports success once, after the
    // latest seek.
    invalidate(s.seekTimer);
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    s.seekTimer = RunLoop::main()->scheduleTimer(s.script.seekDelay, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<SimMediaPlayer>(weak.lock());
        if (!self)
            return;
        auto& s = *self->impl_;
        s.seekTimer = nullptr;
        s.seeking = false;
        s.anchor = s.now();
        self->updateLoadedRange();
        self->updateMotion();
        // Last, so that whoever waits for the seek finds the player already moving again and may
        // start another one.
        self->finishSeek(true);
    });
}

// The media time of a date is its distance from the start of the programme: 30 s after the start
// gives 30.0, an earlier date a negative value. It is not checked against the seekable range.
std::optional<double>
SimMediaPlayer::timeForDate(std::chrono::system_clock::time_point date) const {
    if (!impl_->script.programDateTimeStart)
        return std::nullopt;
    return std::chrono::duration<double>(date - *impl_->script.programDateTimeStart).count();
}

} // namespace zel::platform::av
