/*
 * Translates the cast library's events into calls on one delegate and answers questions about the
 * current session. It listens to the session manager, the discovery manager and the media client
 * of the running cast session. A cast session that starts or resumes attaches the media client,
 * whose status updates then decide whether the receiver counts as casting; a session that is
 * suspended or ends detaches the client and ends the casting. `castingState_` remembers the last
 * such decision, so the delegate hears only of changes. The context is held weakly, and without it
 * the queries and commands fall back to "unavailable", none or no action.
 */
#include "zel/cast/ZelChromeCastLibraryConnection.hpp"

#include "zel/platform/cast/CastContext.hpp"

namespace zel {

using namespace platform::cast;

std::shared_ptr<ZelChromeCastLibraryConnection> ZelChromeCastLibraryConnection::create() {
    auto connection =
        std::shared_ptr<ZelChromeCastLibraryConnection>(new ZelChromeCastLibraryConnection());
    const auto context = CastContext::sharedInstance();
    // Without a context the connection is still returned, but it listens to nothing and its
    // `castState` stays `unaivalable`.
    if (!context)
        return connection;
    connection->context_ = context;
    // The state is set directly, as there is no delegate to tell yet; `setDelegate` passes it on
    // later.
    if (connection->isCurrentlyCasting())
        connection->castingState_ = CastingStates::casting;
    auto& manager = context->sessionManager();
    // A session that is already running started before the listeners below are added, so its media
    // client is attached here instead of in `castSessionStarted`.
    if (auto session = manager.currentCastSession())
        connection->listenTo(session->remoteMediaClient());
    manager.addListener(std::shared_ptr<SessionManagerListener>(connection));
    context->discoveryManager().addListener(std::shared_ptr<DiscoveryManagerListener>(connection));
    return connection;
}

ZelChromeCastLibraryConnection::~ZelChromeCastLibraryConnection() {
    // The library holds its listeners weakly; only the session manager is left explicitly.
    if (auto* manager = sessionManager())
        manager->removeListener(this);
}

SessionManager* ZelChromeCastLibraryConnection::sessionManager() const {
    auto context = context_.lock();
    return context ? &context->sessionManager() : nullptr;
}

void ZelChromeCastLibraryConnection::listenTo(const std::shared_ptr<RemoteMediaClient>& client) {
    if (client)
        client->addListener(std::shared_ptr<RemoteMediaClientListener>(shared_from_this()));
}

ZelCastState ZelChromeCastLibraryConnection::castState() const {
    const auto context = context_.lock();
    // The lack of devices is checked first and therefore outweighs whatever connection state the
    // session manager reports.
    if (!context || context->castState() == CastState::noDevicesAvailable)
        return ZelCastState::unaivalable;
    switch (context->sessionManager().connectionState()) {
    case ConnectionState::disconnected:
        return ZelCastState::disconnected;
    case ConnectionState::connecting:
        return ZelCastState::connecting;
    case ConnectionState::connected:
        return ZelCastState::connected;
    case ConnectionState::disconnecting:
        return ZelCastState::disconnecting;
    }
    return ZelCastState::unaivalable;
}

std::shared_ptr<ZelChromeCastSession> ZelChromeCastLibraryConnection::currentSession() const {
    const auto* manager = sessionManager();
    return manager ? manager->currentSession() : nullptr;
}

// None can mean no session, a session without a device, or a device without a name; callers cannot
// tell these apart.
std::optional<std::string> ZelChromeCastLibraryConnection::friendlyName() const {
    const auto session = currentSession();
    if (!session || !session->device())
        return std::nullopt;
    return session->device()->friendlyName;
}

bool ZelChromeCastLibraryConnection::isCurrentlyCasting() const {
    const auto* manager = sessionManager();
    const auto session = manager ? manager->currentCastSession() : nullptr;
    const auto client = session ? session->remoteMediaClient() : nullptr;
    // The conditional produces a temporary optional, which the const reference keeps alive to the
    // end of the method.
    const auto& status = client ? client->mediaStatus() : std::nullopt;
    // A status alone is not enough: with a media session ID of 0 nothing counts as playing, while
    // 1 or more does.
    return status && status->mediaSessionID > 0;
}

void ZelChromeCastLibraryConnection::setDelegate(
    const std::shared_ptr<ZelChromeCastConnectionDelegate>& delegate) {
    ZelChromeCastConnection::setDelegate(delegate);
    // A delegate that arrives while the receiver plays our media learns of it as of a session
    // that already runs: a widget made during a cast must show it.
    if (castingState_ == CastingStates::casting)
        if (auto current = this->delegate(); current && current == delegate)
            current->castingStarted(*this);
}

bool ZelChromeCastLibraryConnection::connectWith(const std::shared_ptr<const Device>& device) {
    auto* manager = sessionManager();
    // False means that there is no context, no device, or that the session manager refused. True
    // says only that the start was accepted; the outcome arrives through the session callbacks.
    return manager && device && manager->startSession(device);
}

void ZelChromeCastLibraryConnection::disconnect() {
    // Ends the session without asking the receiver to stop, unlike `disconnectAndStopCasting`,
    // which passes true.
    if (auto* manager = sessionManager())
        manager->endSessionAndStopCasting(false);
}

void ZelChromeCastLibraryConnection::disconnectAndStopCasting() {
    if (auto* manager = sessionManager())
        manager->endSessionAndStopCasting(true);
}

void ZelChromeCastLibraryConnection::castingDidChange(CastingStates state) {
    // Stored before the delegate is called, so code that it runs sees the new state, and stored
    // even without a delegate, so that one set later can catch up.
    castingState_ = state;
    if (auto delegate = this->delegate()) {
        if (state == CastingStates::casting)
            delegate->castingStarted(*this);
        else
            delegate->castingEnded(*this);
    }
}

// MARK: Library events

void ZelChromeCastLibraryConnection::discoveryManagerDidInsertDevice(
    const std::shared_ptr<const Device>& device, std::size_t) {
    if (auto delegate = this->delegate())
        delegate->castDeviceFound(*this, device);
}

void ZelChromeCastLibraryConnection::discoveryManagerDidRemoveDevice(
    const std::shared_ptr<const Device>& device, std::size_t) {
    if (auto delegate = this->delegate())
        delegate->castDeviceLost(*this, device);
}

void ZelChromeCastLibraryConnection::sessionManagerDidStartSession(
    SessionManager&, const std::shared_ptr<Session>& session) {
    if (auto delegate = this->delegate())
        delegate->sessionDidStart(*this, session);
}

void ZelChromeCastLibraryConnection::sessionManagerDidEndSession(
    SessionManager&, const std::shared_ptr<Session>& session, const std::optional<CastError>&) {
    if (auto delegate = this->delegate())
        delegate->sessionDidEnd(*this, session);
}

void ZelChromeCastLibraryConnection::sessionManagerDidFailToStartSession(
    SessionManager&, const std::shared_ptr<Session>& session, const CastError&) {
    // A failed start reaches the delegate as an end, so it can get `sessionDidEnd` without an
    // earlier `sessionDidStart`. The error itself is not passed on.
    if (auto delegate = this->delegate())
        delegate->sessionDidEnd(*this, session);
}

void ZelChromeCastLibraryConnection::sessionManagerDidStartCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session) {
    castSessionStarted(session);
}

void ZelChromeCastLibraryConnection::sessionManagerDidResumeCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session) {
    castSessionStarted(session);
}

void ZelChromeCastLibraryConnection::castSessionStarted(
    const std::shared_ptr<CastSession>& session) {
    const auto* manager = sessionManager();
    const auto current = manager ? manager->currentCastSession() : nullptr;
    // The event counts only while the manager still has a current cast session; otherwise no
    // client is attached and the delegate is not told.
    if (!current)
        return;
    // Runs for a resumed session too, which matters because `castSessionGone` removed the listener
    // when that session was suspended.
    listenTo(current->remoteMediaClient());
    if (auto delegate = this->delegate())
        delegate->castSessionDidStart(*this, session);
}

void ZelChromeCastLibraryConnection::sessionManagerWillEndCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session) {
    if (auto delegate = this->delegate())
        delegate->castSessionWillEnd(*this, session);
}

void ZelChromeCastLibraryConnection::sessionManagerDidSuspendCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session, SuspendReason) {
    // Suspension is handled as a full end; if the session resumes, `castSessionStarted` announces
    // it to the delegate as started again.
    castSessionGone(session);
}

void ZelChromeCastLibraryConnection::sessionManagerDidEndCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session, const std::optional<CastError>&) {
    castSessionGone(session);
}

void ZelChromeCastLibraryConnection::castSessionGone(const std::shared_ptr<CastSession>& session) {
    if (session)
        if (auto client = session->remoteMediaClient())
            client->removeListener(this);
    if (auto delegate = this->delegate())
        delegate->castSessionDidEnd(*this, session);
    // The delegate hears of the session's end before the end of casting. If a suspended session
    // later ends, `castSessionDidEnd` is sent a second time, but this check keeps `castingEnded`
    // from being repeated.
    if (castingState_ == CastingStates::casting)
        castingDidChange(CastingStates::notCasting);
}

void ZelChromeCastLibraryConnection::remoteMediaClientDidUpdateMediaStatus(
    RemoteMediaClient&, const std::optional<MediaStatus>& status) {
    // An empty status leaves the casting state as it is; only a finished item or the loss of the
    // session ends it.
    if (!status)
        return;
    // The delegate gets the status before any change of casting state that follows from it, and
    // also when there is no current cast session.
    if (auto delegate = this->delegate())
        delegate->chromecastConnectionDidUpdateMediaStatus(*this, *status);
    const auto* manager = sessionManager();
    if (!manager || !manager->currentCastSession())
        return;
    // For example, a status with ID 5 that is not finished starts casting, further ones like it
    // change nothing, and one with the reason `finished` ends it. An ID of 0 does not start
    // casting, and an idle reason other than `finished` does not end it.
    if (status->idleReason != MediaPlayerIdleReason::finished) {
        if (status->mediaSessionID >= 1 && castingState_ == CastingStates::notCasting)
            castingDidChange(CastingStates::casting);
    } else if (castingState_ == CastingStates::casting) {
        castingDidChange(CastingStates::notCasting);
    }
}

} // namespace zel
