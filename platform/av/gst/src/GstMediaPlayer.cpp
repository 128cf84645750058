#include "GstMediaPlayer.hpp"

#include "MediaRequestProxy.hpp"
#include "PlaybinPipeline.hpp"
#include "ReplyFence.hpp"
#include "SeekGate.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/platform/av/PlaybackWatchdog.hpp"
#include "zel/platform/av/UrlAsset.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace zel::platform::av {

namespace {

// Seeking to or past the end wedges hlsdemux2 in 1.22 (every later seek fails and teardown
// aborts), so targets stop this far before the end of the seekable range
// (GstWorkarounds::seekEndMargin).
constexpr double kSeekEndMargin = 0.1;
constexpr double kRefreshInterval = 0.25;
// How far short of an on-demand item's duration its end may come: more than the rounding of
// segment durations and one frame of audio or video, less than any segment.
constexpr double kEndShortfall = 0.75;
// Closer than this to where a paused pipeline stands, a seek has nothing to move.
constexpr double kSamePosition = 0.001;
// Time for answers the proxy sent to reach the demuxer's HTTP client before the pipeline stops.
constexpr int kAnswersSettle = 50;
// The longest a stop waits for the downloads to settle: as long as it waited for answers.
constexpr double kStopSettleBound = 1.0;
// How close the playhead must come to where a segment that failed starts for its failure to
// count as reached: the last frame before it, give or take the refresh interval.
constexpr double kFaultReached = 0.3;

// Reading or parsing a stream fails where the demuxer reads, ahead of the playhead.
bool isReadAheadFailure(const MediaError& error) {
    return error.code == MediaErrorCode::failedToLoadMediaData ||
           error.code == MediaErrorCode::fileFailedToParse;
}

std::string languageName(const std::string& code) {
    static const std::map<std::string, std::string> names = {
        {"en", "English"},  {"eng", "English"}, {"de", "German"},  {"deu", "German"},
        {"ger", "German"},  {"fr", "French"},   {"fra", "French"}, {"es", "Spanish"},
        {"spa", "Spanish"}, {"it", "Italian"},  {"nl", "Dutch"},   {"pt", "Portuguese"},
        {"ja", "Japanese"}, {"zh", "Chinese"}};
    auto found = names.find(code);
    return found == names.end() ? code : found->second;
}

bool isHttpUrl(const std::string& text) {
    auto url = Url::parse(text);
    return url && url->host() && url->isWebAddress();
}

void log(LogLevel level, const std::string& message) {
    if (auto sink = LogSink::shared())
        sink->write({"zel.platform", "av.gstreamer", level, message});
}

} // namespace

namespace {

/// The item's proxy, once the pipeline thread started it.
struct ProxySlot {
    std::mutex mutex;
    std::shared_ptr<MediaRequestProxy> proxy;
    // Follows the proxy's requests for the seek gate, and holds segment replies back while a
    // seek is timed (none without the gate).
    std::shared_ptr<ReplyFence> fence;

    std::shared_ptr<MediaRequestProxy> get() {
        std::lock_guard lock(mutex);
        return proxy;
    }
};

/// What the seek gate sees of the item's downloads: the proxy's, once it started.
class ProxyDownloads final : public SeekGate::Downloads {
public:
    explicit ProxyDownloads(std::shared_ptr<ProxySlot> slot) : slot_(std::move(slot)) {}

    void hold() override {
        if (slot_->get())
            slot_->fence->raise();
    }
    void admitNew() override {
        if (slot_->get())
            slot_->fence->admitNew();
    }
    void release() override {
        if (slot_->get())
            slot_->fence->lower();
    }
    SeekGate::Activity activity() const override {
        if (!slot_->get())
            return {};
        const auto seen = slot_->fence->activity();
        return {seen.sinceAwaitedReply, seen.blockingRequests, seen.repliesUnderWay};
    }

private:
    std::shared_ptr<ProxySlot> slot_;
};

/// Blocks (a teardown thread) until `downloads` are as settled as a seek waits for them to
/// be, or the stop's bound passed.
void waitUntilSettled(const ProxyDownloads& downloads) {
    const auto timing = SeekGate::kTiming;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(kStopSettleBound));
    for (;;) {
        const auto left = SeekGate::quietLeft(downloads.activity(), timing.settle);
        if ((left && *left <= 0) || std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::duration<double>(timing.poll));
    }
}

} // namespace

struct GstMediaPlayer::State {
    bool sinksSync = true;
    PlaybinPipeline::Audio audio = PlaybinPipeline::Audio::fakeSink;
    double stallTimeout = PlaybackWatchdog::kDefaultTimeoutSeconds;
    std::unique_ptr<PlaybinPipeline> pipeline;
    // Between the pipeline and the origin.
    std::shared_ptr<ProxySlot> proxy;
    std::shared_ptr<PlayerItem> item;
    bool prerolled = false;
    // Prerolled, and the pipeline's first status is on its way: ready once it came.
    bool awaitingFirstStatus = false;
    bool ready = false;
    bool failed = false;
    bool atEnd = false;
    bool pipelinePlaying = false;
    bool buffering = false;
    int bufferingPercent = -1;
    // What a seek asked for: the position shown until it lands.
    std::optional<double> seekTarget;
    // A seek asked before the preroll, sent once the item is ready.
    std::optional<double> pendingSeek;
    // One flushing seek at a time in the pipeline: while one waits at the gate or is under
    // way, the newest target asked meanwhile waits here and is sent once it landed.
    bool seekInFlight = false;
    std::optional<double> queuedSeek;
    // Sends each seek when no stream of the demuxer is half-way through starting a download.
    std::unique_ptr<SeekGate> seekGate;
    // Counts seeks started, so that a completion posted for one never completes a later one.
    unsigned seekGeneration = 0;
    std::string videoStreamId;
    std::vector<PipelineStreamInfo> audioStreams;
    std::shared_ptr<Timer> refreshTimer;
    // hlsdemux2 retries a failing or silent server for a long time, or for ever on a live
    // stream; a position that stops moving ends the item instead.
    std::unique_ptr<PlaybackWatchdog> watchdog;
    double lastPosition = 0.0;
    // An on-demand item's duration, and with it its seekable range, do not change unless the
    // pipeline says so; a live one has no duration and is asked at every refresh.
    std::optional<double> knownDuration;
    std::optional<std::pair<double, double>> knownSeekable;
    // The seekable range last read, live or not: seeks are clamped to it.
    std::optional<std::pair<double, double>> lastSeekable;
    // The demuxer reads ahead of playback: tags wait here until the position reaches them.
    // Their times count from the position at which the demuxer started reading.
    double metadataAnchor = 0.0;
    std::vector<std::vector<MetadataItem>> pendingMetadata;
    // A failure of a segment the demuxer read ahead, and where that segment starts: what
    // plays before it still plays, and the item fails once the playhead gets there.
    std::optional<std::pair<MediaError, double>> heldFailure;
};

std::shared_ptr<GstMediaPlayer> GstMediaPlayer::create(bool sinksSync, double stallTimeout,
                                                       PlaybinPipeline::Audio audio,
                                                       GstWorkarounds workarounds) {
    return std::shared_ptr<GstMediaPlayer>(
        new GstMediaPlayer(sinksSync, stallTimeout, audio, workarounds));
}

GstMediaPlayer::GstMediaPlayer(bool sinksSync, double stallTimeout, PlaybinPipeline::Audio audio,
                               GstWorkarounds workarounds)
    : state_(std::make_unique<State>()), workarounds_(workarounds) {
    state_->sinksSync = sinksSync;
    state_->audio = audio;
    state_->stallTimeout = stallTimeout;
}

GstMediaPlayer::~GstMediaPlayer() {
    tearDown(false);
}

void GstMediaPlayer::tearDown(bool afterFailure) {
    auto& s = *state_;
    if (auto timer = std::exchange(s.refreshTimer, nullptr))
        timer->invalidate();
    s.seekGate.reset();
    s.watchdog.reset();
    auto slot = std::exchange(s.proxy, nullptr);
    auto pipeline = std::move(s.pipeline);
    if (!pipeline) {
        if (slot)
            MediaRequestProxy::stopAsync(slot->get());
        return;
    }
    // The proxy answers the playlists and keys the demuxer still waits for before the pipeline
    // stops, and keeps answering until it stopped: hlsdemux2 1.22 crashes on a blocking fetch
    // that ends before its reply's headers, or whose connection is refused. At once, as a
    // call on the pipeline thread (a stream selection, a seek) may be waiting for one.
    // The stop cancels every segment download as a seek does: where seeks wait at the gate,
    // segment replies are held from now until the pipeline stopped (cancelled before their
    // headers, as a seek's are), and the stop waits for the quiet a seek waits for.
    if (slot->fence)
        slot->fence->raiseThroughStop();
    if (auto proxy = slot->get())
        proxy->answerEverythingFromNowOn();
    pipeline->tearDownAsync(
        afterFailure && workarounds_.teardownSettle,
        [slot] {
            auto proxy = slot->get();
            if (!proxy)
                return;
            proxy->answerEverythingFromNowOn();
            if (slot->fence) {
                waitUntilSettled(ProxyDownloads(slot));
                return;
            }
            proxy->waitForAnswers(1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(kAnswersSettle));
        },
        [slot] {
            std::shared_ptr<MediaRequestProxy> proxy;
            {
                std::lock_guard lock(slot->mutex);
                proxy = std::move(slot->proxy);
            }
            if (slot->fence)
                slot->fence->lower();
            MediaRequestProxy::stopAsync(std::move(proxy));
        });
}

double GstMediaPlayer::currentTime() const {
    auto& s = *state_;
    if (!s.item)
        return 0.0;
    if (s.seekTarget)
        return *s.seekTarget;
    if (s.atEnd || s.failed || !s.pipeline)
        return s.lastPosition;
    if (auto position = s.pipeline->position())
        s.lastPosition = *position;
    return s.lastPosition;
}

std::optional<VideoFrame> GstMediaPlayer::currentVideoFrame() const {
    return state_->pipeline ? state_->pipeline->latestVideoFrame() : std::nullopt;
}

std::uint64_t GstMediaPlayer::videoFrameCount() const {
    return state_->pipeline ? state_->pipeline->videoFrameCount() : 0;
}

void GstMediaPlayer::itemDidChange(const std::shared_ptr<PlayerItem>& previous) {
    auto& s = *state_;
    if (previous)
        previous->setSelectionHandler(nullptr);
    tearDown(false);
    const bool sinksSync = s.sinksSync;
    const double stallTimeout = s.stallTimeout;
    const auto audio = s.audio;
    s = State{};
    s.sinksSync = sinksSync;
    s.audio = audio;
    s.stallTimeout = stallTimeout;
    s.item = currentItem();
    if (!s.item) {
        updateTimeControl();
        return;
    }
    const std::string url = s.item->asset()->url();
    if (!isHttpUrl(url)) {
        std::weak_ptr<MediaPlayer> weak = weak_from_this();
        auto item = s.item;
        RunLoop::main()->post([weak, item] {
            auto self = std::static_pointer_cast<GstMediaPlayer>(weak.lock());
            if (self && self->state_->item == item)
                self->onFailed({MediaErrorCode::fileFormatNotRecognized,
                                "Only http and https streams play", item->asset()->url()});
        });
        updateTimeControl();
        return;
    }

    std::weak_ptr<MediaPlayer> weakBase = weak_from_this();
    auto on = [weakBase](auto method) {
        return [weakBase, method](auto&&... args) {
            if (auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock()))
                ((*self).*method)(std::forward<decltype(args)>(args)...);
        };
    };
    PipelineEvents events;
    events.prerolled = on(&GstMediaPlayer::onPrerolled);
    events.seekLanded = on(&GstMediaPlayer::onSeekLanded);
    events.seekRefused = on(&GstMediaPlayer::onSeekRefused);
    events.status = on(&GstMediaPlayer::onStatus);
    events.stateChanged = on(&GstMediaPlayer::onStateChanged);
    events.endOfStream = on(&GstMediaPlayer::onEndOfStream);
    events.failed = on(&GstMediaPlayer::onFailed);
    events.buffering = on(&GstMediaPlayer::onBuffering);
    events.durationChanged = on(&GstMediaPlayer::onDurationChanged);
    events.streamCollection = on(&GstMediaPlayer::onStreamCollection);
    events.streamsSelected = on(&GstMediaPlayer::onStreamsSelected);
    events.metadata = [weakBase](std::vector<MetadataItem> items) {
        if (auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock()))
            self->onMetadata(std::move(items));
    };
    // The pipeline reads everything through the proxy: the origin's failures come back to it
    // as complete replies, and from the proxy to us with the URL that failed. An asset whose
    // resource loader has a delegate takes its keys from there. The proxy starts on the
    // pipeline thread, before the pipeline, as binding its port can take a while.
    std::weak_ptr<AssetResourceLoader> keyLoader;
    if (const auto& loader = s.item->asset()->resourceLoader(); loader && loader->delegate())
        keyLoader = loader;
    std::weak_ptr<PlayerItem> weakItem = s.item;
    s.proxy = std::make_shared<ProxySlot>();
    if (workarounds_.seekGate)
        s.proxy->fence = std::make_shared<ReplyFence>();
    // A gate without downloads to time against sends each seek at once.
    s.seekGate = std::make_unique<SeekGate>(
        workarounds_.seekGate ? std::make_shared<ProxyDownloads>(s.proxy) : nullptr);
    auto startProxy = [slot = s.proxy, url, keyLoader, weakBase, weakItem,
                       workarounds = workarounds_] {
        auto proxy = MediaRequestProxy::start(
            url, keyLoader,
            [weakBase, weakItem](const MediaRequestProxy::Failure& failure) {
                RunLoop::postToMain([weakBase, weakItem, error = failure.error] {
                    auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock());
                    auto item = weakItem.lock();
                    if (self && item && self->state_->item == item)
                        self->onFailed(error);
                });
            },
            workarounds);
        if (!proxy) {
            log(LogLevel::error, "No local port for the media proxy");
            return url;
        }
        // The pipeline starts with a preroll, from the start of an on-demand stream.
        proxy->setPrerolling(0.0);
        if (slot->fence)
            proxy->addObserver(slot->fence);
        std::lock_guard lock(slot->mutex);
        slot->proxy = proxy;
        return proxy->entryUrl();
    };
    s.pipeline = std::make_unique<PlaybinPipeline>(
        std::move(startProxy), PlaybinPipeline::Sync{sinksSync}, std::move(events), audio);
    s.pipeline->setVolume(volume(), isMuted());
    s.item->setSelectionHandler(
        [weakBase](const std::optional<MediaSelectionOption>& option, const MediaSelectionGroup&) {
            auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock());
            if (!self || !self->state_->pipeline || !option)
                return;
            std::vector<std::string> ids;
            if (!self->state_->videoStreamId.empty())
                ids.push_back(self->state_->videoStreamId);
            ids.push_back(option->identifier);
            self->state_->pipeline->selectStreams(ids);
        });
    s.refreshTimer = RunLoop::main()->scheduleTimer(kRefreshInterval, true, [weakBase](Timer&) {
        if (auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock()))
            self->refresh();
    });
    s.watchdog = std::make_unique<PlaybackWatchdog>(
        s.stallTimeout,
        [weakBase] {
            auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock());
            if (!self)
                return PlaybackWatchdog::Probe{};
            const auto& st = *self->state_;
            const bool expecting = self->rate() > 0 && st.item && !st.failed && !st.atEnd;
            return PlaybackWatchdog::Probe{expecting, expecting ? self->currentTime() : 0.0};
        },
        [weakBase](double seconds) {
            if (auto self = std::static_pointer_cast<GstMediaPlayer>(weakBase.lock()))
                self->onStalled(seconds);
        });
    updateTimeControl();
}

void GstMediaPlayer::onPrerolled() {
    auto& s = *state_;
    if (s.failed)
        return;
    s.prerolled = true;
    if (auto proxy = s.proxy ? s.proxy->get() : nullptr)
        proxy->setPrerolling(std::nullopt);
    // A preroll is progress too: a start slowed down by a busy machine is no stall.
    if (s.watchdog)
        s.watchdog->restart();
    if (!s.ready && !s.awaitingFirstStatus) {
        // Ready once the duration and seekable range are known: the pipeline thread reads
        // them.
        s.awaitingFirstStatus = true;
        s.pipeline->requestStatus(true);
    }
    updateTimeControl();
}

void GstMediaPlayer::becomeReady() {
    auto& s = *state_;
    s.ready = true;
    s.item->setBufferState(true, false);
    s.item->setStatus(PlayerItemStatus::readyToPlay);
    if (s.item != currentItem() || s.failed)
        return;
    setStatus(PlayerStatus::readyToPlay);
    // A start position is sought while still paused, and playing starts once that seek has
    // landed: a flushing seek sent while the pipeline is on its way to PLAYING races
    // GStreamer's state change against the flush (lock-order inversions inside it).
    if (auto pending = std::exchange(s.pendingSeek, std::nullopt))
        startSeek(*pending, 0, 0);
    else if (rate() > 0 && s.pipeline)
        s.pipeline->setPlaying(true);
}

void GstMediaPlayer::issueSeek(double target) {
    auto& s = *state_;
    s.seekInFlight = true;
    s.queuedSeek = target;
    // The newest target asked by the time the gate opens is the one sent.
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    s.seekGate->pass([weak] {
        if (auto self = std::static_pointer_cast<GstMediaPlayer>(weak.lock()))
            self->sendQueuedSeek();
    });
}

void GstMediaPlayer::sendQueuedSeek() {
    auto& s = *state_;
    auto target = std::exchange(s.queuedSeek, std::nullopt);
    if (!target || !s.pipeline || s.failed)
        return;
    if (const double waited = s.seekGate->lastWait(); waited > 0)
        log(LogLevel::debug, "Seek sent after " + std::to_string(std::lround(waited * 1000)) +
                                 " ms for the downloads to settle");
    if (auto proxy = s.proxy ? s.proxy->get() : nullptr)
        proxy->setPrerolling(*target);
    s.pipeline->seek(*target);
}

void GstMediaPlayer::onSeekLanded() {
    auto& s = *state_;
    if (!s.item || s.failed || !s.pipeline)
        return;
    s.seekInFlight = false;
    s.seekGate->seekDone();
    if (auto proxy = s.proxy->get())
        proxy->setPrerolling(std::nullopt);
    if (s.watchdog)
        s.watchdog->restart();
    if (auto next = std::exchange(s.queuedSeek, std::nullopt)) {
        issueSeek(*next);
        return;
    }
    s.seekTarget.reset();
    s.lastPosition = s.pipeline->position().value_or(s.lastPosition);
    refresh();
    finishSeek(true);
    if (state_->pipeline && !state_->failed)
        state_->pipeline->setPlaying(rate() > 0);
    updateTimeControl();
}

void GstMediaPlayer::onSeekRefused() {
    auto& s = *state_;
    if (!s.item || s.failed || !s.pipeline)
        return;
    s.seekInFlight = false;
    s.seekGate->seekDone();
    if (auto proxy = s.proxy->get())
        proxy->setPrerolling(std::nullopt);
    if (auto next = std::exchange(s.queuedSeek, std::nullopt)) {
        issueSeek(*next);
        return;
    }
    s.seekTarget.reset();
    finishSeek(false);
    if (state_->pipeline && !state_->failed)
        state_->pipeline->setPlaying(rate() > 0);
    updateTimeControl();
}

void GstMediaPlayer::onStateChanged(bool playing) {
    state_->pipelinePlaying = playing;
    updateTimeControl();
}

void GstMediaPlayer::onEndOfStream() {
    auto& s = *state_;
    if (!s.item || s.failed)
        return;
    // The demuxer ends the stream at a segment that failed: playback got there.
    if (failOnHeldFailure(true))
        return;
    const auto duration = s.knownDuration;
    const auto reached = s.pipeline->position();
    // hlsdemux2 takes a last segment that failed or came truncated for the end of the
    // stream: an on-demand item that ends well short of its duration lost its data.
    if (duration && reached && std::isfinite(s.item->duration()) &&
        *reached < *duration - kEndShortfall) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "ended at %.1f s of %.1f s", *reached, *duration);
        fail(causeOr({MediaErrorCode::failedToLoadMediaData, "The stream ended before its end",
                      std::string("end of stream: ") + detail}));
        return;
    }
    if (duration)
        s.lastPosition = *duration;
    s.atEnd = true;
    auto item = s.item;
    NotificationCenter::defaultCenter().post(
        {PlayerItem::kDidPlayToEndTimeNotification, item.get(), {}});
    if (s.item != item)
        return;
    setRateSilently(0.0);
    if (s.pipeline)
        s.pipeline->setPlaying(false);
    updateTimeControl();
}

void GstMediaPlayer::onFailed(MediaError error) {
    auto& s = *state_;
    if (!s.item || s.failed)
        return;
    // Whatever the demuxer made of a refused key or a URL the origin failed, the proxy knows
    // the cause, and for a segment where it starts. A stream the demuxer could not read or
    // parse failed at the segment it reads now.
    auto proxy = s.proxy ? s.proxy->get() : nullptr;
    std::optional<double> faultAt;
    if (auto cause = proxy ? proxy->failure() : std::nullopt) {
        error = cause->error;
        faultAt = cause->segmentStart;
    } else if (proxy && isReadAheadFailure(error)) {
        faultAt = proxy->readingAt();
    }
    if (faultAt && currentTime() < *faultAt - kFaultReached) {
        if (!s.heldFailure || *faultAt < s.heldFailure->second) {
            log(LogLevel::info, "Failure at " + std::to_string(*faultAt) +
                                    " s waits for the playhead: " + error.technicalDetail);
            s.heldFailure.emplace(std::move(error), *faultAt);
        }
        return;
    }
    fail(std::move(error));
}

MediaError GstMediaPlayer::causeOr(MediaError error) const {
    auto proxy = state_->proxy ? state_->proxy->get() : nullptr;
    if (auto cause = proxy ? proxy->failure() : std::nullopt)
        return cause->error;
    return error;
}

bool GstMediaPlayer::failOnHeldFailure(bool now) {
    auto& s = *state_;
    if (!s.heldFailure || s.failed ||
        (!now && currentTime() < s.heldFailure->second - kFaultReached))
        return false;
    fail(std::exchange(s.heldFailure, std::nullopt)->first);
    return true;
}

void GstMediaPlayer::fail(MediaError error) {
    auto& s = *state_;
    if (!s.item || s.failed)
        return;
    log(LogLevel::error, "Item failed: " + error.technicalDetail);
    s.failed = true;
    if (s.pipeline)
        s.lastPosition = s.pipeline->position().value_or(s.lastPosition);
    s.seekTarget.reset();
    s.seekInFlight = false;
    s.queuedSeek.reset();
    tearDown(true);
    s.item->setStatus(PlayerItemStatus::failed, std::move(error));
    if (hasPendingSeek())
        finishSeek(false);
    setRateSilently(0.0);
    updateTimeControl();
}

void GstMediaPlayer::onStalled(double seconds) {
    // Stopped short of a segment that failed: it is why.
    if (failOnHeldFailure(true))
        return;
    char detail[96];
    std::snprintf(detail, sizeof detail, "no progress for %.1f s at %.1f s while playing", seconds,
                  currentTime());
    std::string technical = std::string("watchdog: ") + detail;
    // A request the origin leaves unanswered is the likely cause: name it.
    auto proxy = state_->proxy ? state_->proxy->get() : nullptr;
    if (auto waiting = proxy ? proxy->longestWaiting() : std::nullopt) {
        char since[48];
        std::snprintf(since, sizeof since, " for %.1f s", waiting->second);
        technical += "; origin silent on " + waiting->first + since;
    }
    fail(causeOr({MediaErrorCode::noLongerPlayable, "Playback stalled", technical}));
}

void GstMediaPlayer::onBuffering(int percent) {
    auto& s = *state_;
    if (!s.item || s.failed)
        return;
    s.buffering = percent < 100;
    if (percent != s.bufferingPercent && s.watchdog)
        s.watchdog->restart();
    s.bufferingPercent = percent;
    s.item->setBufferState(!s.buffering, percent == 0);
    updateTimeControl();
}

void GstMediaPlayer::onStreamCollection(const std::vector<PipelineStreamInfo>& streams) {
    auto& s = *state_;
    std::vector<PipelineStreamInfo> audio;
    for (const auto& stream : streams) {
        if (stream.isVideo && s.videoStreamId.empty())
            s.videoStreamId = stream.id;
        else if (stream.isVideo && stream.id.find("video") != std::string::npos)
            s.videoStreamId = stream.id;
        if (stream.isAudio)
            audio.push_back(stream);
    }
    // decodebin3 re-posts the demuxer's collection; the renditions of the first one stand.
    if (audio.size() < 2 && !s.audioStreams.empty())
        return;
    s.audioStreams = audio;
    if (audio.size() < 2)
        return;
    MediaSelectionGroup group{MediaCharacteristic::audible, {}};
    for (const auto& stream : audio) {
        MediaSelectionOption option;
        option.identifier = stream.id;
        option.languageCode = stream.languageCode;
        option.displayName = stream.languageCode ? languageName(*stream.languageCode) : stream.id;
        option.localizedDisplayName = option.displayName;
        group.options.push_back(std::move(option));
    }
    s.item->asset()->setMediaSelectionGroup(group);
    if (!s.item->selectedMediaOption(group))
        s.item->setSelectedMediaOption(MediaCharacteristic::audible, group.options.front());
}

void GstMediaPlayer::onStreamsSelected(const std::vector<std::string>& ids) {
    auto& s = *state_;
    auto group =
        s.item ? s.item->asset()->mediaSelectionGroup(MediaCharacteristic::audible) : std::nullopt;
    if (!group)
        return;
    for (const auto& option : group->options)
        if (std::find(ids.begin(), ids.end(), option.identifier) != ids.end()) {
            s.item->setSelectedMediaOption(MediaCharacteristic::audible, option);
            return;
        }
}

void GstMediaPlayer::onMetadata(std::vector<MetadataItem> items) {
    auto& s = *state_;
    if (!s.item || items.empty())
        return;
    for (auto& item : items)
        item.time += s.metadataAnchor;
    const double time = items.front().time;
    auto at = std::find_if(s.pendingMetadata.begin(), s.pendingMetadata.end(),
                           [&](const auto& tag) { return tag.front().time > time; });
    s.pendingMetadata.insert(at, std::move(items));
    publishDueMetadata();
}

void GstMediaPlayer::publishDueMetadata() {
    auto& s = *state_;
    if (!s.item || s.pendingMetadata.empty() || s.seekTarget)
        return;
    const double now = currentTime();
    while (!s.pendingMetadata.empty() && s.pendingMetadata.front().front().time <= now) {
        auto tag = std::move(s.pendingMetadata.front());
        s.pendingMetadata.erase(s.pendingMetadata.begin());
        s.item->setTimedMetadata(std::move(tag));
        if (!s.item)
            return;
    }
}

void GstMediaPlayer::onDurationChanged() {
    state_->knownDuration.reset();
    state_->knownSeekable.reset();
    refresh();
}

void GstMediaPlayer::refresh() {
    auto& s = *state_;
    publishDueMetadata();
    if (!s.item || !s.pipeline || !s.prerolled || s.failed || failOnHeldFailure(false))
        return;
    s.pipeline->requestStatus(!s.knownDuration || !s.knownSeekable);
}

void GstMediaPlayer::onStatus(const PipelineStatus& status) {
    auto& s = *state_;
    if (!s.item || !s.pipeline || s.failed)
        return;
    if (status.askedDuration) {
        s.knownDuration = status.duration;
        s.lastSeekable = status.seekable;
        // An on-demand item's range stays what it was; a live one's is read every time.
        if (status.duration)
            s.knownSeekable = status.seekable;
    }
    const auto duration = s.knownDuration;
    s.item->setDuration(duration ? *duration : kIndefiniteTime);
    const auto range = duration ? s.knownSeekable : s.lastSeekable;
    if (range)
        s.item->setSeekableTimeRanges({{range->first, range->second - range->first}});
    else if (duration)
        s.item->setSeekableTimeRanges({{0.0, *duration}});
    if (status.buffered)
        s.item->setLoadedTimeRanges(
            {{status.buffered->first, status.buffered->second - status.buffered->first}});
    const auto observed = status.downloadBitrate;
    const auto indicated = s.pipeline->mediaBitrate();
    if (observed || indicated)
        s.item->setAccessLogEvent(
            {observed.value_or(kIndefiniteTime), indicated.value_or(kIndefiniteTime)});
    if (s.awaitingFirstStatus && !s.ready && s.item == currentItem()) {
        s.awaitingFirstStatus = false;
        becomeReady();
        updateTimeControl();
    }
}

void GstMediaPlayer::rateDidChange() {
    auto& s = *state_;
    if (rate() > 0 && s.atEnd) {
        // Playing again after the end starts over, as the seek bar expects at the end.
        s.atEnd = false;
    }
    // Playing need not wait for the preroll: the pipeline goes on to PLAYING by itself once it
    // has prerolled, which saves a round trip through the main loop at start. A seek asked
    // before the preroll still goes first.
    // A seek under way sets the state once it landed.
    if (s.pipeline && !s.failed && (s.ready || !s.pendingSeek) && !(s.seekInFlight && rate() > 0))
        s.pipeline->setPlaying(rate() > 0);
    updateTimeControl();
}

void GstMediaPlayer::startSeek(double seconds, double, double) {
    auto& s = *state_;
    const auto generation = ++s.seekGeneration;
    // Nothing plays at or past a segment that failed.
    if (s.heldFailure && seconds >= s.heldFailure->second - kFaultReached)
        failOnHeldFailure(true);
    if (s.failed || !s.pipeline) {
        RunLoop::main()->post([weak = weak_from_this()] {
            if (auto self = std::static_pointer_cast<GstMediaPlayer>(weak.lock()))
                self->finishSeek(false);
        });
        return;
    }
    if (!s.ready) {
        s.pendingSeek = seconds;
        return;
    }
    double start = 0.0;
    double end = s.knownDuration.value_or(INFINITY);
    if (const auto range = s.knownDuration ? s.knownSeekable : s.lastSeekable) {
        start = range->first;
        end = range->second;
    }
    if (std::isinf(end) && std::isinf(seconds)) {
        RunLoop::main()->post([weak = weak_from_this()] {
            if (auto self = std::static_pointer_cast<GstMediaPlayer>(weak.lock()))
                self->finishSeek(false);
        });
        return;
    }
    const double margin = workarounds_.seekEndMargin ? kSeekEndMargin : 0.0;
    const double target = std::clamp(seconds, start, std::max(start, end - margin));
    // A session seeks a new item to its start position once it is ready. A flushing seek to
    // where the paused pipeline already stands would only throw away the prerolled frame and
    // fetch the same segments again before the first picture.
    if (const auto at = s.pipelinePlaying || s.seekInFlight ? std::nullopt : s.pipeline->position();
        at && std::abs(*at - target) < kSamePosition) {
        RunLoop::main()->post([weak = weak_from_this(), generation] {
            auto self = std::static_pointer_cast<GstMediaPlayer>(weak.lock());
            if (self && self->state_->seekGeneration == generation)
                self->finishSeek(true);
        });
        if (rate() > 0)
            s.pipeline->setPlaying(true);
        updateTimeControl();
        return;
    }
    s.atEnd = false;
    if (s.watchdog)
        s.watchdog->restart();
    s.seekTarget = target;
    s.metadataAnchor = target;
    s.pendingMetadata.clear();
    // The request this one supersedes completed unfinished already; its pipeline seek goes on
    // and this target follows once it landed.
    if (s.seekInFlight)
        s.queuedSeek = target;
    else
        issueSeek(target);
    updateTimeControl();
}

void GstMediaPlayer::volumeDidChange() {
    if (state_->pipeline)
        state_->pipeline->setVolume(volume(), isMuted());
}

void GstMediaPlayer::updateTimeControl() {
    auto& s = *state_;
    if (rate() <= 0 || s.failed) {
        setTimeControlStatus(TimeControlStatus::paused);
        return;
    }
    const bool advancing =
        s.item && s.ready && !s.failed && !s.buffering && !s.seekTarget && s.pipelinePlaying;
    setTimeControlStatus(advancing ? TimeControlStatus::playing
                                   : TimeControlStatus::waitingToPlayAtSpecifiedRate);
}

} // namespace zel::platform::av
