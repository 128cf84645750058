/*
 * Sorts the messages of a GStreamer bus by type, copies what they carry into plain C++ values and
 * passes these to the callbacks in PipelineEvents, where a callback that isn't set is skipped.
 * Messages the pipeline thread posts itself arrive as application messages and take the same road,
 * told apart by the name of their structure. The one thing kept between messages is the bitrate
 * each element last announced, which raises no event and is read through mediaBitrate.
 */
#include "BusMessageHandler.hpp"

#include "GstErrorMapping.hpp"
#include "GstRefTraits.hpp"

#include <gst/gst.h>

#include <utility>
#include <vector>

namespace zel::platform::av {

namespace {

// The name is checked for null first, since a std::string can't be built from a null pointer.
std::string sourceName(GstMessage* message) {
    return GST_MESSAGE_SRC_NAME(message) ? GST_MESSAGE_SRC_NAME(message) : "";
}

// Copies everything out of the stream, so the result stays valid after the stream is freed.
PipelineStreamInfo streamInfo(GstStream* stream) {
    PipelineStreamInfo info;
    info.id = gst_stream_get_stream_id(stream) ? gst_stream_get_stream_id(stream) : "";
    // The type is a set of flags, so it is tested bit by bit; a stream that is neither audio nor
    // video leaves both fields false.
    const auto type = gst_stream_get_stream_type(stream);
    info.isAudio = (type & GST_STREAM_TYPE_AUDIO) != 0;
    info.isVideo = (type & GST_STREAM_TYPE_VIDEO) != 0;
    // gst_stream_get_tags hands over a reference, which adopt takes without adding another. It is
    // null for a stream without tags, and the language then stays unset.
    if (auto tags = GstRef<GstTagList>::adopt(gst_stream_get_tags(stream))) {
        gchar* language = nullptr;
        if (gst_tag_list_get_string(tags.get(), GST_TAG_LANGUAGE_CODE, &language) && language)
            info.languageCode = language;
        // The tag list gave out a copy of the string, which is ours to free; g_free accepts null.
        g_free(language);
    }
    return info;
}

} // namespace

// Both are kept without ownership, so they must outlive the handler. As `events_` is a reference,
// callbacks changed later take effect here too.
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
    case GST_MESSAGE_APPLICATION:
        onApplication(message);
        break;
    default:
        break;
    }
}

// Empty until a tag gave a bitrate, so that unknown isn't taken for zero. A video element at
// 2000000 and an audio element at 128000 give 2128000.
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
    // Hands out copies of the error and the debug text, which are freed below once the mapping has
    // read them.
    gst_message_parse_error(message, &error, &debug);
    // The adaptive demuxer attaches the last HTTP status of the stream that failed.
    std::optional<unsigned> httpStatus;
    const GstStructure* details = nullptr;
    // The details still belong to the message, so they are not freed.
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

// GStreamer posts this after the first preroll and again after a flushing seek, so `prerolled` can
// be called more than once for one pipeline.
void BusMessageHandler::onAsyncDone() {
    if (events_.prerolled)
        events_.prerolled();
}

void BusMessageHandler::onStateChanged(GstMessage* message) const {
    // Every element inside the pipeline posts its own state changes; only those of the pipeline as
    // a whole count.
    if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_))
        return;
    GstState oldState, newState, pending;
    gst_message_parse_state_changed(message, &oldState, &newState, &pending);
    // Only entering or leaving PLAYING is reported: PAUSED to PLAYING gives true, PLAYING to
    // PAUSED gives false, and READY to PAUSED gives nothing.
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
    // Fills in a reference of our own, which GstRef releases. If there is no collection the loop
    // doesn't run and an empty list is reported.
    gst_message_parse_stream_collection(message, collection.out());
    std::vector<PipelineStreamInfo> streams;
    for (guint i = 0; collection && i < gst_stream_collection_get_size(collection.get()); ++i)
        streams.push_back(streamInfo(gst_stream_collection_get_stream(collection.get(), i)));
    // The streams in it were only borrowed and are copied by now, so the collection can go before
    // the event, which may end the pipeline.
    collection.reset();
    if (events_.streamCollection)
        events_.streamCollection(std::move(streams));
}

void BusMessageHandler::onStreamsSelected(GstMessage* message) {
    std::vector<std::string> ids;
    for (guint i = 0; i < gst_message_streams_selected_get_size(message); ++i) {
        // Unlike the streams of a collection, each one here comes with its own reference, which
        // adopt releases at the end of the turn.
        auto stream = GstRef<GstStream>::adopt(gst_message_streams_selected_get_stream(message, i));
        if (!stream)
            continue;
        if (const gchar* id = gst_stream_get_stream_id(stream.get()))
            ids.emplace_back(id);
    }
    if (events_.streamsSelected)
        events_.streamsSelected(std::move(ids));
}

// A later tag from the same element replaces its earlier bitrate, so a change of quality isn't
// counted twice. Tags without a bitrate leave the old value in place.
void BusMessageHandler::onTag(GstMessage* message) {
    GstRef<GstTagList> tags;
    gst_message_parse_tag(message, tags.out());
    guint bitrate = 0;
    if (tags && gst_tag_list_get_uint(tags.get(), GST_TAG_BITRATE, &bitrate) &&
        GST_MESSAGE_SRC_NAME(message))
        bitrates_[GST_MESSAGE_SRC_NAME(message)] = bitrate;
}

} // namespace zel::platform::av

namespace zel::platform::av {

namespace {

// Empty when the field is missing or isn't a double: a number stored as an integer isn't
// converted.
std::optional<double> optionalDouble(const GstStructure* structure, const char* field) {
    gdouble value = 0;
    if (gst_structure_get_double(structure, field, &value))
        return value;
    return std::nullopt;
}

// A range needs both ends; a start without an end counts as no range.
std::optional<std::pair<double, double>> optionalRange(const GstStructure* structure,
                                                       const char* start, const char* end) {
    auto first = optionalDouble(structure, start);
    auto second = optionalDouble(structure, end);
    if (first && second)
        return std::make_pair(*first, *second);
    return std::nullopt;
}

} // namespace

// Structures with other names are ignored. The names must match the constants in the header that
// the posting side uses.
void BusMessageHandler::onApplication(GstMessage* message) {
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure)
        return;
    if (gst_structure_has_name(structure, kSeekLandedMessage)) {
        if (events_.seekLanded)
            events_.seekLanded();
    } else if (gst_structure_has_name(structure, kSeekRefusedMessage)) {
        if (events_.seekRefused)
            events_.seekRefused();
    } else if (gst_structure_has_name(structure, kStatusMessage)) {
        PipelineStatus status;
        gboolean asked = FALSE;
        // A missing field reads as false.
        status.askedDuration =
            gst_structure_get_boolean(structure, "asked-duration", &asked) && asked;
        // Fields left out of the message stay empty in the status, so the receiver can tell
        // unknown from zero.
        status.duration = optionalDouble(structure, "duration");
        status.seekable = optionalRange(structure, "seekable-start", "seekable-end");
        status.buffered = optionalRange(structure, "buffered-start", "buffered-end");
        status.downloadBitrate = optionalDouble(structure, "download-bitrate");
        if (events_.status)
            events_.status(std::move(status));
    }
}

} // namespace zel::platform::av
