#pragma once

#include "zel/platform/av/MpegTsId3Reader.hpp"

#include <functional>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstElement GstElement;

namespace zel::platform::av {

/// Reads the ID3 timed metadata beside a transport-stream demuxer, which has no pad for it:
/// a probe on the demuxer's input feeds the raw stream to an MpegTsId3Reader, and a flush
/// starts the reader over. Runs on the demuxer's streaming thread.
class Id3Probe {
public:
    /// Gets the tags each buffer completed, on the streaming thread.
    using TagsRead = std::function<void(std::vector<MpegTsId3Reader::Tag>)>;

    /// Puts a probe on the sink pad of `demuxer`; the pad owns it and frees it with the probe.
    static void attach(GstElement* demuxer, TagsRead tagsRead);

    void read(GstBuffer* buffer);
    void flushed();

private:
    explicit Id3Probe(TagsRead tagsRead) : tagsRead_(std::move(tagsRead)) {}

    MpegTsId3Reader reader_;
    TagsRead tagsRead_;
};

} // namespace zel::platform::av
