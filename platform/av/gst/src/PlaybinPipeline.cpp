#include "PlaybinPipeline.hpp"

#include "GstErrorMapping.hpp"
#include "zel/platform/av/MpegTsId3Reader.hpp"

#include "zel/platform/RunLoop.hpp"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <utility>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace zel::platform::av {

void ensureGstInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// Counts pipelines whose teardown thread has not finished yet.
struct TeardownRegistry {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;

    static TeardownRegistry& instance() {
        // Never destroyed: a teardown thread may outlive static destruction at exit.
        static auto* registry = new TeardownRegistry();
        return *registry;
    }
};

std::string elementFactoryName(GstElement* element) {
    auto* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

} // namespace

struct GstPipeline::Shared {
    std::mutex mutex;
    std::deque<GstMessage*> messages;
    bool drainPosted = false;
    bool closed = false;
    GstElement* demuxer = nullptr;
    // Touched on the main loop only.
    GstPipeline* owner = nullptr;

    ~Shared() {
        for (auto* message : messages)
            gst_message_unref(message);
        if (demuxer)
            gst_object_unref(demuxer);
    }
};

namespace {

using SharedPtr = std::shared_ptr<GstPipeline::Shared>;

void deleteSharedBox(gpointer data) {
    delete static_cast<SharedPtr*>(data);
}
void deleteSharedClosure(gpointer data, GClosure*) {
    delete static_cast<SharedPtr*>(data);
}

// Reads the ID3 timed metadata beside a transport-stream demuxer, which has no pad for it.
struct Id3Probe {
    std::weak_ptr<GstPipeline::Shared> shared;
    MpegTsId3Reader reader;
};

void postMetadata(const std::weak_ptr<GstPipeline::Shared>& weak,
                  std::vector<MpegTsId3Reader::Tag> tags) {
    RunLoop::main()->post([weak, tags = std::move(tags)] {
        auto shared = weak.lock();
        if (shared && shared->owner)
            shared->owner->deliverMetadata(tags);
    });
}

GstPadProbeReturn readId3(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& probe = *static_cast<Id3Probe*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            auto tags = probe.reader.feed(map.data, map.size);
            gst_buffer_unmap(buffer, &map);
            if (!tags.empty())
                postMetadata(probe.shared, std::move(tags));
        }
    } else if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
            probe.reader.reset();
    }
    return GST_PAD_PROBE_OK;
}

void attachId3Probe(GstElement* demuxer, const SharedPtr& shared) {
    GstPad* sink = gst_element_get_static_pad(demuxer, "sink");
    if (!sink)
        return;
    gst_pad_add_probe(
        sink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH), readId3,
        new Id3Probe{shared, {}}, [](gpointer data) { delete static_cast<Id3Probe*>(data); });
    gst_object_unref(sink);
}

} // namespace

void GstPipeline::deliverMetadata(const std::vector<MpegTsId3Reader::Tag>& tags) {
    if (!events_.metadata)
        return;
    for (const auto& tag : tags) {
        auto items = tag.items;
        for (auto& item : items)
            item.time = tag.offset;
        events_.metadata(std::move(items));
    }
}

GstPipeline::GstPipeline(const std::string& uri, Sync sync, GstPipelineEvents events)
    : shared_(std::make_shared<Shared>()), events_(std::move(events)) {
    ensureGstInitialized();
    shared_->owner = this;
    pipeline_ = gst_element_factory_make("playbin3", nullptr);
    if (!pipeline_)
        return;
    gst_object_ref_sink(pipeline_);
    g_object_set(pipeline_, "uri", uri.c_str(), nullptr);

    GstElement* audioSink = gst_element_factory_make("fakesink", "zel-audio-sink");
    g_object_set(audioSink, "sync", sync.sinksSync ? TRUE : FALSE, nullptr);
    videoSink_ = gst_element_factory_make("appsink", "zel-video-sink");
    if (videoSink_) {
        gst_object_ref_sink(videoSink_);
        // Any raw format in system memory: frames are turned into RGBA only when the view asks
        // for one, so no conversion sits in the playback path. Keeps only the newest frame;
        // nobody pulls, the view reads the last sample, and the end of the stream must not wait
        // for a reader.
        GstCaps* caps = gst_caps_from_string("video/x-raw");
        g_object_set(videoSink_, "caps", caps, "sync", sync.sinksSync ? TRUE : FALSE, "max-buffers",
                     1u, "drop", TRUE, "enable-last-sample", TRUE, "wait-on-eos", FALSE, nullptr);
        gst_caps_unref(caps);
    }
    g_object_set(pipeline_, "audio-sink", audioSink, "video-sink", videoSink_, nullptr);

    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
            // Returning DROP hands the message's reference to this handler: the queue keeps
            // it, or it is released here.
            auto shared = *static_cast<SharedPtr*>(data);
            bool post = false;
            {
                std::lock_guard lock(shared->mutex);
                if (!shared->closed) {
                    shared->messages.push_back(message);
                    post = !std::exchange(shared->drainPosted, true);
                    message = nullptr;
                }
            }
            if (message) {
                gst_message_unref(message);
                return GST_BUS_DROP;
            }
            if (post) {
                std::weak_ptr<Shared> weak = shared;
                RunLoop::main()->post([weak] {
                    auto shared = weak.lock();
                    if (shared && shared->owner)
                        shared->owner->drain();
                });
            }
            return GST_BUS_DROP;
        },
        new SharedPtr(shared_), deleteSharedBox);
    gst_object_unref(bus);

    g_signal_connect_data(pipeline_, "deep-element-added",
                          G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer data) {
                              auto& shared = *static_cast<SharedPtr*>(data);
                              const auto factory = elementFactoryName(element);
                              if (factory == "tsdemux")
                                  attachId3Probe(element, shared);
                              if (factory == "hlsdemux2") {
                                  std::lock_guard lock(shared->mutex);
                                  if (!shared->demuxer)
                                      shared->demuxer = GST_ELEMENT(gst_object_ref(element));
                              }
                          }),
                          new SharedPtr(shared_), deleteSharedClosure, GConnectFlags(0));

    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

GstPipeline::~GstPipeline() {
    if (pipeline_)
        tearDownAsync(false);
    shared_->owner = nullptr;
}

void GstPipeline::drain() {
    std::deque<GstMessage*> batch;
    {
        std::lock_guard lock(shared_->mutex);
        batch.swap(shared_->messages);
        shared_->drainPosted = false;
    }
    // hlsdemux2 posts one BUFFERING message per percent: only the last of a batch matters.
    GstMessage* lastBuffering = nullptr;
    for (auto* message : batch)
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_BUFFERING)
            lastBuffering = message;

    auto keep = shared_;
    for (auto* message : batch) {
        if (keep->owner != this || !pipeline_) {
            gst_message_unref(message);
            continue;
        }
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            auto mapped = mediaErrorFromGst(
                error, debug ? debug : "",
                GST_MESSAGE_SRC_NAME(message) ? GST_MESSAGE_SRC_NAME(message) : "");
            g_clear_error(&error);
            g_free(debug);
            if (events_.failed)
                events_.failed(std::move(mapped));
            break;
        }
        case GST_MESSAGE_EOS:
            if (events_.endOfStream)
                events_.endOfStream();
            break;
        case GST_MESSAGE_ASYNC_DONE:
            // A pause still settling when a seek is sent ends with an ASYNC_DONE of its own,
            // posted before the seek's flush: that one does not finish the seek.
            if (seekAwaitingFlush_ &&
                gst_element_get_state(pipeline_, nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC)
                break;
            seekAwaitingFlush_ = false;
            if (events_.prerolled)
                events_.prerolled();
            break;
        case GST_MESSAGE_STATE_CHANGED:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_)) {
                GstState oldState, newState, pending;
                gst_message_parse_state_changed(message, &oldState, &newState, &pending);
                // The flush of a seek makes the pipeline lose its state: the next ASYNC_DONE
                // is the seek's.
                if (oldState == newState && pending == newState)
                    seekAwaitingFlush_ = false;
                if (events_.stateChanged &&
                    (newState == GST_STATE_PLAYING || oldState == GST_STATE_PLAYING))
                    events_.stateChanged(newState == GST_STATE_PLAYING);
            }
            break;
        case GST_MESSAGE_BUFFERING:
            if (message == lastBuffering && events_.buffering) {
                gint percent = 0;
                gst_message_parse_buffering(message, &percent);
                events_.buffering(percent);
            }
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            if (events_.durationChanged)
                events_.durationChanged();
            break;
        case GST_MESSAGE_STREAM_COLLECTION: {
            GstStreamCollection* collection = nullptr;
            gst_message_parse_stream_collection(message, &collection);
            std::vector<GstStreamInfo> streams;
            for (guint i = 0; collection && i < gst_stream_collection_get_size(collection); ++i) {
                GstStream* stream = gst_stream_collection_get_stream(collection, i);
                GstStreamInfo info;
                info.id = gst_stream_get_stream_id(stream) ? gst_stream_get_stream_id(stream) : "";
                const auto type = gst_stream_get_stream_type(stream);
                info.isAudio = (type & GST_STREAM_TYPE_AUDIO) != 0;
                info.isVideo = (type & GST_STREAM_TYPE_VIDEO) != 0;
                if (GstTagList* tags = gst_stream_get_tags(stream)) {
                    gchar* language = nullptr;
                    if (gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &language) && language)
                        info.languageCode = language;
                    g_free(language);
                    gst_tag_list_unref(tags);
                }
                streams.push_back(std::move(info));
            }
            if (collection)
                gst_object_unref(collection);
            if (events_.streamCollection)
                events_.streamCollection(std::move(streams));
            break;
        }
        case GST_MESSAGE_STREAMS_SELECTED: {
            std::vector<std::string> ids;
            for (guint i = 0; i < gst_message_streams_selected_get_size(message); ++i) {
                GstStream* stream = gst_message_streams_selected_get_stream(message, i);
                if (stream) {
                    if (const gchar* id = gst_stream_get_stream_id(stream))
                        ids.emplace_back(id);
                    gst_object_unref(stream);
                }
            }
            if (events_.streamsSelected)
                events_.streamsSelected(std::move(ids));
            break;
        }
        case GST_MESSAGE_TAG: {
            GstTagList* tags = nullptr;
            gst_message_parse_tag(message, &tags);
            guint bitrate = 0;
            if (tags && gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate) &&
                GST_MESSAGE_SRC_NAME(message))
                bitrates_[GST_MESSAGE_SRC_NAME(message)] = bitrate;
            if (tags)
                gst_tag_list_unref(tags);
            break;
        }
        default:
            break;
        }
        gst_message_unref(message);
    }
}

void GstPipeline::setPlaying(bool playing) {
    if (pipeline_)
        gst_element_set_state(pipeline_, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

bool GstPipeline::seek(double seconds) {
    if (!pipeline_)
        return false;
    seekAwaitingFlush_ = true;
    // ACCURATE: with separate audio renditions a key-unit seek snaps a whole segment early.
    return gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   static_cast<gint64>(seconds * kNanosecondsPerSecond));
}

std::optional<double> GstPipeline::position() const {
    gint64 position = 0;
    if (pipeline_ && gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) &&
        position >= 0)
        return position / kNanosecondsPerSecond;
    return std::nullopt;
}

std::optional<double> GstPipeline::duration() const {
    gint64 duration = 0;
    if (pipeline_ && gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) &&
        duration > 0)
        return duration / kNanosecondsPerSecond;
    return std::nullopt;
}

std::optional<std::pair<double, double>> GstPipeline::seekableRange() const {
    if (!pipeline_)
        return std::nullopt;
    std::optional<std::pair<double, double>> result;
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    if (gst_element_query(pipeline_, query)) {
        gboolean seekable = FALSE;
        gint64 start = -1, end = -1;
        gst_query_parse_seeking(query, nullptr, &seekable, &start, &end);
        if (seekable && start >= 0 && end > start)
            result = std::make_pair(start / kNanosecondsPerSecond, end / kNanosecondsPerSecond);
    }
    gst_query_unref(query);
    return result;
}

std::optional<std::pair<double, double>> GstPipeline::bufferedRange() const {
    if (!pipeline_)
        return std::nullopt;
    std::optional<std::pair<double, double>> result;
    GstQuery* query = gst_query_new_buffering(GST_FORMAT_TIME);
    if (gst_element_query(pipeline_, query)) {
        GstFormat format = GST_FORMAT_UNDEFINED;
        gint64 start = -1, stop = -1;
        gst_query_parse_buffering_range(query, &format, &start, &stop, nullptr);
        if (format == GST_FORMAT_TIME && start >= 0 && stop > start)
            result = std::make_pair(start / kNanosecondsPerSecond, stop / kNanosecondsPerSecond);
    }
    gst_query_unref(query);
    if (result)
        return result;
    // The adaptive demuxer reports how much it holds ahead of the playback position.
    GstElement* demuxer = nullptr;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->demuxer)
            demuxer = GST_ELEMENT(gst_object_ref(shared_->demuxer));
    }
    auto now = position();
    if (demuxer && now) {
        guint64 video = 0, audio = 0;
        g_object_get(demuxer, "current-level-time-video", &video, "current-level-time-audio",
                     &audio, nullptr);
        const double ahead = std::max(video, audio) / kNanosecondsPerSecond;
        result = std::make_pair(*now, *now + ahead);
    }
    if (demuxer)
        gst_object_unref(demuxer);
    return result;
}

void GstPipeline::setVolume(double volume, bool muted) {
    if (pipeline_)
        g_object_set(pipeline_, "volume", volume, "mute", muted ? TRUE : FALSE, nullptr);
}

void GstPipeline::selectStreams(const std::vector<std::string>& ids) {
    if (!pipeline_ || ids.empty())
        return;
    GList* list = nullptr;
    for (const auto& id : ids)
        list = g_list_append(list, g_strdup(id.c_str()));
    gst_element_send_event(pipeline_, gst_event_new_select_streams(list));
    g_list_free_full(list, g_free);
}

std::optional<double> GstPipeline::downloadBitrate() const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->demuxer)
        return std::nullopt;
    guint bandwidth = 0;
    g_object_get(shared_->demuxer, "current-bandwidth", &bandwidth, nullptr);
    return bandwidth > 0 ? std::optional<double>(bandwidth) : std::nullopt;
}

std::optional<double> GstPipeline::mediaBitrate() const {
    if (bitrates_.empty())
        return std::nullopt;
    double sum = 0;
    for (const auto& [source, bitrate] : bitrates_)
        sum += bitrate;
    return sum;
}

std::optional<VideoFrame> GstPipeline::latestVideoFrame() const {
    if (!videoSink_)
        return std::nullopt;
    GstSample* sample = nullptr;
    g_object_get(videoSink_, "last-sample", &sample, nullptr);
    if (!sample)
        return std::nullopt;
    GstVideoInfo sampleInfo;
    if (gst_video_info_from_caps(&sampleInfo, gst_sample_get_caps(sample)) &&
        GST_VIDEO_INFO_FORMAT(&sampleInfo) != GST_VIDEO_FORMAT_RGBA) {
        GstCaps* rgba =
            gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
        GstSample* converted = gst_video_convert_sample(sample, rgba, GST_SECOND, nullptr);
        gst_caps_unref(rgba);
        gst_sample_unref(sample);
        if (!converted)
            return std::nullopt;
        sample = converted;
    }
    std::optional<VideoFrame> frame;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        frame = VideoFrame{
            GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
            GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
            GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) / kNanosecondsPerSecond : 0.0,
            std::vector<std::uint8_t>(map.data, map.data + map.size)};
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return frame;
}

void GstPipeline::tearDownAsync(bool afterFailure) {
    std::deque<GstMessage*> undelivered;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        undelivered.swap(shared_->messages);
    }
    // A queued message holds its source, often the pipeline, which holds this queue through
    // its signal closure: left queued, they would keep each other alive.
    for (auto* message : undelivered)
        gst_message_unref(message);
    shared_->owner = nullptr;
    GstElement* pipeline = std::exchange(pipeline_, nullptr);
    GstElement* videoSink = std::exchange(videoSink_, nullptr);
    if (!pipeline)
        return;
    auto& registry = TeardownRegistry::instance();
    {
        std::lock_guard lock(registry.mutex);
        ++registry.running;
    }
    // Stopping joins the demuxer's download threads; GStreamer 1.22 can hang there after a
    // playlist error, so this never runs on the main loop. Giving those threads a moment to
    // settle first avoided the hang in trials.
    std::thread([pipeline, videoSink, afterFailure, shared = shared_] {
        if (afterFailure)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        if (videoSink)
            gst_object_unref(videoSink);
        // The teardown ends when the pipeline is freed, not when our reference goes: a
        // reference kept anywhere holds its threads and HTTP connections open.
        g_object_weak_ref(
            G_OBJECT(pipeline),
            [](gpointer, GObject*) {
                auto& registry = TeardownRegistry::instance();
                std::lock_guard lock(registry.mutex);
                --registry.running;
                registry.done.notify_all();
            },
            nullptr);
        gst_object_unref(pipeline);
    }).detach();
}

bool GstPipeline::waitForTeardowns(double seconds) {
    auto& registry = TeardownRegistry::instance();
    std::unique_lock lock(registry.mutex);
    return registry.done.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return registry.running == 0; });
}

int GstPipeline::pendingTeardowns() {
    auto& registry = TeardownRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return registry.running;
}

} // namespace zel::platform::av
