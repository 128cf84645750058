#pragma once

#include "MediaRequestObserver.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zel::platform::av {

/// What the media proxy's server threads see of the pipeline's downloads while a seek is timed,
/// and a fence that holds segment replies back: an observer of the proxy's requests.
///
/// hlsdemux2 downloads the segments of each stream one after the other: once a segment reply
/// has been read and parsed, the stream asks for its next one, unless its playlist ended or its
/// buffer is full. A stream whose latest reply went out and which has not asked again since
/// may thus be about to start a download (see SeekGate). Streams are told apart by the media
/// playlist that lists their segments. The demuxer fetches playlists and keys blocking, on the
/// thread that also starts the segment downloads.
///
/// While the fence is up, a segment reply waits before it goes out, so that no stream
/// completes a download, and thus starts the next, while a seek is on its way. Requests that
/// arrive once the fence admits new ones (the seek is sent: the restarted streams' downloads)
/// are answered as usual; those held stay held until the fence is lowered (the seek cancels
/// them). Thread-safe.
class ReplyFence final : public MediaRequestObserver {
public:
    /// The longest a segment reply waits at the fence: a seek that has not come by then is not
    /// waited for.
    static constexpr auto kLongestHold = std::chrono::seconds(2);

    struct Activity {
        /// Seconds since the latest reply (segment, playlist or key) whose stream has asked for
        /// no segment since, and whose playlist goes on; none if every stream asked again.
        std::optional<double> sinceAwaitedReply;
        /// Playlist and key requests being served.
        int blockingRequests = 0;
        /// Segment replies waiting at the fence.
        int heldReplies = 0;
        /// Segment replies past the fence and not yet made. Each reaches its stream a moment
        /// later, which may then start a download: nothing may cancel it in that moment.
        int repliesUnderWay = 0;
    };

    /// The segments (absolute origin URLs) a media playlist lists; the last one ends the
    /// stream when the playlist `ended`.
    void listSegments(const std::string& playlist, const std::vector<std::string>& segments,
                      bool ended);
    /// A segment request arrived; the number it waits under at the fence.
    std::uint64_t segmentArrived(const std::string& url);
    /// Waits while the fence holds the reply to request `number`: until the fence is lowered
    /// or stops, or `deadline` passes.
    void waitToReply(std::uint64_t number, Clock::time_point deadline);
    /// The reply to segment request `number` is written now.
    void segmentAnswered(const std::string& url, std::uint64_t number);
    /// A playlist or key request is being served; then answered (`playlist`: the playlist's
    /// URL, empty for a key).
    void blockingStarted();
    void blockingAnswered(const std::string& playlist);
    /// A reply was written out to the end (`url`: the segment's or playlist's, else empty).
    void replied(const std::string& url);

    /// Segment replies wait, for every request that arrives until `admitNew`.
    void raise();
    /// Requests arriving from now on are answered as usual; held ones stay held. The seek
    /// sent now stops every stream: what they asked before no longer counts.
    void admitNew();
    /// Held replies go out.
    void lower();
    /// Held replies go out, and none are held any more: the proxy stops.
    void stop();
    /// Raises the fence for a pipeline's stop, which cancels every download as a seek does:
    /// replies held stay held when the proxy stops answering the rest, until `lower`.
    void raiseThroughStop();

    Activity activity() const;

    // What the proxy tells of its requests, in the terms above.
    void requestStarted(const Request& request) override;
    void playlistListed(const Request& request, const std::vector<std::string>& segments,
                        bool ended) override;
    void replyReady(const Request& request, Clock::time_point answerBy) override;
    void requestEnded(const Request& request) override;
    void replyWritten(const std::string& url) override;
    void stopping() override;

private:
    struct Stream {
        std::optional<Clock::time_point> lastArrival;
        std::optional<Clock::time_point> lastReply;
        bool ended = false;
        std::set<std::uint64_t> inFlight;
    };
    // The number a segment request of the proxy waits under; `forget` once it is answered.
    std::optional<std::uint64_t> numberOf(const Request& request, bool forget);
    // Called with the mutex held.
    std::string streamOf(const std::string& url) const;
    void raiseLocked();
    void answered(const std::string& stream, bool ended);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool up_ = false;
    bool stopped_ = false;
    bool holdThroughStop_ = false;
    std::uint64_t arrivals_ = 0;
    // Requests numbered below this are held while the fence is up.
    std::uint64_t holdBelow_ = 0;
    // Requests numbered below this came before the latest seek, which cancelled them.
    std::uint64_t cancelledBelow_ = 0;
    int blocking_ = 0;
    int held_ = 0;
    // Numbers of the segment requests whose replies passed the fence and are not made yet.
    std::set<std::uint64_t> passed_;
    // Keyed by media playlist URL; keys and segments no playlist listed share the empty key.
    std::map<std::string, Stream> streams_;
    std::map<std::string, std::string> streamOfSegment_;
    std::map<std::string, std::vector<std::string>> segmentsOf_;
    std::map<std::string, std::string> lastSegmentOf_;
    // The number each segment request of the proxy waits under, by the proxy's request id.
    std::map<std::uint64_t, std::uint64_t> numberOfRequest_;
};

} // namespace zel::platform::av
