#pragma once

#include <optional>
#include <string>

namespace zel::platform::av {

/// One timed-metadata item carried in the stream (an ID3 frame, for HLS).
struct MetadataItem {
    /// The frame or key name ("TIT2", "TXXX:ad", "title").
    std::string key;
    /// The value read as text; absent when the value is not text.
    std::optional<std::string> stringValue;
    /// Media time at which the item applies.
    double time = 0.0;

    friend bool operator==(const MetadataItem&, const MetadataItem&) = default;
};

} // namespace zel::platform::av
