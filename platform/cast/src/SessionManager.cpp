/*
 * Tracks the current Cast session and the connection state, and reports session events to
 * listeners. Each notify method that changes current_ or the state does so before calling
 * listeners, so they see the new situation. Start, failure, end, suspend and resume are sent in
 * two passes: all listeners get the general session event before any gets the Cast-specific one.
 * An event about a session that is not current still reaches listeners, but its end or suspension
 * leaves the state alone.
 */
#include "zel/platform/cast/SessionManager.hpp"

namespace zel::platform::cast {

SessionManager::~SessionManager() = default;

void SessionManager::setState(ConnectionState state) {
    // Repeated states are dropped, so connectionStateDidChange runs only on a real change.
    if (state_ == state)
        return;
    state_ = state;
    connectionStateDidChange();
}

void SessionManager::notifyWillStart(const std::shared_ptr<CastSession>& session) {
    setState(ConnectionState::connecting);
    listeners_.notify(
        [&](SessionManagerListener& l) { l.sessionManagerWillStartSession(*this, session); });
}

void SessionManager::notifyDidStart(const std::shared_ptr<CastSession>& session) {
    // Set before the state, so connectionStateDidChange already finds the new session in current_.
    current_ = session;
    setState(ConnectionState::connected);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidStartSession(*this, session);
    // Takes a new snapshot, so listeners added or removed during the first pass are taken into
    // account.
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidStartCastSession(*this, session);
}

void SessionManager::notifyDidFailToStart(const std::shared_ptr<CastSession>& session,
                                          const CastError& error) {
    // notifyWillStart does not set current_, so a plain failed start has nothing to clear here; a
    // different current session is kept.
    if (current_ == session)
        current_.reset();
    setState(ConnectionState::disconnected);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidFailToStartSession(*this, session, error);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidFailToStartCastSession(*this, session, error);
}

void SessionManager::notifyWillEnd(const std::shared_ptr<CastSession>& session) {
    // The session stays in current_ while it is disconnecting; notifyDidEnd clears it.
    if (current_ == session)
        setState(ConnectionState::disconnecting);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerWillEndSession(*this, session);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerWillEndCastSession(*this, session);
}

void SessionManager::notifyDidEnd(const std::shared_ptr<CastSession>& session,
                                  const std::optional<CastError>& error) {
    // If session B has started by the time A's end arrives, current_ is B, so the state stays
    // connected and listeners are still told about A.
    if (current_ == session) {
        current_.reset();
        setState(ConnectionState::disconnected);
    }
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidEndSession(*this, session, error);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidEndCastSession(*this, session, error);
}

void SessionManager::notifyDidSuspend(const std::shared_ptr<CastSession>& session,
                                      SuspendReason reason) {
    // Suspending clears current_ just as ending does, and listeners learn the difference from the
    // event and its reason. notifyDidResume is given the session again and makes it current.
    if (current_ == session) {
        current_.reset();
        setState(ConnectionState::disconnected);
    }
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidSuspendSession(*this, session, reason);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidSuspendCastSession(*this, session, reason);
}

void SessionManager::notifyDidResume(const std::shared_ptr<CastSession>& session) {
    current_ = session;
    setState(ConnectionState::connected);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidResumeSession(*this, session);
    for (const auto& listener : listeners_.snapshot())
        listener->sessionManagerDidResumeCastSession(*this, session);
}

void SessionManager::notifyDeviceVolume(const std::shared_ptr<CastSession>& session, float volume,
                                        bool muted) {
    // Only passes the values on: neither the volume nor the muted flag is stored here, and the
    // session need not be the current one.
    listeners_.notify([&](SessionManagerListener& l) {
        l.sessionManagerCastSessionDidReceiveDeviceVolume(*this, session, volume, muted);
    });
}

} // namespace zel::platform::cast
