#include "zel/session/ZelMediaSession.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/platform/Url.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMasterRole.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

#include <mutex>

// Moving playback between the local channel and the cast channel: the old channel's live
// values are frozen, it is deactivated, and the other channel continues from the snapshot.

namespace zel {

namespace {

std::mutex castChannelMakerMutex;

ZelChromeCastPlaybackChannel::Maker& castChannelMaker() {
    static ZelChromeCastPlaybackChannel::Maker maker;
    return maker;
}

void logDefault(ZelLogType level, std::string_view message) {
    ZelLogger::sharedInstance().log(level, ZelOSLog::ZelDefaultLog(), message);
}

} // namespace

std::shared_ptr<ZelChromeCastPlaybackChannel> ZelChromeCastPlaybackChannel::make(
    std::shared_ptr<ZelChromeCastConfig> config, std::shared_ptr<ZelURLAsset> asset,
    std::optional<std::int64_t> videoId, ZelPlayerConfigMetaData metaData) {
    Maker maker;
    {
        std::lock_guard lock(castChannelMakerMutex);
        maker = castChannelMaker();
    }
    return maker ? maker(std::move(config), std::move(asset), videoId, std::move(metaData))
                 : nullptr;
}

void ZelChromeCastPlaybackChannel::setMaker(Maker maker) {
    std::lock_guard lock(castChannelMakerMutex);
    castChannelMaker() = std::move(maker);
}

void ZelMediaSession::changeController(ZelMediaPlaybackChannelType type, Completion completion) {
    if (isClosed())
        return;
    if (auto selected = selectedSessionController(); selected && selected->type() == type)
        return;
    if (type == ZelMediaPlaybackChannelType::chromeCast && !accessMasterState(*this)) {
        logDefault(ZelLogType::info,
                   "Cannot change Session Controller. Media Session is not master.");
        return;
    }
    if (!state_->value().isActive()) {
        logDefault(ZelLogType::error, "Cannot change Controller - Wrong MediaSession State");
        return;
    }
    if (type == ZelMediaPlaybackChannelType::chromeCast && !createChromeCastController()) {
        // Casting never installed its channel: the stream stays where it plays.
        logDefault(ZelLogType::error, "Cannot change Session Controller. No cast channel.");
        return;
    }
    stopAdvertisement();
    auto streamData = deactivateSelectedControllerAndCaptureData();
    if (!streamData) {
        logDefault(ZelLogType::fault, "Cannot change Session Controller! StreamData is nil!");
        return;
    }
    activateController(type, std::move(streamData), std::move(completion));
}

void ZelMediaSession::sessionDidStart(ZelChromeCastConnection&,
                                      const std::shared_ptr<ZelChromeCastSession>&) {
    changeController(ZelMediaPlaybackChannelType::chromeCast, nullptr);
}

void ZelMediaSession::sessionDidEnd(ZelChromeCastConnection&,
                                    const std::shared_ptr<ZelChromeCastSession>&) {
    changeController(ZelMediaPlaybackChannelType::avPlayer, nullptr);
}

void ZelMediaSession::stopAdvertisement() {
    stopAdTimer();
    // A slot that was asked for and has not started yet is ended as well: it would start over
    // the new channel and pause it. Without a slot nothing is stopped: ending a slot resumes
    // the content, and a provider that holds no slot (the no-op one) reports an end at once,
    // which would start the old channel again in the middle of the handover.
    if (advertisementProvider_ &&
        (requestedSlotType_ || advertisementProvider_->state() == ZelAdvertisementState::ad))
        advertisementProvider_->stop();
}

std::shared_ptr<ZelMediaSessionStaticStreamData>
ZelMediaSession::deactivateSelectedControllerAndCaptureData() {
    const auto selected = selectedSessionController();
    if (!selected)
        return nullptr;
    auto snapshot = ZelMediaSessionStaticStreamData::captureFrom(*selected->streamData());
    for (const auto& channel : sessionControllers_) {
        channel->deactivate();
        channel->setDelegate(nullptr);
    }
    // Paused only once it signals nobody: the pause belongs to the handover, not to the
    // viewer, and the session must still know it was playing when the next channel reports
    // its output.
    if (auto local = std::dynamic_pointer_cast<ZelMediaSessionControllerAVPlayer>(selected);
        local && local->player())
        local->player()->pause();
    return snapshot;
}

void ZelMediaSession::activateController(
    ZelMediaPlaybackChannelType type, std::shared_ptr<ZelMediaSessionStaticStreamData> streamData,
    Completion completion) {
    if (type == ZelMediaPlaybackChannelType::avPlayer)
        activateAVPlayerController(std::move(streamData), std::move(completion));
    else
        activateChromeCastController(std::move(streamData), std::move(completion));
}

void ZelMediaSession::activateAVPlayerController(
    std::shared_ptr<ZelMediaSessionStaticStreamData> streamData, Completion completion) {
    std::shared_ptr<ZelMediaSessionControllerAVPlayer> local;
    for (const auto& channel : sessionControllers_)
        if ((local = std::dynamic_pointer_cast<ZelMediaSessionControllerAVPlayer>(channel)))
            break;
    if (!local) {
        ZelLogger::sharedInstance().log(ZelLogType::error, ZelOSLog::ZelMediaSessionLog(),
                                        "No AVPlayerController found!");
        return;
    }
    // The receiver kept the viewing session alive while it played; validation is ours again.
    // A disabled heartbeat never validated here, so it does not start now either.
    if (const auto heartbeat = config_->heartbeat(); heartbeat && heartbeat->isEnabled())
        heartbeat->resume();
    local->setDelegate(shared_from_this());
    local->activate(streamData);
    subscribeOnSessionControllerError();
    if (completion)
        completion();
}

void ZelMediaSession::activateChromeCastController(
    std::shared_ptr<ZelMediaSessionStaticStreamData> streamData, Completion completion) {
    const auto cast = config_->chromecast();
    const auto heartbeat = config_->heartbeat();
    std::optional<platform::Url> credentials;
    if (cast && cast->credentialsPath)
        credentials = platform::Url::parse(*cast->credentialsPath);
    if (!cast || !cast->isEnabled || !heartbeat || !credentials) {
        finishChromeCastActivation(std::move(streamData), std::move(completion));
        return;
    }
    // Held strongly until the heartbeat answers, which it always does once.
    heartbeat->requestExternalSessionToken(
        credentials, [self = shared_from_this(), streamData, completion](
                         const std::optional<std::string>& token, const std::optional<ZelError>&) {
            if (self->isClosed())
                return;
            if (!token) {
                self->setState(ZelMediaSessionState::error(
                    zel::error(ZelErrorType::chromecastErrorCreateSession)));
                return;
            }
            streamData->setSessionData(token);
            self->finishChromeCastActivation(streamData, completion);
        });
}

void ZelMediaSession::finishChromeCastActivation(
    std::shared_ptr<ZelMediaSessionStaticStreamData> streamData, Completion completion) {
    auto cast = createChromeCastController();
    if (!cast) {
        // Casting has not installed its channel: the stream stays on no channel, as with a
        // failed token, but without an error to report.
        ZelLogger::sharedInstance().log(ZelLogType::error, ZelOSLog::ZelMediaSessionLog(),
                                        "No ChromeCastController available!");
        return;
    }
    cast->setDelegate(shared_from_this());
    cast->setPlaybackOptions(config_->playbackOptions());
    cast->activate(streamData);
    subscribeOnSessionControllerError();
    if (completion)
        completion();
}

std::shared_ptr<ZelChromeCastPlaybackChannel> ZelMediaSession::createChromeCastController() {
    for (const auto& channel : sessionControllers_)
        if (auto cast = std::dynamic_pointer_cast<ZelChromeCastPlaybackChannel>(channel))
            return cast;
    auto cast =
        ZelChromeCastPlaybackChannel::make(config_->chromecast(), asset_, config_->id(),
                                           config_->metaData().value_or(ZelPlayerConfigMetaData{}));
    if (cast)
        sessionControllers_.push_back(cast);
    return cast;
}

} // namespace zel
