#pragma once

#include "zel/platform/cast/CastTypes.hpp"
#include "zel/platform/cast/Device.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/WeakListeners.hpp"

#include <memory>
#include <optional>

namespace zel::platform::cast {

class SessionManager;

/// Session events. Held weakly by the manager. For a cast session each event comes in two
/// forms, the general one first and then the cast one.
class SessionManagerListener {
public:
    virtual ~SessionManagerListener() = default;
    virtual void sessionManagerWillStartSession(SessionManager&, const std::shared_ptr<Session>&) {}
    virtual void sessionManagerDidStartSession(SessionManager&, const std::shared_ptr<Session>&) {}
    virtual void sessionManagerDidStartCastSession(SessionManager&,
                                                   const std::shared_ptr<CastSession>&) {}
    virtual void sessionManagerWillEndSession(SessionManager&, const std::shared_ptr<Session>&) {}
    virtual void sessionManagerWillEndCastSession(SessionManager&,
                                                  const std::shared_ptr<CastSession>&) {}
    /// `error` is none for an end the sender asked for.
    virtual void sessionManagerDidEndSession(SessionManager&, const std::shared_ptr<Session>&,
                                             const std::optional<CastError>& /*error*/) {}
    virtual void sessionManagerDidEndCastSession(SessionManager&,
                                                 const std::shared_ptr<CastSession>&,
                                                 const std::optional<CastError>& /*error*/) {}
    virtual void sessionManagerDidFailToStartSession(SessionManager&,
                                                     const std::shared_ptr<Session>&,
                                                     const CastError&) {}
    virtual void sessionManagerDidFailToStartCastSession(SessionManager&,
                                                         const std::shared_ptr<CastSession>&,
                                                         const CastError&) {}
    virtual void sessionManagerDidSuspendSession(SessionManager&, const std::shared_ptr<Session>&,
                                                 SuspendReason) {}
    virtual void sessionManagerDidSuspendCastSession(SessionManager&,
                                                     const std::shared_ptr<CastSession>&,
                                                     SuspendReason) {}
    virtual void sessionManagerDidResumeSession(SessionManager&, const std::shared_ptr<Session>&) {}
    virtual void sessionManagerDidResumeCastSession(SessionManager&,
                                                    const std::shared_ptr<CastSession>&) {}
    /// The receiver device's volume or mute flag changed.
    virtual void sessionManagerCastSessionDidReceiveDeviceVolume(
        SessionManager&, const std::shared_ptr<CastSession>&, float /*volume*/, bool /*muted*/) {}
};

/// Starts and ends sessions with receivers and knows the current one. A suspended session is
/// not current; it becomes current again when it resumes.
class SessionManager {
public:
    virtual ~SessionManager();

    /// Asks for a session with `device`. False when the request is refused (an unknown
    /// device, or a session already starting or running); otherwise the outcome arrives later
    /// as session events.
    virtual bool startSession(const std::shared_ptr<const Device>& device) = 0;
    /// Ends the current session; with `stopCasting` the receiver application stops its media
    /// too. False without a current session.
    virtual bool endSessionAndStopCasting(bool stopCasting) = 0;
    bool endSession() { return endSessionAndStopCasting(false); }

    std::shared_ptr<Session> currentSession() const { return current_; }
    std::shared_ptr<CastSession> currentCastSession() const { return current_; }
    ConnectionState connectionState() const { return state_; }

    void addListener(const std::shared_ptr<SessionManagerListener>& listener) {
        listeners_.add(listener);
    }
    void removeListener(const SessionManagerListener* listener) { listeners_.remove(listener); }
    bool hasListener(const SessionManagerListener* listener) const {
        return listeners_.contains(listener);
    }

protected:
    // For the library: each moves the state and the current session, then tells every
    // listener in both forms.
    void notifyWillStart(const std::shared_ptr<CastSession>& session);
    void notifyDidStart(const std::shared_ptr<CastSession>& session);
    void notifyDidFailToStart(const std::shared_ptr<CastSession>& session, const CastError& error);
    void notifyWillEnd(const std::shared_ptr<CastSession>& session);
    void notifyDidEnd(const std::shared_ptr<CastSession>& session,
                      const std::optional<CastError>& error);
    void notifyDidSuspend(const std::shared_ptr<CastSession>& session, SuspendReason reason);
    void notifyDidResume(const std::shared_ptr<CastSession>& session);
    void notifyDeviceVolume(const std::shared_ptr<CastSession>& session, float volume, bool muted);
    /// Called after every change of state; a context recomputes its cast state here.
    virtual void connectionStateDidChange() {}

private:
    void setState(ConnectionState state);

    std::shared_ptr<CastSession> current_;
    ConnectionState state_ = ConnectionState::disconnected;
    WeakListeners<SessionManagerListener> listeners_;
};

} // namespace zel::platform::cast
