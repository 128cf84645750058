#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

/// An HLS stream (12 s, 2 s segments, picture and sound) whose MPEG-TS segments carry ID3
/// timed metadata in a stream of their own, as broadcasters announce ad breaks. Made with
/// ffmpeg on first use and cached in the temporary folder: `id3/index.m3u8`.
///
/// ffmpeg muxes ID3 only from an input that already has a timed-ID3 stream, so a small
/// transport stream holding just the tags is written first and mapped in as a data stream.
class HlsId3TestMedia {
public:
    /// Each tag: seconds into the stream and the text of one TXXX frame (description "ad"),
    /// in the order they are carried. A TIT2 title frame stands at 0 s.
    static const std::vector<std::pair<double, std::string>>& tags();
    /// The folder holding `id3/`; throws when ffmpeg fails.
    static const std::filesystem::path& folder();
};

} // namespace zel::test
