/*
 * Holds finished segment replies back while the fence is up, and records per stream when requests
 * arrived and were answered. Each segment request gets a rising number on arrival; two thresholds
 * compared with it decide which replies are held and which count as cancelled. A request goes
 * through `requestStarted`, `replyReady` and `requestEnded`, and `activity` sums up the state they
 * leave behind. One mutex guards it all, and a held reply waits on a condition variable that
 * `lower` and `stop` signal.
 */
#include "ReplyFence.hpp"

#include <algorithm>
#include <limits>

namespace zel::platform::av {

void ReplyFence::listSegments(const std::string& playlist, const std::vector<std::string>& segments,
                              bool ended) {
    // An empty listing changes nothing: the segments known from the playlist's previous one stay.
    if (segments.empty())
        return;
    std::lock_guard lock(mutex_);
    // A live playlist's refresh replaces the segments it listed before.
    for (const auto& old : segmentsOf_[playlist])
        streamOfSegment_.erase(old);
    for (const auto& segment : segments)
        streamOfSegment_[segment] = playlist;
    segmentsOf_[playlist] = segments;
    // Byte ranges of one file share its URL: only a URL listed once can tell the end.
    if (ended && std::count(segments.begin(), segments.end(), segments.back()) == 1)
        lastSegmentOf_[playlist] = segments.back();
    else
        lastSegmentOf_.erase(playlist);
}

// Reads the map without locking, so the caller must hold the mutex. A URL no playlist listed gives
// an empty name, and such requests share one entry in `streams_`.
std::string ReplyFence::streamOf(const std::string& url) const {
    const auto found = streamOfSegment_.find(url);
    return found == streamOfSegment_.end() ? std::string() : found->second;
}

std::uint64_t ReplyFence::segmentArrived(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto& stream = streams_[streamOf(url)];
    stream.lastArrival = Clock::now();
    stream.inFlight.insert(arrivals_);
    return arrivals_++;
}

void ReplyFence::waitToReply(std::uint64_t number, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    const auto holds = [&] {
        return up_ && (!stopped_ || holdThroughStop_) && number < holdBelow_;
    };
    if (holds()) {
        ++held_;
        // At the deadline the wait ends even if the fence is still up, and the reply goes out.
        changed_.wait_until(lock, deadline, [&] { return !holds(); });
        --held_;
    }
    // `passed_` holds the replies let through whose requests have not ended. A cancelled one stays
    // out, as `admitNew` has already emptied the set.
    if (number >= cancelledBelow_)
        passed_.insert(number);
}

void ReplyFence::answered(const std::string& stream, bool ended) {
    auto& s = streams_[stream];
    s.lastReply = Clock::now();
    s.ended = ended;
}

void ReplyFence::segmentAnswered(const std::string& url, std::uint64_t number) {
    std::lock_guard lock(mutex_);
    passed_.erase(number);
    // Nobody reads what a cancelled request is answered.
    if (number < cancelledBelow_)
        return;
    // From here the number is current, so its stream entry was made after the last `admitNew`.
    const auto stream = streamOf(url);
    auto& s = streams_[stream];
    s.inFlight.erase(number);
    const auto last = lastSegmentOf_.find(stream);
    answered(stream, !stream.empty() && last != lastSegmentOf_.end() && last->second == url);
}

void ReplyFence::blockingStarted() {
    std::lock_guard lock(mutex_);
    ++blocking_;
}

void ReplyFence::blockingAnswered(const std::string& playlist) {
    std::lock_guard lock(mutex_);
    --blocking_;
    answered(playlist, false);
}

void ReplyFence::replied(const std::string& url) {
    std::lock_guard lock(mutex_);
    // A playlist's own URL names its stream; a segment's is looked up.
    const auto stream = streams_.count(url) ? url : streamOf(url);
    // Only moves a reply time already recorded, and uses `find` so that a late write does not
    // bring back a stream that `admitNew` cleared.
    if (auto found = streams_.find(stream); found != streams_.end() && found->second.lastReply)
        found->second.lastReply = Clock::now();
}

void ReplyFence::raiseLocked() {
    up_ = true;
    holdBelow_ = std::numeric_limits<std::uint64_t>::max();
}

void ReplyFence::raise() {
    std::lock_guard lock(mutex_);
    raiseLocked();
}

// Splits old requests from new ones without lowering the fence. With `arrivals_` at 5, requests 0
// to 4 stay held and count as cancelled, while number 5 passes at once. Nobody needs waking, since
// the waiters all have numbers below the new threshold.
void ReplyFence::admitNew() {
    std::lock_guard lock(mutex_);
    holdBelow_ = arrivals_;
    cancelledBelow_ = arrivals_;
    streams_.clear();
    passed_.clear();
}

void ReplyFence::lower() {
    std::lock_guard lock(mutex_);
    up_ = false;
    holdThroughStop_ = false;
    changed_.notify_all();
}

void ReplyFence::raiseThroughStop() {
    std::lock_guard lock(mutex_);
    raiseLocked();
    holdThroughStop_ = true;
}

// Releases held replies unless `raiseThroughStop` was called, whose flag lasts until `lower`.
// After a stop, a plain `raise` on its own holds nothing.
void ReplyFence::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

void ReplyFence::requestStarted(const Request& request) {
    if (request.kind != Kind::segment) {
        blockingStarted();
        return;
    }
    const auto number = segmentArrived(request.url);
    // Locked only now, because `segmentArrived` takes the mutex itself.
    std::lock_guard lock(mutex_);
    numberOfRequest_[request.id] = number;
}

void ReplyFence::playlistListed(const Request& request, const std::vector<std::string>& segments,
                                bool ended) {
    listSegments(request.url, segments, ended);
}

std::optional<std::uint64_t> ReplyFence::numberOf(const Request& request, bool forget) {
    std::lock_guard lock(mutex_);
    const auto found = numberOfRequest_.find(request.id);
    if (found == numberOfRequest_.end())
        return std::nullopt;
    const auto number = found->second;
    if (forget)
        numberOfRequest_.erase(found);
    return number;
}

void ReplyFence::replyReady(const Request& request, Clock::time_point answerBy) {
    // Only segment requests have a number, so playlist and key replies are never held.
    // `requestEnded` still needs the number, hence it is not forgotten here.
    if (const auto number = numberOf(request, false))
        waitToReply(*number, std::min(Clock::now() + kLongestHold, answerBy));
}

void ReplyFence::requestEnded(const Request& request) {
    if (request.kind != Kind::segment) {
        // A key names no stream.
        blockingAnswered(request.kind == Kind::playlist ? request.url : std::string());
        return;
    }
    if (const auto number = numberOf(request, true))
        segmentAnswered(request.url, *number);
}

void ReplyFence::replyWritten(const std::string& url) {
    replied(url);
}

void ReplyFence::stopping() {
    stop();
}

ReplyFence::Activity ReplyFence::activity() const {
    std::lock_guard lock(mutex_);
    Activity activity;
    const auto now = Clock::now();
    for (const auto& [key, stream] : streams_) {
        // A stream is awaited when its last request was answered, more media should follow and
        // nothing newer has arrived. Arrival at 10 s, reply at 12 s and now 15 s gives 3 s.
        const bool awaited = stream.inFlight.empty() && stream.lastReply && !stream.ended &&
                             (!stream.lastArrival || *stream.lastReply > *stream.lastArrival);
        if (!awaited)
            continue;
        const double since = std::chrono::duration<double>(now - *stream.lastReply).count();
        // The most recent reply among the awaited streams wins: 3 s and 1 s give 1 s. With no
        // stream awaited the value stays unset.
        activity.sinceAwaitedReply = std::min(since, activity.sinceAwaitedReply.value_or(since));
    }
    activity.blockingRequests = blocking_;
    activity.heldReplies = held_;
    activity.repliesUnderWay = static_cast<int>(passed_.size());
    return activity;
}

} // namespace zel::platform::av
