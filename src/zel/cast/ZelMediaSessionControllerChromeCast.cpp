/*
 * Sets up the channel that plays a video on the cast receiver and loads the video there.
 * castStream() obtains a stream URL, at once or after a wait, then builds the media information
 * and options and sends the load; the answer comes back through the request callbacks. Stream data
 * merged on activation supplies the type and the position for that load. The media client listener
 * is moved along as sessions start and end. A reset drops the URL wait and the pending load, and
 * later castStream() calls are refused.
 */
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/cast/ZelChromeCastErrorListener.hpp"
#include "zel/cast/ZelChromeCastNamespaces.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/controls/ZelChromeCastMetaData.hpp"
#include "zel/platform/DateFormat.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/session/ZelURLAsset.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <utility>

// Set-up, activation and loading of the cast channel; the commands and the receiver's reports
// are in ZelMediaSessionControllerChromeCastCommands.cpp.

namespace zel {

using namespace platform::cast;

namespace {

void log(ZelLogType level, std::string_view message) {
    ZelLogger::sharedInstance().log(level, ZelOSLog::ZelPlayerChromeSessionControllerLog(),
                                    message);
}

std::string describe(const ZelError& error) {
    return "error " + std::to_string(error.code());
}

} // namespace

// Null when no cast context is set up. The manager is not owned here, so callers fetch it again
// for each use.
SessionManager* ZelMediaSessionControllerChromeCast::currentSessionManager() {
    auto context = CastContext::sharedInstance();
    return context ? &context->sessionManager() : nullptr;
}

ZelMediaSessionStreamType
ZelMediaSessionControllerChromeCast::ChromeCastStreamDataProvider::streamType() const {
    // The receiver has precedence over the merged value. With a session and its client present,
    // whatever is not reported as live counts as vod, even before a load.
    if (auto* manager = currentSessionManager())
        if (auto session = manager->currentCastSession())
            if (auto client = session->remoteMediaClient())
                return client->isPlayingLiveStream() ? ZelMediaSessionStreamType::livestream
                                                     : ZelMediaSessionStreamType::vod;
    return mergedStreamType.value_or(ZelMediaSessionStreamType::unknown);
}

// Replaces the whole snapshot, keeping nothing from an earlier merge. createOptions() later takes
// the start position and the session data from it.
void ZelMediaSessionControllerChromeCast::ChromeCastStreamDataProvider::merge(
    const ZelMediaPlaybackStreamData& other) {
    mergedStreamType = other.streamType();
    muted = other.isMuted();
    loading = other.isLoading();
    videoPlaying = other.isVideoPlaying();
    videoAtEnd = other.isVideoAtEnd();
    volumeValue = other.volume();
    bufferValue = other.buffer();
    percent = other.positionPercent();
    seconds = other.positionSeconds();
    offset = other.livestreamOffset();
    range = other.livestreamSeekableRange();
    durationValue = other.duration();
    bitrateValue = other.bitrate();
    session = other.sessionData();
    tracks = other.audioTracks();
}

ZelMediaSessionControllerChromeCast::ZelMediaSessionControllerChromeCast(
    std::shared_ptr<ZelChromeCastConfig> config)
    : config_(std::move(config)) {}

std::shared_ptr<ZelMediaSessionControllerChromeCast> ZelMediaSessionControllerChromeCast::create() {
    auto channel = std::shared_ptr<ZelMediaSessionControllerChromeCast>(
        new ZelMediaSessionControllerChromeCast(nullptr));
    channel->setUp();
    // Nothing of its own to load: the controls it drives show what the receiver plays now.
    channel->positionToken_ = channel->messageChannel_->add(channel);
    return channel;
}

// Unlike the variant above, this one does not join the message channel yet. requestDidComplete()
// does that, once the receiver has accepted this video.
std::shared_ptr<ZelMediaSessionControllerChromeCast> ZelMediaSessionControllerChromeCast::create(
    std::shared_ptr<ZelChromeCastConfig> config, std::shared_ptr<ZelURLAsset> asset,
    std::optional<std::int64_t> videoId, const ZelPlayerConfigMetaData& metaData) {
    auto channel = std::shared_ptr<ZelMediaSessionControllerChromeCast>(
        new ZelMediaSessionControllerChromeCast(std::move(config)));
    channel->asset_ = std::move(asset);
    channel->videoId_ = videoId;
    channel->forVideo_ = true;
    channel->metaData_ = asChromeMetaData(metaData);
    channel->setUp();
    return channel;
}

// Must run after construction, as it passes shared_from_this() on. The delegate is set last
// because a connection may report a running cast at once, and those callbacks should find the
// members in place.
void ZelMediaSessionControllerChromeCast::setUp() {
    messageChannel_ = ZelChromeCastMessageChannelProvider::sharedInstance().getChannel(
        std::string(zelChromeCastNamespace::streamPositionData));
    chromeCastConnection_ = ZelChromeCastConnection::make();
    audioTrackChannel_ =
        std::make_shared<CastChannel>(std::string(zelChromeCastNamespace::audioTrackSelection));
    errorListener_ = ZelChromeCastErrorListener::create();
    // Covers a session that is already running; castSessionDidStart() does the same for later
    // ones.
    addRemoteMediaClientListener();
    chromeCastConnection_->setDelegate(shared_from_this());
}

ZelMediaSessionControllerChromeCast::~ZelMediaSessionControllerChromeCast() {
    // The message channel lives as long as the process: no dead entry stays behind there.
    if (positionToken_)
        positionToken_->deregister();
    stopUrlWait();
    log(ZelLogType::info, "Release Session Controller Chromecast");
}

std::shared_ptr<ZelErrorListener> ZelMediaSessionControllerChromeCast::errorListener() const {
    return errorListener_;
}

// Any missing link, be it context, session or client, gives null, so callers need a single check.
std::shared_ptr<RemoteMediaClient> ZelMediaSessionControllerChromeCast::currentClient() {
    auto* manager = currentSessionManager();
    auto session = manager ? manager->currentCastSession() : nullptr;
    return session ? session->remoteMediaClient() : nullptr;
}

void ZelMediaSessionControllerChromeCast::addRemoteMediaClientListener() {
    if (auto client = currentClient())
        client->addListener(shared_from_this());
}

void ZelMediaSessionControllerChromeCast::removeRemoteMediaClientListener() {
    if (auto client = currentClient())
        client->removeListener(this);
}

void ZelMediaSessionControllerChromeCast::castSessionDidStart(ZelChromeCastConnection&,
                                                              const std::shared_ptr<CastSession>&) {
    addRemoteMediaClientListener();
}

void ZelMediaSessionControllerChromeCast::castSessionWillEnd(ZelChromeCastConnection&,
                                                             const std::shared_ptr<CastSession>&) {
    // Removal goes through the current session's client, which may no longer be reachable once the
    // session has ended. That is why it happens before the end as well as after it.
    removeRemoteMediaClientListener();
}

void ZelMediaSessionControllerChromeCast::castSessionDidEnd(ZelChromeCastConnection&,
                                                            const std::shared_ptr<CastSession>&) {
    removeRemoteMediaClientListener();
}

void ZelMediaSessionControllerChromeCast::activate(
    const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) {
    // Without stream data the values of an earlier merge stay in force.
    if (streamData)
        provider_->merge(*streamData);
    isActive_ = true;
    if (auto listener = std::dynamic_pointer_cast<ZelChromeCastErrorListener>(errorListener_))
        listener->setupObservers();
    // The delegate is fetched again for the second call, since the first one may have caused it to
    // be replaced or released.
    if (auto d = delegate())
        d->bufferDidChangeTo(0);
    if (auto d = delegate())
        d->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::chromeCast);
}

// Stops just the error observers. The media client listener, a URL wait and a pending load carry
// on until reset().
void ZelMediaSessionControllerChromeCast::deactivate() {
    isActive_ = false;
    if (auto listener = std::dynamic_pointer_cast<ZelChromeCastErrorListener>(errorListener_))
        listener->removeObservers();
}

void ZelMediaSessionControllerChromeCast::reset() {
    messageChannel_->remove(shared_from_this());
    removeRemoteMediaClientListener();
    stopUrlWait();
    // An answer to a load sent before the reset must not make the channel follow the receiver
    // again.
    if (pendingLoad_) {
        pendingLoad_->setDelegate(nullptr);
        pendingLoad_.reset();
    }
    // From here on castStream() returns without loading.
    isReset_ = true;
}

// Compares the "id" in the receiver's metadata with videoId_. If both are 42 the result is true;
// with any part missing it is false. A channel without a video id never matches, not even the -1
// that buildMediaInformation() writes for it.
bool ZelMediaSessionControllerChromeCast::receiverPlaysThisVideo() const {
    const auto client = currentClient();
    if (!client || !client->mediaStatus() || !client->mediaStatus()->mediaInformation ||
        !client->mediaStatus()->mediaInformation->metadata)
        return false;
    const auto id = client->mediaStatus()->mediaInformation->metadata->integer("id");
    return id && videoId_ && *id == *videoId_;
}

void ZelMediaSessionControllerChromeCast::castStream() {
    // A channel made without a video has no metadata and so nothing to load.
    if (!metaData_ || isReset_)
        return;
    // Holds the channel weakly, so a URL that arrives after its release is ignored and the wait
    // does not keep it alive.
    loadStreamUrl([weak = weak_from_this()](const platform::Url& url, bool waited) {
        if (auto self = weak.lock())
            self->streamUrlArrived(url, waited);
    });
}

// Calls onUrl at most once: immediately with waited false if the URL is valid, or later with
// waited true. With no asset state, or after a failure, the load is dropped and onUrl is not
// called.
void ZelMediaSessionControllerChromeCast::loadStreamUrl(
    std::function<void(const platform::Url&, bool waited)> onUrl) {
    const auto relay = asset_ ? asset_->state() : nullptr;
    if (!relay) {
        log(ZelLogType::error, "Cast load dropped: the video has no stream URL.");
        return;
    }
    const auto state = relay->value();
    if (state.isValid() && asset_->streamUrl()) {
        // A URL that is still valid is used as it is: asking for a new one would only risk an
        // error from the provider while the receiver already plays.
        onUrl(*asset_->streamUrl(), false);
        return;
    }
    if (const auto* failure = state.asError()) {
        log(ZelLogType::error,
            "Cast load dropped: the stream URL failed (" + describe(failure->error) + ").");
        // This load is given up, but the refresh gives the next castStream() a chance to find a
        // valid URL.
        asset_->refresh();
        return;
    }
    // The state relay replays the current state at once; that one was handled above.
    auto skipCurrent = std::make_shared<bool>(true);
    std::weak_ptr<ZelURLAsset> weakAsset = asset_;
    urlWait_ =
        relay->asObservable().subscribe([weak = weak_from_this(), weakAsset, skipCurrent,
                                         onUrl = std::move(onUrl)](const ZelURLAssetState& next) {
            if (*skipCurrent)
                return;
            auto self = weak.lock();
            auto asset = weakAsset.lock();
            if (!self || !asset)
                return;
            // An error or a valid URL ends the wait; other states, such as a refresh in progress,
            // leave it running.
            if (const auto* failure = next.asError()) {
                self->stopUrlWait();
                log(ZelLogType::error,
                    "Cast load dropped: the stream URL failed (" + describe(failure->error) + ").");
            } else if (next.isValid() && asset->streamUrl()) {
                // The URL is copied and the wait ended before onUrl runs, so nothing that the load
                // sets off can trigger this wait a second time.
                const auto url = *asset->streamUrl();
                self->stopUrlWait();
                onUrl(url, true);
            }
        });
    *skipCurrent = false;
    // Refreshes after subscribing, so that even an immediate result reaches the callback. If a
    // refresh is already under way, its result will do and no second one is requested.
    if (!state.isRefreshing())
        asset_->refresh();
}

void ZelMediaSessionControllerChromeCast::stopUrlWait() {
    // The relay delivers from a snapshot, so the wait may end itself from its own callback.
    if (auto wait = std::exchange(urlWait_, nullptr))
        wait->dispose();
}

void ZelMediaSessionControllerChromeCast::streamUrlArrived(const platform::Url& url, bool waited) {
    auto client = currentClient();
    // Checked now and not in castStream(), because the session may have ended while the URL was
    // awaited.
    if (!client) {
        log(ZelLogType::error, "Cast load dropped: no cast session with media control.");
        return;
    }
    // Overwrites any earlier pending load. Its late answer then fails the identity check in the
    // request callbacks and is ignored.
    pendingLoad_ = client->loadMedia(buildMediaInformation(url), createOptions());
    if (pendingLoad_)
        pendingLoad_->setDelegate(shared_from_this());
    // A play that arrived while the URL was awaited was held back so that the load goes first.
    if (waited)
        client->play();
}

MediaInformation
ZelMediaSessionControllerChromeCast::buildMediaInformation(const platform::Url& streamUrl) {
    MediaInformation information;
    information.contentURL = streamUrl;
    information.contentID = streamUrl.absoluteString();
    // Reads the merged type and not streamType(), which would answer for what the receiver plays
    // at the moment. Unless the merged type is vod, including when none was merged, the load goes
    // out as live.
    information.streamType = provider_->mergedStreamType == ZelMediaSessionStreamType::vod
                                 ? MediaStreamType::buffered
                                 : MediaStreamType::live;
    information.contentType = "application/x-mpegURL";
    // The id travels with the media, so that receiverPlaysThisVideo() can recognise it later in
    // the receiver's status.
    metaData_->setInteger("id", videoId_.value_or(-1));
    information.metadata = metaData_;
    return information;
}

MediaLoadOptions ZelMediaSessionControllerChromeCast::createOptions() const {
    MediaLoadOptions options;
    options.autoplay = true;
    // A start date takes the place of a position and is sent in the custom data instead. Otherwise
    // a vod resumes at the merged second, say 93.5, and a livestream asks for the largest double,
    // not the merged seconds. For an unknown type the position stays unset.
    if (!playbackOptions_ || !playbackOptions_->startDate) {
        if (provider_->mergedStreamType == ZelMediaSessionStreamType::vod)
            options.playPosition = provider_->seconds;
        else if (provider_->mergedStreamType == ZelMediaSessionStreamType::livestream)
            options.playPosition = std::numeric_limits<double>::max();
    }
    options.credentials = provider_->session;
    options.customData = createCustomData();
    return options;
}

std::string ZelMediaSessionControllerChromeCast::createCustomData() const {
    nlohmann::json data = {
        {"forceMediaUrl", config_ ? config_->forceMediaUrl : false},
        {"videoConfigUrl", config_ && config_->videoConfigPath ? *config_->videoConfigPath : ""}};
    // Added only when set, the same condition under which createOptions() leaves the play position
    // alone, so the receiver gets one or the other.
    if (playbackOptions_ && playbackOptions_->startDate)
        data["startDate"] = platform::iso8601String(*playbackOptions_->startDate);
    // A configuration path that is no valid UTF-8 must not abort the load.
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ZelMediaSessionControllerChromeCast::requestDidComplete(CastRequest& request) {
    // Accepts just the answer to the latest load. If A was sent and then B, the completion of A
    // finds B pending and returns.
    if (!pendingLoad_ || &request != pendingLoad_.get())
        return;
    pendingLoad_.reset();
    // Removing before adding leaves a single registration, on the client of the session that is
    // current now.
    removeRemoteMediaClientListener();
    addRemoteMediaClientListener();
    // Position messages are followed from here on, when they concern the video just loaded.
    messageChannel_->add(shared_from_this());
    log(ZelLogType::info, "Load request completed.");
}

void ZelMediaSessionControllerChromeCast::requestDidFail(CastRequest& request,
                                                         const CastError& error) {
    if (!pendingLoad_ || &request != pendingLoad_.get())
        return;
    pendingLoad_.reset();
    // A lost connection is not passed on as a playback error; the end of the session is reported
    // through the connection's callbacks.
    if (error.code == CastErrorCode::disconnected)
        return;
    // After its error the listener is quiet until the next activation, for loads too.
    if (auto listener = std::dynamic_pointer_cast<ZelChromeCastErrorListener>(errorListener_);
        listener && listener->isListening())
        listener->processError(zel::error(ZelErrorType::chromecastError));
    log(ZelLogType::error,
        "Load request failed: " + std::string(toString(error.code)) + " " + error.message);
}

// An aborted load just clears the pending request: no error goes to the listener, and the channel
// does not start following positions.
void ZelMediaSessionControllerChromeCast::requestDidAbort(CastRequest& request) {
    if (!pendingLoad_ || &request != pendingLoad_.get())
        return;
    pendingLoad_.reset();
    log(ZelLogType::info, "Load request aborted.");
}

} // namespace zel
