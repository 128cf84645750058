#pragma once

#include "zel/platform/av/MetadataItem.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zel::platform::av {

/// Finds the ID3 timed metadata of an MPEG transport stream: the PES stream the program map
/// declares as ID3 metadata (stream type 0x15, format "ID3 "), each PES holding a tag, bare
/// or in metadata access-unit cells. The demuxer of the media
/// pipeline drops that stream, so the raw transport stream is read on the side. Bytes may
/// arrive in chunks of any size; malformed packets and tags are skipped.
class MpegTsId3Reader {
public:
    struct Tag {
        /// Seconds after the first timestamp of the stream since the last `reset()`.
        double offset = 0.0;
        std::vector<MetadataItem> items;
    };

    /// Reads `size` more bytes; returns the tags completed by them.
    std::vector<Tag> feed(const std::uint8_t* data, std::size_t size);
    /// Forgets partial packets and the time base, as after a flush.
    void reset();

private:
    void packet(const std::uint8_t* p);
    void section(std::uint16_t pid, const std::uint8_t* payload, std::size_t size, bool start);
    void pes(const std::uint8_t* payload, std::size_t size, bool start, std::uint16_t pid);
    void finishPes();
    void noteTimestamp(std::uint64_t pts);

    std::vector<std::uint8_t> pending_;
    std::optional<std::uint16_t> pmtPid_;
    std::optional<std::uint16_t> id3Pid_;
    std::vector<std::uint8_t> pesBuffer_;
    std::optional<std::uint64_t> firstPts_;
    std::vector<Tag> completed_;
};

/// The frames of one ID3v2 tag: text frames (and "TXXX:description") with their text, other
/// frames by id without text.
std::vector<MetadataItem> readId3Tag(const std::uint8_t* data, std::size_t size);

} // namespace zel::platform::av
