/*
 * Plays the two sides of a simulated session against each other. Sender calls such as load, pause
 * or a text message are recorded on the receiver at once, and its script decides whether and when
 * media requests are answered. Events from the receiver go the other way: toSession posts them to
 * the main loop and hands them to the attached session or the session manager. The receiver's
 * status is the shared state, which commands change in place before the client reports it. Session
 * and client hold the receiver weakly, so calls made after it has gone do not reach it.
 */
#include "zel/platform/RunLoop.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"

namespace zel::platform::cast {

namespace {

// A zero delay still goes through the loop, so the caller holds its request before the answer
// arrives.
void later(double seconds, std::function<void()> block) {
    if (seconds > 0)
        RunLoop::main()->postAfter(seconds, std::move(block));
    else
        RunLoop::main()->post(std::move(block));
}

} // namespace

// MARK: Receiver

void SimReceiver::toSession(
    double delay,
    std::function<void(SimSessionManager&, const std::shared_ptr<SimCastSession>&)> block) {
    // Everything is resolved when the block runs: the event goes to the session attached at that
    // moment and is dropped if the receiver, library, context or session is missing.
    later(delay, [weak = weak_from_this(), block = std::move(block)] {
        auto self = weak.lock();
        auto library = self ? self->library_.lock() : nullptr;
        auto context = library ? library->context() : nullptr;
        auto session = self ? self->session_ : nullptr;
        if (context && session)
            block(context->simSessionManager(), session);
    });
}

void SimReceiver::sendStatus(std::optional<MediaStatus> newStatus) {
    // Stored at once even without a session, so that started can report it to a sender that joins
    // later. The block carries its own copy, so two quick calls report two separate statuses.
    status = newStatus;
    toSession(0, [newStatus](SimSessionManager&, const std::shared_ptr<SimCastSession>& session) {
        if (session->isRunning() && session->simClient())
            session->simClient()->report(newStatus);
    });
}

void SimReceiver::finishMedia() {
    if (!status)
        return;
    // Working on a copy keeps the media, position and volume; just the state and its reason
    // change.
    auto finished = *status;
    finished.playerState = MediaPlayerState::idle;
    finished.idleReason = MediaPlayerIdleReason::finished;
    sendStatus(finished);
}

void SimReceiver::sendMessage(std::string protocolNamespace, std::string text) {
    toSession(0, [protocolNamespace, text](SimSessionManager&,
                                           const std::shared_ptr<SimCastSession>& session) {
        if (session->isRunning())
            session->deliver(protocolNamespace, text);
    });
}

void SimReceiver::suspendSession(SuspendReason reason) {
    toSession(0,
              [reason](SimSessionManager& manager, const std::shared_ptr<SimCastSession>& session) {
                  manager.suspended(session, reason);
              });
}

void SimReceiver::resumeSession() {
    toSession(0, [](SimSessionManager& manager, const std::shared_ptr<SimCastSession>& session) {
        manager.resumed(session);
    });
}

// Goes straight to ended, without the willEnd step and the endDelay of an end asked for by the
// sender.
void SimReceiver::endSession(std::optional<CastError> error) {
    toSession(0,
              [error](SimSessionManager& manager, const std::shared_ptr<SimCastSession>& session) {
                  manager.ended(session, error);
              });
}

void SimReceiver::setDeviceVolume(float volume, bool muted) {
    // Stored before posting because the session's setters read the other value back from here.
    // From 0.5 unmuted, setting volume 0.8 and then mute posts 0.8 unmuted followed by 0.8 muted,
    // even if the loop has not run in between.
    deviceVolume = volume;
    deviceMuted = muted;
    toSession(0, [volume, muted](SimSessionManager& manager,
                                 const std::shared_ptr<SimCastSession>& session) {
        manager.deviceVolume(session, volume, muted);
    });
}

// MARK: Session

SimCastSession::SimCastSession(std::shared_ptr<const Device> device, std::string sessionID,
                               std::weak_ptr<SimReceiver> receiver, bool hasMediaControl)
    : CastSession(std::move(device), std::move(sessionID)), receiver_(receiver),
      client_(hasMediaControl ? std::make_shared<SimRemoteMediaClient>(receiver) : nullptr) {}

bool SimCastSession::transmitTextMessage(const std::string& protocolNamespace,
                                         const std::string& message) {
    auto receiver = receiver_.lock();
    // False means that nothing was recorded, because the receiver is gone or the session is not
    // running.
    if (!receiver || !running_)
        return false;
    receiver->messages.emplace_back(protocolNamespace, message);
    return true;
}

void SimCastSession::setDeviceVolume(float volume) {
    if (auto receiver = receiver_.lock(); receiver && running_) {
        receiver->commands.push_back("deviceVolume");
        receiver->setDeviceVolume(volume, receiver->deviceMuted);
    }
}

void SimCastSession::setDeviceMuted(bool muted) {
    if (auto receiver = receiver_.lock(); receiver && running_) {
        receiver->commands.push_back("deviceMute");
        receiver->setDeviceVolume(receiver->deviceVolume, muted);
    }
}

// MARK: Media client

std::shared_ptr<CastRequest> SimRemoteMediaClient::newRequest() {
    // Static, so request IDs stay distinct across the clients of different sessions.
    static std::int64_t counter = 0;
    auto request = std::make_shared<CastRequest>(++counter);
    // The list holds weak pointers and does not keep requests alive; dead entries are dropped here
    // so that it does not grow without end.
    std::erase_if(pending_, [](const auto& r) { return r.expired(); });
    pending_.push_back(request);
    return request;
}

void SimRemoteMediaClient::abortPending() {
    // The list is emptied before the first abort, so a request made in reaction to one goes into a
    // fresh list and does not disturb this loop.
    for (const auto& weak : std::exchange(pending_, {}))
        if (auto request = weak.lock())
            request->abort();
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::loadMedia(const MediaInformation& information,
                                                             const MediaLoadOptions& options) {
    auto request = newRequest();
    auto receiver = receiver_.lock();
    // Without a receiver the request is returned unanswered and stays pending until abortPending.
    if (!receiver)
        return request;
    receiver->commands.push_back("load");
    receiver->loads.emplace_back(information, options);
    // Copied now, so the answer follows the script as it was when the load was made.
    const auto script = receiver->script;
    if (!script.answersLoads)
        return request;
    std::weak_ptr<SimRemoteMediaClient> weak = weak_from_this();
    later(script.answerDelay,
          [weak, request, information, options, script, weakReceiver = receiver_] {
              auto self = weak.lock();
              auto receiver = weakReceiver.lock();
              if (!self || !receiver)
                  return;
              // loadError is checked first and wins over abortsLoads. Either way the receiver
              // keeps its former status.
              if (script.loadError) {
                  request->fail(*script.loadError);
                  return;
              }
              if (script.abortsLoads) {
                  request->abort();
                  return;
              }
              MediaStatus status;
              // Volume and mute outlive the media they were set on; the rest of the status starts
              // afresh.
              if (receiver->status) {
                  status.volume = receiver->status->volume;
                  status.isMuted = receiver->status->isMuted;
              }
              status.mediaSessionID = receiver->nextMediaSessionID();
              status.playerState =
                  options.autoplay ? MediaPlayerState::playing : MediaPlayerState::paused;
              status.mediaInformation = information;
              // A load with autoplay off and a playPosition of 30 comes up paused at 30; without a
              // position it starts at 0.
              status.streamPosition = options.playPosition.value_or(0);
              receiver->status = status;
              // Reported before the request completes, so whoever waits for completion finds the
              // new status already in place.
              self->report(status);
              request->complete();
          });
    return request;
}

// Shared path of the media commands. The name is recorded even if the command is later refused or
// left unanswered, and the change is applied to the status the receiver has when the answer is
// due, not when the call was made.
std::shared_ptr<CastRequest> SimRemoteMediaClient::command(std::string name, Change change) {
    auto request = newRequest();
    auto receiver = receiver_.lock();
    if (!receiver)
        return request;
    receiver->commands.push_back(std::move(name));
    if (!receiver->script.answersCommands)
        return request;
    std::weak_ptr<SimRemoteMediaClient> weak = weak_from_this();
    later(receiver->script.answerDelay, [weak, request, change, weakReceiver = receiver_] {
        auto self = weak.lock();
        auto receiver = weakReceiver.lock();
        if (!self || !receiver)
            return;
        // A command about media needs media to act on.
        if (!receiver->status) {
            request->fail({CastErrorCode::invalidRequest, "no media"});
            return;
        }
        // An empty change skips this test and just reports the status. A change that returns false
        // fails the request, and no report is sent.
        if (change && !change(*receiver->status)) {
            request->fail({CastErrorCode::invalidRequest, "refused"});
            return;
        }
        self->report(receiver->status);
        request->complete();
    });
    return request;
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::play() {
    return command("play", [](MediaStatus& s) {
        s.playerState = MediaPlayerState::playing;
        s.idleReason = MediaPlayerIdleReason::none;
        return true;
    });
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::pause() {
    return command("pause", [](MediaStatus& s) {
        s.playerState = MediaPlayerState::paused;
        return true;
    });
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::stop() {
    return command("stop", [](MediaStatus& s) {
        // The status becomes idle but is not removed, so later commands still find media to act
        // on.
        s.playerState = MediaPlayerState::idle;
        s.idleReason = MediaPlayerIdleReason::cancelled;
        return true;
    });
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::seek(const MediaSeekOptions& options) {
    // The options are kept apart from the command list, which records just the name.
    if (auto receiver = receiver_.lock())
        receiver->seeks.push_back(options);
    return command("seek", [options](MediaStatus& s) {
        // At position 40, an interval of 10 leads to 50 if relative and to 10 if not. Without an
        // interval the position stays and just the resume state can take effect.
        if (options.interval)
            s.streamPosition =
                options.relative ? s.streamPosition + *options.interval : *options.interval;
        if (options.resumeState == MediaResumeState::play)
            s.playerState = MediaPlayerState::playing;
        else if (options.resumeState == MediaResumeState::pause)
            s.playerState = MediaPlayerState::paused;
        return true;
    });
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::setStreamVolume(float volume) {
    return command("streamVolume", [volume](MediaStatus& s) {
        s.volume = volume;
        return true;
    });
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::setStreamMuted(bool muted) {
    return command("streamMute", [muted](MediaStatus& s) {
        s.isMuted = muted;
        return true;
    });
}

std::shared_ptr<CastRequest> SimRemoteMediaClient::requestStatus() {
    return command("status", {});
}

} // namespace zel::platform::cast
