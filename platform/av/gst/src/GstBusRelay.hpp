#pragma once

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace zel::platform::av {

/// Carries a pipeline's bus messages from the streaming threads to the main loop: a sync
/// handler queues each message where it is posted, and one drain per batch runs on the main
/// loop and hands the batch to `handler` in order. Floods are coalesced: of a batch's
/// BUFFERING messages only the last is handed on.
class GstBusRelay {
public:
    /// Gets each message on the main loop, lent for the call. It may destroy the relay; the
    /// rest of the batch is then released undelivered.
    using Handler = std::function<void(GstMessage*)>;

    GstBusRelay(GstElement* pipeline, Handler handler);
    ~GstBusRelay();
    GstBusRelay(const GstBusRelay&) = delete;
    GstBusRelay& operator=(const GstBusRelay&) = delete;

    /// Stops collecting: messages posted from now on are released where they are posted, and
    /// those still queued are released now.
    void close();

    /// Removes the relay's sync handler from the bus of `pipeline`, which frees its share of
    /// the queue. For a stopped pipeline, whose threads post no more.
    static void detach(GstElement* pipeline);

    struct Queue;

private:
    void drain();

    std::shared_ptr<Queue> queue_;
    Handler handler_;
};

} // namespace zel::platform::av
