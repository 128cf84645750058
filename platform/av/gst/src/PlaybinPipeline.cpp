#include "PlaybinPipeline.hpp"

#include "BusMessageHandler.hpp"
#include "GstBusRelay.hpp"
#include "GstRefTraits.hpp"
#include "Id3Probe.hpp"
#include "PipelineTeardown.hpp"
#include "PipelineThread.hpp"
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
// How often a seek's wait for its preroll looks whether the pipeline is being stopped.
constexpr GstClockTime kSeekLandingPoll = 10;

std::atomic<long> livePipelines{0};
std::atomic<long> durationAndSeekingQueryCount{0};
std::atomic<long> seekCount{0};
std::atomic<long> seeksUnderWay{0};
std::atomic<long> seeksAtOnce{0};

void ensureGstInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// A reference a task of the pipeline thread holds; copyable, as tasks are.
using ElementHandle = std::shared_ptr<GstElement>;

ElementHandle handle(GstElement* element) {
    if (!element)
        return {};
    gst_object_ref(element);
    return ElementHandle(element, [](GstElement* e) { gst_object_unref(e); });
}

void postApplicationMessage(GstElement* pipeline, GstStructure* structure) {
    gst_element_post_message(pipeline,
                             gst_message_new_application(GST_OBJECT(pipeline), structure));
}

std::string elementFactoryName(GstElement* element) {
    auto* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

// The position is what is heard: the audio sink's, where the item has sound, and else the
// video sink's. playbin3 would answer with the furthest of its sinks, and at the start of
// playing through a sound server that is the video sink's: it renders before the pipeline's
// latency (the sound server's buffer) is known, runs ahead of the sound by as much, then
// waits for the clock, and the position would stand still for that while (over a second
// through PulseAudio) though sound plays on. The sinks are asked directly, a fraction of the
// work of asking playbin3 through its three levels of bins, ten times a second while playing;
// a sink answers from its own segment and clock, and autoaudiosink passes the question to the
// one sink inside it.
std::optional<double> positionOfSinks(GstElement* pipeline, GstElement* audio, GstElement* video) {
    for (GstElement* sink : {audio, video}) {
        gint64 at = -1;
        if (sink && gst_element_query_position(sink, GST_FORMAT_TIME, &at) && at >= 0)
            return at / kNanosecondsPerSecond;
    }
    gint64 at = -1;
    if (gst_element_query_position(pipeline, GST_FORMAT_TIME, &at) && at >= 0)
        return at / kNanosecondsPerSecond;
    return std::nullopt;
}

} // namespace

// What the pipeline's streaming threads share with the pipeline object on the main loop.
struct PlaybinPipeline::Shared {
    std::mutex mutex;
    // The adaptive demuxer, once the pipeline made one: the main loop reads its levels.
    GstRef<GstElement> demuxer;
    // A status request is under way on the pipeline thread.
    std::atomic<bool> statusAsked{false};
    // The pipeline is being stopped: a seek stops waiting for its preroll.
    std::atomic<bool> stopping{false};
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

PlaybinPipeline::PlaybinPipeline(std::function<std::string()> uri, Sync sync, PipelineEvents events,
                                 Audio audio)
    : shared_(std::make_shared<Shared>()), events_(std::move(events)) {
    livePipelines.fetch_add(1, std::memory_order_relaxed);
    ensureGstInitialized();
    shared_->owner = this;
    pipeline_ = GstRef<GstElement>::sink(gst_element_factory_make("playbin3", nullptr));
    if (!pipeline_)
        return;

    if (audio == Audio::systemOutput)
        audioSink_ =
            GstRef<GstElement>::sink(gst_element_factory_make("autoaudiosink", "zel-audio-sink"));
    if (!audioSink_)
        audioSink_ =
            GstRef<GstElement>::sink(gst_element_factory_make("fakesink", "zel-audio-sink"));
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

    thread_ = std::make_unique<PipelineThread>();
    thread_->run([pipeline = handle(pipeline_.get()), uri = std::move(uri)] {
        g_object_set(pipeline.get(), "uri", uri().c_str(), nullptr);
        gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    });
    playingAsked_ = false;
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
    if (!pipeline_ || playingAsked_ == playing)
        return;
    playingAsked_ = playing;
    thread_->run([pipeline = handle(pipeline_.get()), playing] {
        gst_element_set_state(pipeline.get(), playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    });
}

void PlaybinPipeline::seek(double seconds) {
    if (!pipeline_)
        return;
    thread_->run([pipeline = handle(pipeline_.get()), shared = shared_, seconds] {
        seekCount.fetch_add(1, std::memory_order_relaxed);
        const long atOnce = seeksUnderWay.fetch_add(1) + 1;
        for (long most = seeksAtOnce.load(); atOnce > most;)
            seeksAtOnce.compare_exchange_weak(most, atOnce);
        // ACCURATE: with separate audio renditions a key-unit seek snaps a whole segment
        // early.
        bool landed =
            gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME,
                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                    static_cast<gint64>(seconds * kNanosecondsPerSecond));
        // The flush made the pipeline lose its state: the seek has landed once it prerolled
        // again. Nothing else runs on this thread meanwhile, so the next seek waits for it.
        auto result = GST_STATE_CHANGE_ASYNC;
        while (landed && result == GST_STATE_CHANGE_ASYNC && !shared->stopping) {
            PipelineThread::dispatchPending();
            result = gst_element_get_state(pipeline.get(), nullptr, nullptr,
                                           kSeekLandingPoll * GST_MSECOND);
        }
        PipelineThread::dispatchPending();
        landed = landed && result != GST_STATE_CHANGE_FAILURE && !shared->stopping;
        seeksUnderWay.fetch_sub(1);
        postApplicationMessage(
            pipeline.get(),
            gst_structure_new_empty(landed ? kSeekLandedMessage : kSeekRefusedMessage));
    });
}

void PlaybinPipeline::preparePlugins() {
    ensureGstInitialized();
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* name : {"playbin3", "urisourcebin", "decodebin3", "parsebin", "hlsdemux2",
                                 "tsdemux", "h264parse", "avdec_h264", "aacparse", "avdec_aac",
                                 "appsink", "fakesink", "souphttpsrc", "typefind", "multiqueue",
                                 "videoconvert", "audioconvert", "audioresample", "volume"}) {
            auto* feature = gst_registry_lookup_feature(gst_registry_get(), name);
            if (!feature)
                continue;
            if (auto* loaded = gst_plugin_feature_load(feature))
                gst_object_unref(loaded);
            gst_object_unref(feature);
        }
    });
}

long PlaybinPipeline::durationAndSeekingQueries() {
    return durationAndSeekingQueryCount.load(std::memory_order_relaxed);
}

long PlaybinPipeline::seeksSent() {
    return seekCount.load();
}

long PlaybinPipeline::mostSeeksAtOnce() {
    return seeksAtOnce.load();
}

long PlaybinPipeline::liveCount() {
    return livePipelines.load(std::memory_order_relaxed) + PipelineTeardown::pending();
}

std::optional<double> PlaybinPipeline::position() const {
    if (!pipeline_)
        return std::nullopt;
    return positionOfSinks(pipeline_.get(), audioSink_.get(), video_ ? video_->sink() : nullptr);
}

namespace {

std::optional<double> queryDuration(GstElement* pipeline) {
    durationAndSeekingQueryCount.fetch_add(1, std::memory_order_relaxed);
    gint64 duration = 0;
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        return duration / kNanosecondsPerSecond;
    return std::nullopt;
}

std::optional<std::pair<double, double>> querySeekable(GstElement* pipeline) {
    durationAndSeekingQueryCount.fetch_add(1, std::memory_order_relaxed);
    auto query = GstRef<GstQuery>::adopt(gst_query_new_seeking(GST_FORMAT_TIME));
    if (!gst_element_query(pipeline, query.get()))
        return std::nullopt;
    gboolean seekable = FALSE;
    gint64 start = -1, end = -1;
    gst_query_parse_seeking(query.get(), nullptr, &seekable, &start, &end);
    if (seekable && start >= 0 && end > start)
        return std::make_pair(start / kNanosecondsPerSecond, end / kNanosecondsPerSecond);
    return std::nullopt;
}

std::optional<std::pair<double, double>> queryBuffered(GstElement* pipeline, GstElement* demuxer,
                                                       std::optional<double> now) {
    {
        auto query = GstRef<GstQuery>::adopt(gst_query_new_buffering(GST_FORMAT_TIME));
        if (gst_element_query(pipeline, query.get())) {
            GstFormat format = GST_FORMAT_UNDEFINED;
            gint64 start = -1, stop = -1;
            gst_query_parse_buffering_range(query.get(), &format, &start, &stop, nullptr);
            if (format == GST_FORMAT_TIME && start >= 0 && stop > start)
                return std::make_pair(start / kNanosecondsPerSecond, stop / kNanosecondsPerSecond);
        }
    }
    // The adaptive demuxer reports how much it holds ahead of the playback position.
    if (!demuxer || !now)
        return std::nullopt;
    guint64 video = GST_CLOCK_TIME_NONE, audio = GST_CLOCK_TIME_NONE;
    g_object_get(demuxer, "current-level-time-video", &video, "current-level-time-audio", &audio,
                 nullptr);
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

void setOptionalDouble(GstStructure* structure, const char* field, std::optional<double> value) {
    if (value)
        gst_structure_set(structure, field, G_TYPE_DOUBLE, *value, nullptr);
}

void setOptionalRange(GstStructure* structure, const char* start, const char* end,
                      const std::optional<std::pair<double, double>>& range) {
    if (range)
        gst_structure_set(structure, start, G_TYPE_DOUBLE, range->first, end, G_TYPE_DOUBLE,
                          range->second, nullptr);
}

} // namespace

void PlaybinPipeline::requestStatus(bool withDuration) {
    if (!pipeline_ || shared_->statusAsked.exchange(true))
        return;
    GstElement* audioSink = audioSink_.get();
    GstElement* videoSink = video_ ? video_->sink() : nullptr;
    thread_->run([pipeline = handle(pipeline_.get()), audio = handle(audioSink),
                  video = handle(videoSink), shared = shared_, withDuration] {
        GstRef<GstElement> demuxer;
        {
            std::lock_guard lock(shared->mutex);
            demuxer = GstRef<GstElement>::share(shared->demuxer.get());
        }
        auto* structure = gst_structure_new_empty(kStatusMessage);
        if (withDuration) {
            gst_structure_set(structure, "asked-duration", G_TYPE_BOOLEAN, TRUE, nullptr);
            setOptionalDouble(structure, "duration", queryDuration(pipeline.get()));
            setOptionalRange(structure, "seekable-start", "seekable-end",
                             querySeekable(pipeline.get()));
        }
        setOptionalRange(structure, "buffered-start", "buffered-end",
                         queryBuffered(pipeline.get(), demuxer.get(),
                                       positionOfSinks(pipeline.get(), audio.get(), video.get())));
        if (demuxer) {
            guint bandwidth = 0;
            g_object_get(demuxer.get(), "current-bandwidth", &bandwidth, nullptr);
            if (bandwidth > 0)
                setOptionalDouble(structure, "download-bitrate", double(bandwidth));
        }
        shared->statusAsked = false;
        postApplicationMessage(pipeline.get(), structure);
    });
}

void PlaybinPipeline::setVolume(double volume, bool muted) {
    if (!pipeline_)
        return;
    thread_->run([pipeline = handle(pipeline_.get()), volume, muted] {
        g_object_set(pipeline.get(), "volume", volume, "mute", muted ? TRUE : FALSE, nullptr);
    });
}

void PlaybinPipeline::selectStreams(const std::vector<std::string>& ids) {
    if (!pipeline_ || ids.empty())
        return;
    thread_->run([pipeline = handle(pipeline_.get()), ids] {
        GList* list = nullptr;
        for (const auto& id : ids)
            list = g_list_append(list, g_strdup(id.c_str()));
        // The pipeline takes the event's reference.
        gst_element_send_event(pipeline.get(), gst_event_new_select_streams(list));
        g_list_free_full(list, g_free);
    });
}

std::optional<double> PlaybinPipeline::mediaBitrate() const {
    return messages_ ? messages_->mediaBitrate() : std::nullopt;
}

std::optional<VideoFrame> PlaybinPipeline::latestVideoFrame() const {
    return video_ ? video_->latestFrame() : std::nullopt;
}

std::uint64_t PlaybinPipeline::videoFrameCount() const {
    return video_ ? video_->frameCount() : 0;
}

void PlaybinPipeline::tearDownAsync(bool afterFailure, std::function<void()> beforeStop,
                                    std::function<void()> afterStop) {
    shared_->stopping = true;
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
    if (!pipeline) {
        if (beforeStop)
            beforeStop();
        if (afterStop)
            afterStop();
        return;
    }
    // On the pipeline thread, after the call under way: a state change still to come from
    // there would otherwise start the pipeline again after it stopped.
    PipelineTeardown::start({std::move(pipeline), std::move(videoSink), afterFailure, shared_,
                             std::move(beforeStop), std::move(afterStop)},
                            thread_.get());
}

} // namespace zel::platform::av
