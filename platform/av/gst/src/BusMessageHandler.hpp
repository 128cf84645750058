#pragma once

#include "PipelineEvents.hpp"

#include <map>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace zel::platform::av {

/// Turns a playbin's bus messages into pipeline events, on the main loop. An event may end
/// the pipeline and this handler with it, so each handler reports its event last.
class BusMessageHandler {
public:
    /// `pipeline` and `events` belong to the pipeline that owns this handler.
    BusMessageHandler(GstElement* pipeline, const PipelineEvents& events);

    void handle(GstMessage* message);

    /// A flushing seek was sent: completions posted before its flush are not its own.
    void seekStarted() { seekAwaitingFlush_ = true; }

    /// Bitrate of the media played, summed over the elements whose tags gave one.
    std::optional<double> mediaBitrate() const;

private:
    void onError(GstMessage* message);
    void onEndOfStream();
    void onAsyncDone();
    void onStateChanged(GstMessage* message);
    void onBuffering(GstMessage* message);
    void onDurationChanged();
    void onStreamCollection(GstMessage* message);
    void onStreamsSelected(GstMessage* message);
    void onTag(GstMessage* message);

    GstElement* pipeline_;
    const PipelineEvents& events_;
    std::map<std::string, double> bitrates_;
    bool seekAwaitingFlush_ = false;
};

} // namespace zel::platform::av
