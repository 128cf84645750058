#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace zel::platform::av {

/// Sends a pipeline's flushing seeks only when no stream of hlsdemux2 can be half-way through
/// starting a segment download.
///
/// hlsdemux2 1.22.0 queues each segment download for its download thread, which sends it a
/// moment later. A seek stops every stream and cancels its download; a download still in
/// that queue is not cancelled but sent anyway, and its completion then reaches the stream
/// after the seek restarted it and started a new download on the same request: the process
/// aborts (download_request_set_uri: in_use) or the stream takes stale data. A stream queues
/// its next download at the end of handling the previous one's completion (tens of
/// milliseconds of parsing), and the demuxer takes a seek right after the handling under way,
/// so a seek that comes while a stream digests a segment reply is the one at risk.
///
/// libsoup 3.2 has a second such moment: a download cancelled after its reply's headers came
/// but before the download thread took the reply's body stream crashes that thread (the
/// stream's close reads the message's finished I/O). A reply being made, or just made, must
/// thus reach its stream before a seek goes.
///
/// The proxy sees every request once it was sent and every reply it wrote. A seek waits here
/// with the proxy's segment replies held back, so that no stream completes a download while
/// it waits or while the seek is on its way, until no playlist or key request is being
/// served (the demuxer waits on those and may start a download right after), no segment reply
/// is under way, and every stream
/// that got a reply has asked for its next download since (it is then held), or has not for
/// `settle` seconds (its buffer is full), or reached the end of its playlist. It never waits
/// longer than `bound`. Requests that arrive once the seek is sent are answered as usual; the
/// held ones (which the seek cancels) go out once it landed.
///
/// On the main loop.
class SeekGate {
public:
    /// What the proxy saw of the pipeline's requests.
    struct Activity {
        /// Seconds since the latest reply whose stream has not asked for its next download
        /// since (and whose playlist goes on); none if there is no such stream.
        std::optional<double> sinceAwaitedReply;
        /// Playlist and key requests being served.
        int blockingRequests = 0;
        /// Segment replies being made, past the fence.
        int repliesUnderWay = 0;
    };
    /// Seconds until `activity` is settled for a seek by `settle`, if nothing changes: 0 when
    /// it is, none while a request is served or a reply is under way.
    static std::optional<double> quietLeft(const Activity& activity, double settle);

    /// The downloads a gate times seeks against: the pipeline's proxy.
    class Downloads {
    public:
        virtual ~Downloads() = default;
        /// Segment replies wait, for requests that arrive until `admitNew`.
        virtual void hold() = 0;
        /// Requests arriving from now on are answered as usual; held ones stay held.
        virtual void admitNew() = 0;
        /// Held replies go out.
        virtual void release() = 0;
        virtual Activity activity() const = 0;
    };

    struct Timing {
        /// How long after a reply a stream that has not asked again is taken as idle: longer
        /// than a stream takes from a reply to the proxy receiving its next request.
        double settle;
        /// The longest a seek waits.
        double bound;
        /// How often a waiting seek looks at the downloads again.
        double poll;
    };
    static const Timing kTiming;

    explicit SeekGate(std::shared_ptr<Downloads> downloads, Timing timing = kTiming);
    ~SeekGate();
    SeekGate(const SeekGate&) = delete;
    SeekGate& operator=(const SeekGate&) = delete;

    /// Calls `send` (which sends the seek) once the downloads settled or `bound` passed; at
    /// once when they are settled already. A seek waiting meanwhile is replaced.
    void pass(std::function<void()> send);
    /// The seek sent has landed or was refused: the replies held for it go out.
    void seekDone();
    /// Drops a waiting seek and lets held replies go.
    void cancel();
    bool waiting() const;
    /// How long the last seek sent waited, in seconds.
    double lastWait() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace zel::platform::av
