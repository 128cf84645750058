#pragma once

#include "GstRef.hpp"

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;

namespace zel::platform::av {

class PipelineThread;

/// Stops pipelines and lets them go on threads of their own, and counts the ones not freed
/// yet. Stopping joins the demuxer's download threads, which can hang, so it never runs on the
/// main loop.
class PipelineTeardown {
public:
    struct Request {
        GstRef<GstElement> pipeline;
        /// Dropped once the pipeline stopped.
        GstRef<GstElement> videoSink;
        /// After a failure the demuxer's threads get a moment to settle first.
        bool afterFailure = false;
        /// Kept until the pipeline was let go: what its callbacks share with the main loop.
        std::shared_ptr<void> keepAlive;
        /// Run on the teardown's thread just before the pipeline stops, and just after.
        std::function<void()> beforeStop;
        std::function<void()> afterStop;
    };

    /// Starts the teardown, as the last task of `thread` when given (after the call under
    /// way there), else on a thread of its own; the caller does not wait.
    static void start(Request request, PipelineThread* thread = nullptr);

    /// Waits until every pipeline handed to `start` stopped and was freed, at most `seconds`;
    /// returns whether they were.
    static bool waitForAll(double seconds);
    static int pending();
};

} // namespace zel::platform::av
