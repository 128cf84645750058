#include "BusMessageHandler.hpp"

#include "GstErrorMapping.hpp"
#include "GstRefTraits.hpp"

#include <gst/gst.h>

#include <utility>
#include <vector>

namespace zel::platform::av {

namespace {

std::string sourceName(GstMessage* message) {
    return GST_MESSAGE_SRC_NAME(message) ? GST_MESSAGE_SRC_NAME(message) : "";
}

PipelineStreamInfo streamInfo(GstStream* stream) {
    PipelineStreamInfo info;
    info.id = gst_stream_get_stream_id(stream) ? gst_stream_get_stream_id(stream) : "";
    const auto type = gst_stream_get_stream_type(stream);
    info.isAudio = (type & GST_STREAM_TYPE_AUDIO) != 0;
    info.isVideo = (type & GST_STREAM_TYPE_VIDEO) != 0;
    if (auto tags = GstRef<GstTagList>::adopt(gst_stream_get_tags(stream))) {
        gchar* language = nullptr;
        if (gst_tag_list_get_string(tags.get(), GST_TAG_LANGUAGE_CODE, &language) && language)
            info.languageCode = language;
        g_free(language);
    }
    return info;
}

} // namespace

BusMessageHandler::BusMessageHandler(GstElement* pipeline, const PipelineEvents& events)
    : pipeline_(pipeline), events_(events) {}

void BusMessageHandler::handle(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        onError(message);
        break;
    case GST_MESSAGE_EOS:
        onEndOfStream();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        onAsyncDone();
        break;
    case GST_MESSAGE_STATE_CHANGED:
        onStateChanged(message);
        break;
    case GST_MESSAGE_BUFFERING:
        onBuffering(message);
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        onDurationChanged();
        break;
    case GST_MESSAGE_STREAM_COLLECTION:
        onStreamCollection(message);
        break;
    case GST_MESSAGE_STREAMS_SELECTED:
        onStreamsSelected(message);
        break;
    case GST_MESSAGE_TAG:
        onTag(message);
        break;
    default:
        break;
    }
}

std::optional<double> BusMessageHandler::mediaBitrate() const {
    if (bitrates_.empty())
        return std::nullopt;
    double sum = 0;
    for (const auto& [source, bitrate] : bitrates_)
        sum += bitrate;
    return sum;
}

void BusMessageHandler::onError(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    // The adaptive demuxer attaches the last HTTP status of the stream that failed.
    std::optional<unsigned> httpStatus;
    const GstStructure* details = nullptr;
    gst_message_parse_error_details(message, &details);
    guint status = 0;
    if (details && gst_structure_get_uint(details, "http-status-code", &status))
        httpStatus = status;
    auto mapped = mediaErrorFromGst(error, debug ? debug : "", sourceName(message), httpStatus);
    g_clear_error(&error);
    g_free(debug);
    if (events_.failed)
        events_.failed(std::move(mapped));
}

void BusMessageHandler::onEndOfStream() {
    if (events_.endOfStream)
        events_.endOfStream();
}

void BusMessageHandler::onAsyncDone() {
    // A pause still settling when a seek is sent ends with an ASYNC_DONE of its own, posted
    // before the seek's flush: that one does not finish the seek.
    if (seekAwaitingFlush_ &&
        gst_element_get_state(pipeline_, nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC)
        return;
    seekAwaitingFlush_ = false;
    if (events_.prerolled)
        events_.prerolled();
}

void BusMessageHandler::onStateChanged(GstMessage* message) {
    if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_))
        return;
    GstState oldState, newState, pending;
    gst_message_parse_state_changed(message, &oldState, &newState, &pending);
    // The flush of a seek makes the pipeline lose its state: the next ASYNC_DONE is the seek's.
    if (oldState == newState && pending == newState)
        seekAwaitingFlush_ = false;
    if (events_.stateChanged && (newState == GST_STATE_PLAYING || oldState == GST_STATE_PLAYING))
        events_.stateChanged(newState == GST_STATE_PLAYING);
}

void BusMessageHandler::onBuffering(GstMessage* message) {
    if (!events_.buffering)
        return;
    gint percent = 0;
    gst_message_parse_buffering(message, &percent);
    events_.buffering(percent);
}

void BusMessageHandler::onDurationChanged() {
    if (events_.durationChanged)
        events_.durationChanged();
}

void BusMessageHandler::onStreamCollection(GstMessage* message) {
    GstRef<GstStreamCollection> collection;
    gst_message_parse_stream_collection(message, collection.out());
    std::vector<PipelineStreamInfo> streams;
    for (guint i = 0; collection && i < gst_stream_collection_get_size(collection.get()); ++i)
        streams.push_back(streamInfo(gst_stream_collection_get_stream(collection.get(), i)));
    collection.reset();
    if (events_.streamCollection)
        events_.streamCollection(std::move(streams));
}

void BusMessageHandler::onStreamsSelected(GstMessage* message) {
    std::vector<std::string> ids;
    for (guint i = 0; i < gst_message_streams_selected_get_size(message); ++i) {
        auto stream = GstRef<GstStream>::adopt(gst_message_streams_selected_get_stream(message, i));
        if (!stream)
            continue;
        if (const gchar* id = gst_stream_get_stream_id(stream.get()))
            ids.emplace_back(id);
    }
    if (events_.streamsSelected)
        events_.streamsSelected(std::move(ids));
}

void BusMessageHandler::onTag(GstMessage* message) {
    GstRef<GstTagList> tags;
    gst_message_parse_tag(message, tags.out());
    guint bitrate = 0;
    if (tags && gst_tag_list_get_uint(tags.get(), GST_TAG_BITRATE, &bitrate) &&
        GST_MESSAGE_SRC_NAME(message))
        bitrates_[GST_MESSAGE_SRC_NAME(message)] = bitrate;
}

} // namespace zel::platform::av
