/*
 * Turns failures of a cast session and messages on the heartbeat channel into errors published
 * through a relay. Both sources end in `processError`, which posts to the main loop; the posted
 * step publishes the error and stops the listening. `listening_` guards the moment an error is
 * reported, while `listeningPeriod_` guards the moment it is published. `setupObservers` has to
 * run again before further errors are accepted.
 */
#include "zel/cast/ZelChromeCastErrorListener.hpp"

#include "zel/cast/ZelChromeCastNamespaces.hpp"
#include "zel/cast/ZelChromecastMessageChannelParsers.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/cast/CastContext.hpp"

namespace zel {

using namespace platform::cast;

ZelChromeCastErrorListener::ZelChromeCastErrorListener()
    : channel_(ZelChromeCastMessageChannelProvider::sharedInstance().getChannel(
          std::string(zelChromeCastNamespace::heartbeat))),
      context_(CastContext::sharedInstance()) {}

std::shared_ptr<ZelChromeCastErrorListener> ZelChromeCastErrorListener::create() {
    // Registration needs `shared_from_this`, which works only once a shared pointer owns the
    // object, so it cannot move into the constructor.
    auto listener = std::shared_ptr<ZelChromeCastErrorListener>(new ZelChromeCastErrorListener());
    listener->setupObservers();
    return listener;
}

ZelChromeCastErrorListener::~ZelChromeCastErrorListener() {
    // Only the session manager is left here, since it takes a raw pointer; leaving the channel
    // needs `shared_from_this`, which throws during destruction.
    if (auto* manager = sessionManager())
        manager->removeListener(this);
}

SessionManager* ZelChromeCastErrorListener::sessionManager() const {
    auto context = context_.lock();
    return context ? &context->sessionManager() : nullptr;
}

void ZelChromeCastErrorListener::setupObservers() {
    ++listeningPeriod_;
    listening_ = true;
    auto self = shared_from_this();
    channel_->add(self);
    if (auto* manager = sessionManager()) {
        // Removing first keeps a repeated `setupObservers` from registering this listener twice.
        manager->removeListener(this);
        manager->addListener(std::shared_ptr<SessionManagerListener>(self));
    }
}

void ZelChromeCastErrorListener::removeObservers() {
    ++listeningPeriod_;
    stopListening();
}

void ZelChromeCastErrorListener::stopListening() {
    listening_ = false;
    channel_->remove(shared_from_this());
    if (auto* manager = sessionManager())
        manager->removeListener(this);
}

void ZelChromeCastErrorListener::processError(const ZelError& error) {
    // A session that ends with an error also ends the casting: the media session deactivates
    // the channel at once, and the library may still report the failure to this listener
    // after that. Kept, the error would wait in the relay for the next cast to the channel.
    if (!listening_)
        return;
    // The period is copied when the error is reported. An error from period 1 is dropped if
    // `removeObservers` has made it 2, even when `setupObservers` has since started period 3. The
    // weak pointer lets the listener be destroyed while the step waits.
    platform::RunLoop::main()->post([weak = weak_from_this(), error, period = listeningPeriod_] {
        auto self = weak.lock();
        if (!self || self->listeningPeriod_ != period)
            return;
        self->errorRelay_.accept(error);
        self->stopListening();
    });
}

void ZelChromeCastErrorListener::messageChannelReceivedMessage(
    ZelChromeCastMessageChannel&, const std::vector<std::uint8_t>& data) {
    processError(ZelChromecastMessageChannelParserHeartbeat().parse(data));
}

void ZelChromeCastErrorListener::sessionFailed(const std::shared_ptr<Session>& session) {
    // When the same session object arrives as a session and then as a cast session, the second
    // call stops here. A null session cannot be matched, so it is reported each time.
    if (session && lastFailedSession_.lock() == session)
        return;
    lastFailedSession_ = session;
    processError(zel::error(ZelErrorType::chromecastError));
}

void ZelChromeCastErrorListener::sessionManagerDidFailToStartSession(
    SessionManager&, const std::shared_ptr<Session>& session, const CastError&) {
    sessionFailed(session);
}

void ZelChromeCastErrorListener::sessionManagerDidFailToStartCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session, const CastError&) {
    sessionFailed(session);
}

void ZelChromeCastErrorListener::sessionManagerDidEndSession(
    SessionManager&, const std::shared_ptr<Session>& session,
    const std::optional<CastError>& error) {
    // A session that ends without an error was closed normally and publishes nothing.
    if (error)
        sessionFailed(session);
}

void ZelChromeCastErrorListener::sessionManagerDidEndCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session,
    const std::optional<CastError>& error) {
    if (error)
        sessionFailed(session);
}

} // namespace zel
