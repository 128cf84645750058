#include "PipelineTeardown.hpp"

#include "GstBusRelay.hpp"
#include "GstRefTraits.hpp"
#include "OutstandingWork.hpp"
#include "PipelineThread.hpp"

#include <chrono>
#include <thread>
#include <utility>

namespace zel::platform::av {

namespace {

// Pipelines handed to a teardown and not freed yet.
OutstandingWork& teardowns() {
    static auto* work = new OutstandingWork();
    return *work;
}

void pipelineFreed(gpointer, GObject*) {
    teardowns().end();
}

} // namespace

void PipelineTeardown::start(Request request, PipelineThread* thread) {
    if (!request.pipeline)
        return;
    teardowns().begin();
    // GStreamer 1.22 can hang joining the demuxer's threads after a playlist error; giving
    // those threads a moment to settle first avoided the hang in trials.
    auto stop = [request = std::make_shared<Request>(std::move(request))] {
        if (auto before = std::exchange(request->beforeStop, nullptr))
            before();
        if (request->afterFailure)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        gst_element_set_state(request->pipeline.get(), GST_STATE_NULL);
        if (auto after = std::exchange(request->afterStop, nullptr))
            after();
        GstBusRelay::detach(request->pipeline.get());
        request->videoSink.reset();
        // The teardown ends when the pipeline is freed, not when our reference goes: a
        // reference kept anywhere holds its threads and HTTP connections open.
        g_object_weak_ref(G_OBJECT(request->pipeline.get()), pipelineFreed, nullptr);
        request->pipeline.reset();
    };
    if (thread)
        thread->close(std::move(stop));
    else
        std::thread(std::move(stop)).detach();
}

bool PipelineTeardown::waitForAll(double seconds) {
    return teardowns().waitUntilNone(seconds);
}

int PipelineTeardown::pending() {
    return teardowns().running();
}

} // namespace zel::platform::av
