#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace zel::platform::av {

/// The one thread on which a pipeline's calls that can wait on the network run: seeks, state
/// changes, queries that reach the adaptive demuxer, stream selection. hlsdemux2 fetches
/// playlists blocking inside a seek, and a state change or a query waits on the locks a seek
/// holds: none of that may run on the main loop. Tasks run one at a time, in order, so that
/// the pipeline never sees two of our seeks at once. The thread lets go of itself: once
/// closed, what is queued is dropped and the task under way finishes on its own; whoever
/// needs the pipeline gone waits for the pipeline's own reference count (see
/// PipelineTeardown), which a task's captured reference holds.
class PipelineThread {
public:
    using Task = std::function<void()>;

    PipelineThread();
    ~PipelineThread();
    PipelineThread(const PipelineThread&) = delete;
    PipelineThread& operator=(const PipelineThread&) = delete;

    /// Queues `task`; dropped unrun once the thread is closed.
    void run(Task task);
    /// Drops what is queued and runs `last` (if any) after the task under way, as the
    /// thread's final task; the thread then ends, without being waited for.
    void close(Task last = nullptr);
    /// Runs what the pipeline's elements queued on this thread's own main context: hlsdemux2
    /// binds the completion of a download it starts inside a call (a seek) to the calling
    /// thread's context, and the download counts as busy until that completion ran. On the
    /// pipeline thread only; it does so by itself between tasks.
    static void dispatchPending();
    /// Tasks queued or running; for tests.
    std::size_t pendingTasks() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace zel::platform::av
