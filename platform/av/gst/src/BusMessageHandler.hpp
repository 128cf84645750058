#pragma once

#include "PipelineEvents.hpp"

#include <map>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace zel::platform::av {

// Application messages the pipeline thread posts on the bus, so that they reach the main loop
// in order with the pipeline's own.
inline constexpr const char* kSeekLandedMessage = "zel-seek-landed";
inline constexpr const char* kSeekRefusedMessage = "zel-seek-refused";
inline constexpr const char* kStatusMessage = "zel-status";

/// Turns a playbin's bus messages into pipeline events, on the main loop. An event may end
/// the pipeline and this handler with it, so each handler reports its event last.
class BusMessageHandler {
public:
    /// `pipeline` and `events` belong to the pipeline that owns this handler.
    BusMessageHandler(GstElement* pipeline, const PipelineEvents& events);

    void handle(GstMessage* message);

    /// Bitrate of the media played, summed over the elements whose tags gave one.
    std::optional<double> mediaBitrate() const;

private:
    void onError(GstMessage* message);
    void onEndOfStream();
    void onAsyncDone();
    void onStateChanged(GstMessage* message) const;
    void onBuffering(GstMessage* message);
    void onDurationChanged();
    void onStreamCollection(GstMessage* message);
    void onStreamsSelected(GstMessage* message);
    void onTag(GstMessage* message);
    void onApplication(GstMessage* message);

    GstElement* pipeline_;
    const PipelineEvents& events_;
    std::map<std::string, double> bitrates_;
};

} // namespace zel::platform::av
