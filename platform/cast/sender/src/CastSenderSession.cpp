/*
 * Runs the sender's side of a Cast connection: it opens the socket, joins or launches the
 * application on the receiver, then carries media commands and text messages. The session moves
 * forward from idle through connecting, launching and running to ended. Incoming messages are
 * filtered by sender and then routed by namespace to the receiver status handling, the media
 * client or the application's channels. The media client matches answers to requests by id and
 * holds commands back while a load is unanswered. A repeating timer sends the heartbeat and drives
 * the timeouts. Two paths end a session: end() on the owner's order, without an event, and
 * finish() for what happens on the connection, with one.
 */
#include "CastSenderSession.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include <utility>

namespace zel::platform::cast::sender {

namespace {

void log(LogLevel level, const std::string& message) {
    if (auto sink = LogSink::shared())
        sink->write({"zel.platform", "cast.sender", level, message});
}

double now() {
    return RunLoop::main()->now();
}

// Buffering and loading count as playing because the media will go on by itself. loadEnded() uses
// this to decide whether a held PLAY is still needed.
bool startsPlaying(MediaPlayerState state) {
    return state == MediaPlayerState::playing || state == MediaPlayerState::buffering ||
           state == MediaPlayerState::loading;
}

} // namespace

// MARK: Session

CastSenderSession::CastSenderSession(std::shared_ptr<const Device> device,
                                     CastDeviceAddress address, CastSenderSettings settings,
                                     std::string applicationID,
                                     std::weak_ptr<CastSenderSessionEvents> events)
    : CastSession(std::move(device), std::string()), address_(std::move(address)),
      settings_(settings), applicationID_(std::move(applicationID)), events_(std::move(events)) {
    // The counter gives sessions of one process different sender ids, so an answer addressed to an
    // earlier session is not taken for this one's.
    static std::int64_t counter = 0;
    senderID_ = "sender-zel-" + std::to_string(++counter);
}

// Reached without end() or finish(), this just drops the connection: no CLOSE message is sent and
// no event is reported.
CastSenderSession::~CastSenderSession() {
    if (heartbeat_)
        heartbeat_->invalidate();
    if (liveness_)
        liveness_->invalidate();
    if (socket_)
        socket_->close();
}

std::shared_ptr<CastSenderSession> CastSenderSession::self() {
    return std::static_pointer_cast<CastSenderSession>(shared_from_this());
}

// Works once per object, since the state does not return to idle. The media client is made here
// and not in the constructor because self() needs a shared_ptr that already owns the session.
void CastSenderSession::start() {
    if (state_ != State::idle)
        return;
    state_ = State::connecting;
    client_ = std::make_shared<CastSenderMediaClient>(self());
    // The session owns the socket and the timers, so their callbacks hold it weakly; a strong
    // pointer would form a cycle and keep the session alive.
    std::weak_ptr<CastSenderSession> weak = self();
    CastSocket::Handlers handlers;
    handlers.message = [weak](CastWireMessage message) {
        if (auto session = weak.lock())
            session->receive(message);
    };
    handlers.closed = [weak](const std::string& reason) {
        auto session = weak.lock();
        if (!session)
            return;
        log(LogLevel::error, "connection to the receiver ended: " + reason);
        // A connection lost before the running state is reported as a failed start, later as an
        // end. After end() or finish() the state is already ended and this call does nothing.
        session->finish(CastError{CastErrorCode::disconnected, reason},
                        session->state_ != State::running);
    };
    socket_ = CastSocket::connect(address_.host, address_.port, settings_.connectTimeoutSeconds,
                                  std::move(handlers), [weak] {
                                      if (auto session = weak.lock())
                                          session->connected();
                                  });
}

void CastSenderSession::connected() {
    if (state_ != State::connecting)
        return;
    state_ = State::launching;
    sendTo(std::string(protocol::platformReceiverID), protocol::connectionNamespace,
           protocol::simpleMessage("CONNECT"));
    // The status is asked for before anything is launched, so an application that is already
    // running is joined and not restarted. The id is kept because the answer to exactly this
    // request decides whether a launch is needed.
    launchRequest_ = nextRequestID();
    // Set once and not renewed when LAUNCH goes out, so the request timeout covers the status
    // query and the launch together.
    launchSentAt_ = now();
    sendTo(std::string(protocol::platformReceiverID), protocol::receiverNamespace,
           protocol::requestMessage("GET_STATUS", launchRequest_));
    std::weak_ptr<CastSenderSession> weak = self();
    heartbeat_ =
        RunLoop::main()->scheduleTimer(settings_.heartbeatIntervalSeconds, true, [weak](Timer&) {
            if (auto session = weak.lock())
                session->tick();
        });
    // Arms the liveness timer before the first PONG, so a receiver that never answers is noticed
    // too.
    heardPong();
}

void CastSenderSession::heardPong() {
    // Only answers to our PINGs prove the receiver alive: a receiver that still sends its news
    // but no longer answers the heartbeat has lost the connection all the same.
    if (liveness_)
        liveness_->invalidate();
    std::weak_ptr<CastSenderSession> weak = self();
    // A one-shot timer that is replaced at each PONG; it fires only when deadConnectionSeconds
    // pass without one.
    liveness_ =
        RunLoop::main()->scheduleTimer(settings_.deadConnectionSeconds, false, [weak](Timer&) {
            auto session = weak.lock();
            if (!session)
                return;
            log(LogLevel::error, "the receiver stopped answering");
            session->finish(
                CastError{CastErrorCode::disconnected, "the receiver stopped answering"},
                session->state_ != State::running);
        });
}

// Timeouts are checked only here, so they are as coarse as the heartbeat. With a heartbeat of 5
// seconds and a request timeout of 12, the ticks at 5 and 10 pass and the one at 15 ends the
// launch.
void CastSenderSession::tick() {
    if (state_ != State::launching && state_ != State::running)
        return;
    const double time = now();
    if (state_ == State::launching && time - launchSentAt_ >= settings_.requestTimeoutSeconds) {
        finish(CastError{CastErrorCode::timeout, "the receiver application did not start"}, true);
        return;
    }
    sendTo(std::string(protocol::platformReceiverID), protocol::heartbeatNamespace,
           protocol::simpleMessage("PING"));
    client_->expire(time, settings_.requestTimeoutSeconds);
}

// Tests the socket but not the session state, because end() and finish() still send their closing
// messages after the state has become ended.
bool CastSenderSession::sendTo(const std::string& destination, std::string_view protocolNamespace,
                               const std::string& payload) {
    if (!socket_ || !socket_->isOpen())
        return false;
    return socket_->send(
        CastWireMessage{senderID_, destination, std::string(protocolNamespace), false, payload});
}

// The running state guarantees that transportID_ is set; before that there is no application to
// address.
bool CastSenderSession::sendToApplication(std::string_view protocolNamespace,
                                          const std::string& payload) {
    return state_ == State::running && sendTo(transportID_, protocolNamespace, payload);
}

bool CastSenderSession::transmitTextMessage(const std::string& protocolNamespace,
                                            const std::string& message) {
    // The platform's own namespaces are the library's; an application channel cannot use them.
    if (protocolNamespace.rfind("urn:x-cast:com.google.cast.", 0) == 0)
        return false;
    return sendToApplication(protocolNamespace, message);
}

void CastSenderSession::receive(const CastWireMessage& message) {
    if (state_ != State::launching && state_ != State::running)
        return;
    // Only the platform receiver and the application speak to us; anything else (another
    // sender's traffic, a message for someone else) is dropped.
    const bool fromPlatform = message.sourceID == protocol::platformReceiverID;
    // While launching, transportID_ is still empty, and without the first test a message with an
    // empty source would pass as the application's.
    const bool fromApplication = !transportID_.empty() && message.sourceID == transportID_;
    const bool forUs = message.destinationID == senderID_ || message.destinationID == "*";
    if ((!fromPlatform && !fromApplication) || !forUs || message.binary)
        return;
    const auto& ns = message.protocolNamespace;
    if (ns == protocol::heartbeatNamespace) {
        // A PING is answered to whichever side sent it, but a PONG renews the liveness timer only
        // when it comes from the platform receiver, which is where our PINGs go.
        const auto type = protocol::readEnvelope(message.payload).type;
        if (type == "PING")
            sendTo(message.sourceID, protocol::heartbeatNamespace, protocol::simpleMessage("PONG"));
        else if (type == "PONG" && fromPlatform)
            heardPong();
        return;
    }
    if (ns == protocol::connectionNamespace) {
        if (protocol::readEnvelope(message.payload).type == "CLOSE") {
            // The application closing its own connection is a normal end, without an error, and it
            // gets no CLOSE in return. The platform receiver closing means the connection is lost.
            if (fromApplication)
                finish(std::nullopt, state_ != State::running, true);
            else
                finish(CastError{CastErrorCode::disconnected, "the receiver closed the connection"},
                       state_ != State::running);
        }
        return;
    }
    if (ns == protocol::receiverNamespace) {
        if (fromPlatform)
            receiveReceiverMessage(message.payload);
        return;
    }
    if (!fromApplication || state_ != State::running)
        return;
    if (ns == protocol::mediaNamespace) {
        client_->receive(message.payload);
        return;
    }
    deliverTextMessage(ns, message.payload);
}

void CastSenderSession::receiveReceiverMessage(const std::string& payload) {
    const auto envelope = protocol::readEnvelope(payload);
    if (!envelope.valid)
        return;
    if (envelope.type == "LAUNCH_ERROR") {
        // launchRequest_ holds the id of the status query first and of the LAUNCH afterwards, so a
        // refusal of either one ends the start. Errors that answer other requests, such as a
        // volume change, do not touch the session.
        if (state_ == State::launching && envelope.requestID == launchRequest_)
            finish(CastError{CastErrorCode::sessionStartFailed,
                             "launch refused: " + protocol::readReason(payload)},
                   true);
        return;
    }
    if (envelope.type == "INVALID_REQUEST") {
        if (state_ == State::launching && envelope.requestID == launchRequest_)
            finish(CastError{CastErrorCode::sessionStartFailed,
                             "launch refused: " + protocol::readReason(payload)},
                   true);
        return;
    }
    if (envelope.type != "RECEIVER_STATUS")
        return;
    const auto status = protocol::readReceiverStatus(payload);
    if (!status)
        return;
    const protocol::Application* application = nullptr;
    // An entry without a transport id cannot be addressed, so it is passed over and the session
    // waits for a later status.
    for (const auto& candidate : status->applications)
        if (candidate.appID == applicationID_ && !candidate.transportID.empty()) {
            application = &candidate;
            break;
        }
    if (state_ == State::launching) {
        if (application) {
            // The transport id and the state must be set before CONNECT and the event, because a
            // listener may send to the application at once and sendToApplication() needs both.
            // CONNECT goes first, ahead of anything the listener sends.
            transportID_ = application->transportID;
            applicationSessionID_ = application->sessionID;
            setSessionID(applicationSessionID_.empty() ? transportID_ : applicationSessionID_);
            state_ = State::running;
            sendTo(transportID_, protocol::connectionNamespace, protocol::simpleMessage("CONNECT"));
            // Stored before the start is reported, so listeners can read the volume right away and
            // the same values in the next status are not reported as a change.
            storeDeviceVolume(status->volume.value_or(currentDeviceVolume()),
                              status->muted.value_or(currentDeviceMuted()));
            // The listener may end the session during this call, which is why the state is tested
            // again before the status is requested.
            if (auto events = events_.lock())
                events->senderSessionDidStart(self());
            // A sender joining running media hears of it with the first status.
            if (state_ == State::running)
                client_->requestStatus();
        } else if (!launched_ && envelope.requestID == launchRequest_) {
            // Only the answer to our own query triggers the launch, not a status the receiver
            // sends by itself, and the flag keeps it to one LAUNCH. The answer to that may still
            // lack the application; the session then waits for a later status until the timeout.
            launched_ = true;
            launchRequest_ = nextRequestID();
            sendTo(std::string(protocol::platformReceiverID), protocol::receiverNamespace,
                   protocol::launchMessage(launchRequest_, applicationID_));
        }
        return;
    }
    if (state_ != State::running)
        return;
    // The same application under a new transport id is another instance, which we are not
    // connected to, so that ends the session as well.
    if (!application || application->transportID != transportID_) {
        // The application stopped on the receiver: the session is over.
        finish(std::nullopt, false, true);
        return;
    }
    // A field missing from the status keeps its stored value: a status with volume 0.4 and no mute
    // state changes the volume alone.
    const float volume = status->volume.value_or(currentDeviceVolume());
    const bool muted = status->muted.value_or(currentDeviceMuted());
    if (volume != currentDeviceVolume() || muted != currentDeviceMuted()) {
        storeDeviceVolume(volume, muted);
        if (auto events = events_.lock())
            events->senderSessionDeviceVolume(self(), volume, muted);
    }
}

// The stored volume is not touched here. It changes, and listeners hear of it, when the receiver
// reports the new level in its status.
void CastSenderSession::setDeviceVolume(float volume) {
    if (state_ == State::running)
        sendTo(std::string(protocol::platformReceiverID), protocol::receiverNamespace,
               protocol::receiverVolumeMessage(nextRequestID(), volume, std::nullopt));
}

void CastSenderSession::setDeviceMuted(bool muted) {
    if (state_ == State::running)
        sendTo(std::string(protocol::platformReceiverID), protocol::receiverNamespace,
               protocol::receiverVolumeMessage(nextRequestID(), std::nullopt, muted));
}

// Ends the session on the owner's order and reports no event; the caller does its own notifying.
// Before start() and after an end it does nothing.
void CastSenderSession::end(bool stopApplication) {
    if (state_ == State::ended || state_ == State::idle)
        return;
    const bool running = state_ == State::running;
    // Set before anything is sent or closed, so callbacks arriving during the teardown find the
    // session ended. The old state is kept because it decides which connections need a CLOSE.
    state_ = State::ended;
    if (heartbeat_)
        heartbeat_->invalidate();
    if (liveness_)
        liveness_->invalidate();
    if (socket_) {
        if (running) {
            // STOP goes out before the CLOSE messages, while the virtual connections still exist.
            if (stopApplication)
                sendTo(std::string(protocol::platformReceiverID), protocol::receiverNamespace,
                       protocol::stopApplicationMessage(nextRequestID(), applicationSessionID_));
            sendTo(transportID_, protocol::connectionNamespace, protocol::simpleMessage("CLOSE"));
        }
        sendTo(std::string(protocol::platformReceiverID), protocol::connectionNamespace,
               protocol::simpleMessage("CLOSE"));
        // A plain close could lose the messages just queued, so the socket is left to send them
        // first. The session gives up its own pointer at once and sends nothing more.
        socket_->closeWhenSent();
        socket_.reset();
    }
    closeChannels();
    client_->endPending(std::nullopt);
}

void CastSenderSession::finish(std::optional<CastError> error, bool failedToStart,
                               bool applicationGone) {
    if (state_ == State::ended || state_ == State::idle)
        return;
    // The listener may drop the last pointer to this session while handling the event, so it is
    // held until the function returns.
    auto keep = self();
    const bool running = state_ == State::running;
    state_ = State::ended;
    if (heartbeat_)
        heartbeat_->invalidate();
    if (liveness_)
        liveness_->invalidate();
    if (socket_) {
        // Whatever ended the session, the receiver is told of both virtual connections; the
        // application's is left alone only when the application itself closed it or is gone.
        if (running && !applicationGone)
            sendTo(transportID_, protocol::connectionNamespace, protocol::simpleMessage("CLOSE"));
        sendTo(std::string(protocol::platformReceiverID), protocol::connectionNamespace,
               protocol::simpleMessage("CLOSE"));
        socket_->closeWhenSent();
        socket_.reset();
    }
    closeChannels();
    // An error aside, requests still open are aborted and not failed. With an error they get a
    // general one, since the exact reason goes to the session's listener.
    client_->endPending(
        error ? std::optional(CastError{CastErrorCode::disconnected, "the session ended"})
              : std::nullopt);
    auto events = events_.lock();
    if (!events)
        return;
    if (failedToStart)
        events->senderSessionDidFail(
            keep, error.value_or(CastError{CastErrorCode::sessionStartFailed,
                                           "the receiver ended the session while it started"}));
    else
        events->senderSessionDidEnd(keep, error);
}

// MARK: Media client

std::int64_t CastSenderMediaClient::mediaSessionID() const {
    // Zero stands for no media; send() and loadEnded() rely on that.
    return mediaStatus() ? mediaStatus()->mediaSessionID : 0;
}

// Failing on the loop lets the caller receive the request, and attach to it, before the failure is
// reported.
void CastSenderMediaClient::failLater(const std::shared_ptr<CastRequest>& request,
                                      CastError error) {
    RunLoop::main()->post([request, error] { request->fail(error); });
}

// Returns a request in every case. It fails later if there is no running session or a needed
// medium is missing, waits in deferred_ if a load is unanswered, and is sent at once otherwise.
// Loads and status queries do not need media, so they are not held back.
std::shared_ptr<CastRequest> CastSenderMediaClient::send(const Payload& payload, bool needsMedia,
                                                         bool isLoad, Effect effect) {
    auto session = session_.lock();
    const auto id = session ? session->nextRequestID() : 0;
    auto request = std::make_shared<CastRequest>(id);
    if (!session || !session->isRunning()) {
        failLater(request, {CastErrorCode::disconnected, "no running session"});
        return request;
    }
    if (needsMedia && pendingLoad_ != 0) {
        // Sent now it would act on the media before the load (or on none at all). A PLAY
        // right after a load that plays by itself would only disturb the receiver as it starts.
        const bool redundant = effect == Effect::plays && pendingLoadPlays_;
        // pendingLoadPlays_ follows the last held command that starts or pauses playback. After a
        // load with autoplay, a PLAY alone is redundant; with PAUSE and then PLAY, the PAUSE
        // clears the flag, so the PLAY is kept as a real command.
        if (effect != Effect::none)
            pendingLoadPlays_ = effect == Effect::plays;
        // The queue holds the request strongly, so it survives even if the caller lets go of it;
        // pending_ holds requests weakly.
        deferred_.push_back({request, payload, redundant});
        return request;
    }
    if (needsMedia && mediaSessionID() == 0) {
        failLater(request, {CastErrorCode::invalidRequest, "no media"});
        return request;
    }
    if (!transmit(request, payload))
        return request;
    if (isLoad) {
        // Recorded only after the load has gone out, otherwise later commands would wait for an
        // answer that cannot come. A second load replaces the id, and commands already held then
        // wait for that one.
        pendingLoad_ = id;
        pendingLoadPlays_ = effect == Effect::plays;
    }
    return request;
}

bool CastSenderMediaClient::transmit(const std::shared_ptr<CastRequest>& request,
                                     const Payload& payload) {
    auto session = session_.lock();
    // The payload is built at the moment of sending, so a command held during a load carries the
    // new media session id: one queued while the id was 3 goes out with 4 if the load produced 4.
    if (!session || !session->sendToApplication(protocol::mediaNamespace,
                                                payload(request->requestID(), mediaSessionID()))) {
        failLater(request, {CastErrorCode::disconnected, "cannot send"});
        return false;
    }
    // Entries whose request was dropped by the caller are cleared here, so they do not pile up
    // until the timeout.
    std::erase_if(pending_, [](const auto& entry) { return entry.second.request.expired(); });
    pending_[request->requestID()] = Pending{request, RunLoop::main()->now()};
    return true;
}

// Settles the commands held during a load, in the order they were made. The load state is cleared
// and the queue taken out first, because completing a request may lead to new commands, which must
// not land in the list being walked.
void CastSenderMediaClient::loadEnded(bool loaded) {
    pendingLoad_ = 0;
    pendingLoadPlays_ = false;
    for (auto& deferred : std::exchange(deferred_, {})) {
        // A load can be answered with a status that lists no media, so success alone does not
        // suffice. A redundant PLAY completes without being sent if the media is playing, and is
        // sent after all if it is not.
        if (!loaded || mediaSessionID() == 0)
            failLater(deferred.request, {CastErrorCode::invalidRequest, "no media"});
        else if (deferred.ridesOnLoad && startsPlaying(mediaStatus()->playerState))
            deferred.request->complete();
        else
            transmit(deferred.request, deferred.payload);
    }
}

std::shared_ptr<CastRequest> CastSenderMediaClient::loadMedia(const MediaInformation& information,
                                                              const MediaLoadOptions& options) {
    return send(
        [information, options](std::int64_t id, std::int64_t) {
            return protocol::loadMessage(id, information, options);
        },
        false, true, options.autoplay ? Effect::plays : Effect::pauses);
}

std::shared_ptr<CastRequest> CastSenderMediaClient::play() {
    return send([](std::int64_t id,
                   std::int64_t media) { return protocol::mediaCommandMessage("PLAY", id, media); },
                true, false, Effect::plays);
}

std::shared_ptr<CastRequest> CastSenderMediaClient::pause() {
    return send(
        [](std::int64_t id, std::int64_t media) {
            return protocol::mediaCommandMessage("PAUSE", id, media);
        },
        true, false, Effect::pauses);
}

// Counts as pausing, so a PLAY made after a held STOP is sent and not taken as covered by the
// load.
std::shared_ptr<CastRequest> CastSenderMediaClient::stop() {
    return send([](std::int64_t id,
                   std::int64_t media) { return protocol::mediaCommandMessage("STOP", id, media); },
                true, false, Effect::pauses);
}

std::shared_ptr<CastRequest> CastSenderMediaClient::seek(const MediaSeekOptions& options) {
    // A seek that does not name a resume state leaves the expected playback state of a pending
    // load as it was.
    const auto effect = options.resumeState == MediaResumeState::play    ? Effect::plays
                        : options.resumeState == MediaResumeState::pause ? Effect::pauses
                                                                         : Effect::none;
    // A relative seek counts from the position known when it goes out.
    return send(
        [this, options](std::int64_t id, std::int64_t media) {
            // Reading the position here and not in seek() matters for a seek held during a load:
            // it counts from the new media's position. Without a status it counts from 0.
            const double position = mediaStatus() ? mediaStatus()->streamPosition : 0;
            return protocol::seekMessage(id, media, options, position);
        },
        true, false, effect);
}

std::shared_ptr<CastRequest> CastSenderMediaClient::setStreamVolume(float volume) {
    return send(
        [volume](std::int64_t id, std::int64_t media) {
            return protocol::mediaVolumeMessage(id, media, volume, std::nullopt);
        },
        true);
}

std::shared_ptr<CastRequest> CastSenderMediaClient::setStreamMuted(bool muted) {
    return send(
        [muted](std::int64_t id, std::int64_t media) {
            return protocol::mediaVolumeMessage(id, media, std::nullopt, muted);
        },
        true);
}

std::shared_ptr<CastRequest> CastSenderMediaClient::requestStatus() {
    return send(
        [](std::int64_t id, std::int64_t) { return protocol::requestMessage("GET_STATUS", id); },
        false);
}

void CastSenderMediaClient::receive(const std::string& payload) {
    const auto envelope = protocol::readEnvelope(payload);
    if (!envelope.valid)
        return;
    // Answers to requests this client did not send (or sent and gave up on) are ignored; a
    // status without a request id is the receiver's own news.
    std::shared_ptr<CastRequest> request;
    // Worked out before the entry is removed below. The test for zero is needed because
    // pendingLoad_ is 0 when no load is open, and news without an id would otherwise match it.
    const bool loadAnswer = envelope.requestID != 0 && envelope.requestID == pendingLoad_;
    if (envelope.requestID != 0) {
        const auto found = pending_.find(envelope.requestID);
        // A status still tells the current state of the media, even when it answers a request that
        // has timed out, so it is used; other answers to unknown ids are dropped.
        if (found == pending_.end()) {
            if (envelope.type != "MEDIA_STATUS")
                return;
        } else {
            // May be null when the caller no longer holds the request; the answer is then
            // processed without anyone to tell.
            request = found->second.request.lock();
            pending_.erase(found);
        }
    }
    if (envelope.type == "MEDIA_STATUS") {
        auto statuses = protocol::readMediaStatus(payload, mediaStatus());
        if (!statuses)
            return;
        std::optional<MediaStatus> status;
        // Only the first entry is used. An empty list means no media and clears the status.
        if (!statuses->empty())
            status = statuses->front();
        // The status is updated before the request completes and before loadEnded() runs, so
        // listeners see the new state and held commands get the new media session id.
        updateMediaStatus(std::move(status));
        if (request)
            request->complete();
        if (loadAnswer)
            loadEnded(true);
        return;
    }
    if (loadAnswer)
        loadEnded(false);
    if (!request)
        return;
    if (envelope.type == "LOAD_FAILED")
        request->fail({CastErrorCode::loadFailed, "the receiver could not load the media"});
    else if (envelope.type == "LOAD_CANCELLED")
        request->fail({CastErrorCode::loadCancelled, "the load was cancelled"});
    else if (envelope.type == "INVALID_REQUEST" || envelope.type == "INVALID_PLAYER_STATE")
        request->fail({CastErrorCode::invalidRequest, protocol::readReason(payload)});
    else
        request->fail({CastErrorCode::unknown, "unexpected answer " + envelope.type});
}

// Settles what is still open when the session ends: failed with the given error, or aborted
// without one. Both containers are emptied first, so commands made from a callback do not change
// the map being walked.
void CastSenderMediaClient::endPending(const std::optional<CastError>& error) {
    pendingLoad_ = 0;
    pendingLoadPlays_ = false;
    auto deferred = std::exchange(deferred_, {});
    auto pending = std::exchange(pending_, {});
    // Held commands were never sent, so their send time is a plain 0, which is not read again. The
    // local queue keeps these requests alive until the loop below has settled them.
    for (const auto& entry : deferred)
        pending[entry.request->requestID()] = Pending{entry.request, 0};
    for (const auto& [id, entry] : pending)
        if (auto request = entry.request.lock()) {
            if (error)
                request->fail(*error);
            else
                request->abort();
        }
}

// The limit is inclusive: sent at 10 with a timeout of 30, a request expires at 40. Failures are
// reported after the walk because a callback may send a new command, which changes pending_ and
// would break the iterator.
void CastSenderMediaClient::expire(double now, double timeout) {
    std::vector<std::shared_ptr<CastRequest>> expired;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it->second.sentAt >= timeout) {
            // An unanswered load takes the commands waiting for it along. With false, loadEnded()
            // only posts failures to the loop and does not touch pending_, so the iterator stays
            // valid.
            if (it->first == pendingLoad_)
                loadEnded(false);
            if (auto request = it->second.request.lock())
                expired.push_back(std::move(request));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& request : expired)
        request->fail({CastErrorCode::timeout, "the receiver did not answer"});
}

} // namespace zel::platform::cast::sender
