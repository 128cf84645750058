#include "PlaybinPipeline.hpp"

#include "BusMessageHandler.hpp"
#include "GstBusRelay.hpp"
#include "GstRefTraits.hpp"
#include "Id3Probe.hpp"
#include "PipelineTeardown.hpp"
#include "VideoFrameReader.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ThreadHandOff.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace zel::platform::av {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

std::atomic<long> livePipelines{0};
std::atomic<long> durationAndSeekingQueryCount{0};

void ensureGstInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string elementFactoryName(GstElement* element) {
    auto* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

} // namespace

// What the pipeline's streaming threads share with the pipeline object on the main loop.
struct PlaybinPipeline::Shared {
    std::mutex mutex;
    // The adaptive demuxer, once the pipeline made one: the main loop reads its levels.
    GstRef<GstElement> demuxer;
    // Touched on the main loop only.
    PlaybinPipeline* owner = nullptr;
};

namespace {

using SharedPtr = std::shared_ptr<PlaybinPipeline::Shared>;

void deleteSharedClosure(gpointer data, GClosure*) {
    ZEL_HAND_OFF_ACQUIRE(data);
    delete static_cast<SharedPtr*>(data);
}

} // namespace

PlaybinPipeline::PlaybinPipeline(const std::string& uri, Sync sync, PipelineEvents events)
    : shared_(std::make_shared<Shared>()), events_(std::move(events)) {
    livePipelines.fetch_add(1, std::memory_order_relaxed);
    ensureGstInitialized();
    shared_->owner = this;
    pipeline_ = GstRef<GstElement>::sink(gst_element_factory_make("playbin3", nullptr));
    if (!pipeline_)
        return;
    g_object_set(pipeline_.get(), "uri", uri.c_str(), nullptr);

    audioSink_ = GstRef<GstElement>::sink(gst_element_factory_make("fakesink", "zel-audio-sink"));
    if (audioSink_)
        g_object_set(audioSink_.get(), "sync", sync.sinksSync ? TRUE : FALSE, nullptr);
    video_ = std::make_unique<VideoFrameReader>(sync.sinksSync);
    // The pipeline takes references of its own to the sinks.
    g_object_set(pipeline_.get(), "audio-sink", audioSink_.get(), "video-sink", video_->sink(),
                 nullptr);

    messages_ = std::make_unique<BusMessageHandler>(pipeline_.get(), events_);
    bus_ = std::make_unique<GstBusRelay>(
        pipeline_.get(), [this](GstMessage* message) { messages_->handle(message); });

    auto* box = new SharedPtr(shared_);
    ZEL_HAND_OFF_RELEASE(box);
    g_signal_connect_data(pipeline_.get(), "deep-element-added",
                          G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer data) {
                              // Made here, read on a streaming thread that GStreamer's own
                              // task pool may have started long before.
                              ZEL_HAND_OFF_ACQUIRE(data);
                              elementAdded(element, *static_cast<SharedPtr*>(data));
                          }),
                          box, deleteSharedClosure, GConnectFlags(0));

    gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
}

PlaybinPipeline::~PlaybinPipeline() {
    if (pipeline_)
        tearDownAsync(false);
    shared_->owner = nullptr;
    // After the teardown has registered, so that a pipeline on its way out is never uncounted.
    livePipelines.fetch_sub(1, std::memory_order_relaxed);
}

void PlaybinPipeline::elementAdded(GstElement* element, const std::shared_ptr<Shared>& shared) {
    const auto factory = elementFactoryName(element);
    if (factory == "tsdemux") {
        std::weak_ptr<Shared> weak = shared;
        Id3Probe::attach(element, [weak](std::vector<MpegTsId3Reader::Tag> tags) {
            RunLoop::postToMain([weak, tags = std::move(tags)] {
                auto shared = weak.lock();
                if (shared && shared->owner)
                    shared->owner->deliverMetadata(tags);
            });
        });
    }
    if (factory == "hlsdemux2") {
        std::lock_guard lock(shared->mutex);
        if (!shared->demuxer)
            shared->demuxer = GstRef<GstElement>::share(element);
    }
}

void PlaybinPipeline::deliverMetadata(const std::vector<MpegTsId3Reader::Tag>& tags) {
    if (!events_.metadata)
        return;
    for (const auto& tag : tags) {
        auto items = tag.items;
        for (auto& item : items)
            item.time = tag.offset;
        events_.metadata(std::move(items));
    }
}

void PlaybinPipeline::setPlaying(bool playing) {
    if (pipeline_)
        gst_element_set_state(pipeline_.get(), playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

bool PlaybinPipeline::seek(double seconds) {
    if (!pipeline_)
        return false;
    messages_->seekStarted();
    // ACCURATE: with separate audio renditions a key-unit seek snaps a whole segment early.
    return gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   static_cast<gint64>(seconds * kNanosecondsPerSecond));
}

long PlaybinPipeline::durationAndSeekingQueries() {
    return durationAndSeekingQueryCount.load(std::memory_order_relaxed);
}

long PlaybinPipeline::liveCount() {
    return livePipelines.load(std::memory_order_relaxed) + PipelineTeardown::pending();
}

std::optional<double> PlaybinPipeline::position() const {
    if (!pipeline_)
        return std::nullopt;
    // playbin3 answers with the furthest position of its sinks, which it reaches through
    // three levels of bins. Its sinks are these two: asked directly, they give the same answer
    // for a fraction of the work, and the position is asked ten times a second while playing.
    gint64 furthest = -1;
    for (GstElement* sink : {audioSink_.get(), video_ ? video_->sink() : nullptr}) {
        gint64 at = -1;
        if (sink && gst_element_query_position(sink, GST_FORMAT_TIME, &at))
            furthest = std::max(furthest, at);
    }
    if (furthest < 0 && !gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &furthest))
        return std::nullopt;
    if (furthest >= 0)
        return furthest / kNanosecondsPerSecond;
    return std::nullopt;
}

std::optional<double> PlaybinPipeline::duration() const {
    durationAndSeekingQueryCount.fetch_add(1, std::memory_order_relaxed);
    gint64 duration = 0;
    if (pipeline_ && gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &duration) &&
        duration > 0)
        return duration / kNanosecondsPerSecond;
    return std::nullopt;
}

std::optional<std::pair<double, double>> PlaybinPipeline::seekableRange() const {
    if (!pipeline_)
        return std::nullopt;
    durationAndSeekingQueryCount.fetch_add(1, std::memory_order_relaxed);
    auto query = GstRef<GstQuery>::adopt(gst_query_new_seeking(GST_FORMAT_TIME));
    if (!gst_element_query(pipeline_.get(), query.get()))
        return std::nullopt;
    gboolean seekable = FALSE;
    gint64 start = -1, end = -1;
    gst_query_parse_seeking(query.get(), nullptr, &seekable, &start, &end);
    if (seekable && start >= 0 && end > start)
        return std::make_pair(start / kNanosecondsPerSecond, end / kNanosecondsPerSecond);
    return std::nullopt;
}

std::optional<std::pair<double, double>> PlaybinPipeline::bufferedRange() const {
    if (!pipeline_)
        return std::nullopt;
    {
        auto query = GstRef<GstQuery>::adopt(gst_query_new_buffering(GST_FORMAT_TIME));
        if (gst_element_query(pipeline_.get(), query.get())) {
            GstFormat format = GST_FORMAT_UNDEFINED;
            gint64 start = -1, stop = -1;
            gst_query_parse_buffering_range(query.get(), &format, &start, &stop, nullptr);
            if (format == GST_FORMAT_TIME && start >= 0 && stop > start)
                return std::make_pair(start / kNanosecondsPerSecond, stop / kNanosecondsPerSecond);
        }
    }
    // The adaptive demuxer reports how much it holds ahead of the playback position.
    GstRef<GstElement> demuxer;
    {
        std::lock_guard lock(shared_->mutex);
        demuxer = GstRef<GstElement>::share(shared_->demuxer.get());
    }
    auto now = position();
    if (!demuxer || !now)
        return std::nullopt;
    guint64 video = GST_CLOCK_TIME_NONE, audio = GST_CLOCK_TIME_NONE;
    g_object_get(demuxer.get(), "current-level-time-video", &video, "current-level-time-audio",
                 &audio, nullptr);
    // A level the demuxer does not know (this GStreamer reports none for both while it plays)
    // reads as the largest value, which would put the loaded end at the end of time: no range
    // is better than that.
    guint64 level = 0;
    bool known = false;
    for (guint64 each : {video, audio})
        if (GST_CLOCK_TIME_IS_VALID(each)) {
            level = std::max(level, each);
            known = true;
        }
    if (!known)
        return std::nullopt;
    return std::make_pair(*now, *now + level / kNanosecondsPerSecond);
}

void PlaybinPipeline::setVolume(double volume, bool muted) {
    if (pipeline_)
        g_object_set(pipeline_.get(), "volume", volume, "mute", muted ? TRUE : FALSE, nullptr);
}

void PlaybinPipeline::selectStreams(const std::vector<std::string>& ids) {
    if (!pipeline_ || ids.empty())
        return;
    GList* list = nullptr;
    for (const auto& id : ids)
        list = g_list_append(list, g_strdup(id.c_str()));
    // The pipeline takes the event's reference.
    gst_element_send_event(pipeline_.get(), gst_event_new_select_streams(list));
    g_list_free_full(list, g_free);
}

std::optional<double> PlaybinPipeline::downloadBitrate() const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->demuxer)
        return std::nullopt;
    guint bandwidth = 0;
    g_object_get(shared_->demuxer.get(), "current-bandwidth", &bandwidth, nullptr);
    return bandwidth > 0 ? std::optional<double>(bandwidth) : std::nullopt;
}

std::optional<double> PlaybinPipeline::mediaBitrate() const {
    return messages_ ? messages_->mediaBitrate() : std::nullopt;
}

std::optional<VideoFrame> PlaybinPipeline::latestVideoFrame() const {
    return video_ ? video_->latestFrame() : std::nullopt;
}

void PlaybinPipeline::tearDownAsync(bool afterFailure) {
    if (bus_)
        bus_->close();
    shared_->owner = nullptr;
    {
        // Only the pipeline may hold the demuxer now, so that both go together on the
        // teardown thread rather than the demuxer lingering on after its pipeline.
        std::lock_guard lock(shared_->mutex);
        shared_->demuxer.reset();
    }
    // The pipeline's own reference is the last: the sink goes with it on the teardown thread.
    audioSink_.reset();
    auto pipeline = std::move(pipeline_);
    auto videoSink = video_ ? video_->releaseSink() : GstRef<GstElement>();
    if (!pipeline)
        return;
    PipelineTeardown::start({std::move(pipeline), std::move(videoSink), afterFailure, shared_});
}

} // namespace zel::platform::av
