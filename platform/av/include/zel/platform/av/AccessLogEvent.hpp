#pragma once

namespace zel::platform::av {

/// One entry of an item's access log.
struct AccessLogEvent {
    /// Measured download throughput in bits per second; NaN when unknown.
    double observedBitrate = 0.0;
    /// Bitrate of the media being played, bits per second; NaN when unknown.
    double indicatedBitrate = 0.0;

    friend bool operator==(const AccessLogEvent&, const AccessLogEvent&) = default;
};

} // namespace zel::platform::av
