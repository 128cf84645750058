/*
 * Taps the buffers entering a demuxer's sink pad and passes completed ID3 tags to a callback,
 * while the stream flows on unchanged. `attach` ties a heap object to the pad; `onPadData` then
 * routes buffers to `read` and the end of a flush to `flushed`, both working on the same reader.
 */
#include "Id3Probe.hpp"

#include "GstRefTraits.hpp"

#include "zel/platform/ThreadHandOff.hpp"

#include <gst/gst.h>

#include <utility>

namespace zel::platform::av {

namespace {

GstPadProbeReturn onPadData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& probe = *static_cast<Id3Probe*>(data);
    // Buffers and flushes reach the probe on different threads, ordered by the pad's stream
    // lock and, first of all, after `attach` on yet another thread.
    ZEL_HAND_OFF_ACQUIRE(&probe);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        probe.read(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        // FLUSH_START is not serialized with the buffers, so the reader is reset only at
        // FLUSH_STOP, which is.
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
            probe.flushed();
    }
    ZEL_HAND_OFF_RELEASE(&probe);
    return GST_PAD_PROBE_OK;
}

} // namespace

void Id3Probe::attach(GstElement* demuxer, TagsRead tagsRead) {
    auto sink = GstRef<GstPad>::adopt(gst_element_get_static_pad(demuxer, "sink"));
    if (!sink)
        return;
    auto* probe = new Id3Probe(std::move(tagsRead));
    // Has to come before the probe is added: a buffer may reach `onPadData` on the streaming
    // thread before `gst_pad_add_probe` returns.
    ZEL_HAND_OFF_RELEASE(probe);
    gst_pad_add_probe(sink.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      onPadData, probe, [](gpointer data) {
                          ZEL_HAND_OFF_ACQUIRE(data);
                          delete static_cast<Id3Probe*>(data);
                      });
}

void Id3Probe::read(GstBuffer* buffer) {
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    auto tags = reader_.feed(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    if (!tags.empty())
        tagsRead_(std::move(tags));
}

void Id3Probe::flushed() {
    reader_.reset();
}

} // namespace zel::platform::av
