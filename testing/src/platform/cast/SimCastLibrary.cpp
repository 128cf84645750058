/*
 * Simulates a cast platform: a library holds scripted receivers, and its context offers discovery
 * and session managers that act on them. Device changes, session starts and session ends are
 * posted to the main run loop, so a test has to run that loop to see their full effect. Posted
 * work reaches the library and context through weak references and is dropped if they have gone. A
 * start goes from startSession through willStart to started or failed; an end asked for by the
 * sender goes through willEnd to ended. The receiver links both sides, since it holds the attached
 * session and the script.
 */
#include "zel/testing/platform/cast/SimCastLibrary.hpp"

#include "zel/platform/RunLoop.hpp"

#include <algorithm>

namespace zel::platform::cast {

namespace {

// Posts even when the delay is zero or negative, so the block is queued on the main loop and not
// run inside the caller.
void later(double seconds, std::function<void()> block) {
    if (seconds > 0)
        RunLoop::main()->postAfter(seconds, std::move(block));
    else
        RunLoop::main()->post(std::move(block));
}

} // namespace

// MARK: Library

std::shared_ptr<SimCastLibrary> SimCastLibrary::install() {
    // Shared ownership matters: weak_from_this in makeContext and addDevice gives an empty pointer
    // for a library that no shared_ptr owns, and work posted through it would be dropped.
    auto library = std::make_shared<SimCastLibrary>();
    CastLibrary::setShared(library);
    return library;
}

std::shared_ptr<CastContext> SimCastLibrary::makeContext(const CastOptions& options) {
    auto context = std::make_shared<SimCastContext>(options, weak_from_this());
    // Held weakly, so the caller has to keep the context alive. A second context takes over later
    // device events.
    context_ = context;
    options_ = options;
    return context;
}

std::shared_ptr<SimReceiver> SimCastLibrary::addDevice(const std::string& deviceID,
                                                       const std::string& friendlyName,
                                                       DeviceType type) {
    // A known ID returns the receiver already there; the new name and type are ignored and nothing
    // is posted.
    if (auto existing = receiver(deviceID))
        return existing;
    auto device = std::make_shared<Device>();
    device->deviceID = deviceID;
    device->friendlyName = friendlyName;
    device->modelName = "Simulated receiver";
    device->type = type;
    auto receiver = std::make_shared<SimReceiver>(device, weak_from_this());
    receivers_.push_back(receiver);
    std::weak_ptr<SimCastContext> weak = context_;
    // While discovery is off, found ignores the device; startDiscovery picks it up later from the
    // list of receivers.
    later(0, [weak, device] {
        if (auto context = weak.lock())
            context->simDiscoveryManager().found(device);
    });
    return receiver;
}

void SimCastLibrary::removeDevice(const std::string& deviceID) {
    // The receiver leaves the library at once, so startSession refuses the device even before the
    // posted block takes it off the discovery list.
    std::erase_if(receivers_, [&](const auto& r) { return r->device()->deviceID == deviceID; });
    std::weak_ptr<SimCastContext> weak = context_;
    later(0, [weak, deviceID] {
        if (auto context = weak.lock())
            context->simDiscoveryManager().lost(deviceID);
    });
}

std::shared_ptr<SimReceiver> SimCastLibrary::receiver(const std::string& deviceID) const {
    const auto found = std::find_if(receivers_.begin(), receivers_.end(), [&](const auto& r) {
        return r->device()->deviceID == deviceID;
    });
    return found == receivers_.end() ? nullptr : *found;
}

void SimCastLibrary::forceCastState(std::optional<CastState> state) {
    if (auto context = context_.lock())
        context->forceCastState(state);
}

// MARK: Context

SimCastContext::SimCastContext(const CastOptions& options, std::weak_ptr<SimCastLibrary> library)
    : CastContext(options), sessions_(*this, library), discovery_(*this, library) {}

CastState SimCastContext::castState() const {
    // A forced state hides the computed one until forceCastState is given nullopt.
    return forced_ ? *forced_ : CastContext::castState();
}

void SimCastContext::forceCastState(std::optional<CastState> state) {
    forced_ = state;
    castStateMayHaveChanged();
}

// MARK: Discovery

namespace {

/// Runs `block` with the context of `library` on the main loop, unless the library or its
/// context went first.
void onContext(const std::weak_ptr<SimCastLibrary>& library, double delay,
               std::function<void(SimCastContext&)> block) {
    // The context is looked up when the block runs, not when it is posted.
    later(delay, [library, block = std::move(block)] {
        auto lib = library.lock();
        if (auto context = lib ? lib->context() : nullptr)
            block(*context);
    });
}

// Finds the receiver by its attached session, so the result is null once that receiver is removed
// or detached. Pass a real session: null would match a receiver that has none.
std::shared_ptr<SimReceiver> receiverOf(const std::weak_ptr<SimCastLibrary>& library,
                                        const std::shared_ptr<SimCastSession>& session) {
    if (auto lib = library.lock())
        for (const auto& receiver : lib->receivers())
            if (receiver->session() == session)
                return receiver;
    return nullptr;
}

} // namespace

void SimDiscoveryManager::startDiscovery() {
    if (isDiscoveryActive())
        return;
    // Set before posting, so a second start returns early. The posted block checks the flag again,
    // so a stop in between cancels the replay.
    setDiscoveryActive(true);
    onContext(library_, 0, [library = library_](SimCastContext& context) {
        auto lib = library.lock();
        auto& discovery = context.simDiscoveryManager();
        if (!lib || !discovery.isDiscoveryActive())
            return;
        for (const auto& receiver : lib->receivers())
            discovery.found(receiver->device());
    });
}

void SimDiscoveryManager::stopDiscovery() {
    setDiscoveryActive(false);
}

void SimDiscoveryManager::found(const std::shared_ptr<const Device>& device) {
    // addDevice and the replay in startDiscovery may both announce one device; the ID check lets
    // the first insert it and ignores the second.
    if (isDiscoveryActive() && !this->device(device->deviceID))
        insertOrUpdateDevice(device);
}

void SimDiscoveryManager::lost(const std::string& deviceID) {
    removeDevice(deviceID);
}

void SimDiscoveryManager::deviceListDidChange() {
    context_.stateMayHaveChanged();
}

// MARK: Sessions

bool SimSessionManager::startSession(const std::shared_ptr<const Device>& device) {
    auto library = library_.lock();
    // One start at a time: starting_ is cleared by started or failed, so a script that leaves the
    // connect unanswered keeps later starts refused.
    if (!library || !device || starting_ || connectionState() != ConnectionState::disconnected)
        return false;
    // Being known to the library is not enough. A device added while discovery was off can't be
    // joined until discovery has listed it.
    auto receiver = library->receiver(device->deviceID);
    if (!receiver || receiver->script.refusesSessions ||
        !context_.discoveryManager().device(device->deviceID))
        return false;
    starting_ = true;
    auto session = std::make_shared<SimCastSession>(
        receiver->device(), "sim-session-" + std::to_string(++sessionCounter_), receiver,
        receiver->script.hasMediaControl);
    // Attached before anything is posted, so that receiverOf finds the receiver when started or
    // failed runs.
    receiver->attach(session);
    // A copy, so later edits to the script do not alter this connect. With a connectDelay of 2 and
    // no connectError, willStart runs in the next posted step and started 2 seconds after it.
    const auto script = receiver->script;
    onContext(library_, 0, [library = library_, session, script](SimCastContext& context) {
        context.simSessionManager().willStart(session);
        if (!script.answersConnect)
            return;
        onContext(library, script.connectDelay, [session, script](SimCastContext& context) {
            if (script.connectError)
                context.simSessionManager().failed(session, *script.connectError);
            else
                context.simSessionManager().started(session);
        });
    });
    return true;
}

bool SimSessionManager::endSessionAndStopCasting(bool stopCasting) {
    auto session = std::static_pointer_cast<SimCastSession>(currentCastSession());
    if (!session || ending_.lock() == session)
        return false;
    // Marks the session as ending, so a second call for it returns false while the end is still
    // waiting.
    ending_ = session;
    const auto receiver = receiverOf(library_, session);
    if (receiver && stopCasting) {
        receiver->commands.push_back("stopCasting");
        if (receiver->status) {
            receiver->status->playerState = MediaPlayerState::idle;
            receiver->status->idleReason = MediaPlayerIdleReason::cancelled;
        }
    }
    // With an endDelay of 3, willEnd runs first and ended 3 seconds later; the session still
    // counts as running in between.
    const double delay = receiver ? receiver->script.endDelay : 0;
    onContext(library_, 0, [library = library_, session, delay](SimCastContext& context) {
        context.simSessionManager().willEnd(session);
        onContext(library, delay, [session](SimCastContext& context) {
            context.simSessionManager().ended(session, std::nullopt);
        });
    });
    return true;
}

void SimSessionManager::started(const std::shared_ptr<SimCastSession>& session) {
    starting_ = false;
    // Running state and volume are set before notifyDidStart, so code that reacts to the start can
    // already send messages and see the receiver's volume.
    session->setRunning(true);
    const auto receiver = receiverOf(library_, session);
    if (receiver)
        session->storeVolume(receiver->deviceVolume, receiver->deviceMuted);
    notifyDidStart(session);
    // A sender that joins running media hears of it right after the start.
    if (receiver && receiver->status && session->simClient())
        session->simClient()->report(receiver->status);
}

void SimSessionManager::failed(const std::shared_ptr<SimCastSession>& session,
                               const CastError& error) {
    // Cleared before the notice, so the flag does not block a new start made in reaction to the
    // failure.
    starting_ = false;
    session->close();
    if (auto receiver = receiverOf(library_, session))
        receiver->detach(session);
    notifyDidFailToStart(session, error);
}

void SimSessionManager::ended(const std::shared_ptr<SimCastSession>& session,
                              const std::optional<CastError>& error) {
    // Ends can overlap. If the sender's end waits 5 seconds and the receiver ends the session
    // after 1, the later call finds it not running and returns, so the end is notified once.
    if (!session->isRunning())
        return;
    session->setRunning(false);
    session->close();
    if (auto client = session->simClient())
        client->abortPending();
    if (auto receiver = receiverOf(library_, session))
        receiver->detach(session);
    notifyDidEnd(session, error);
}

void SimSessionManager::suspended(const std::shared_ptr<SimCastSession>& session,
                                  SuspendReason reason) {
    // The session stays marked as running while suspended; resumed and ended both depend on that.
    if (!session->isRunning() || currentCastSession() != session)
        return;
    notifyDidSuspend(session, reason);
}

void SimSessionManager::resumed(const std::shared_ptr<SimCastSession>& session) {
    // The connection must be free, so a late resume can't displace a session that was started in
    // the meantime.
    if (!session->isRunning() || currentCastSession() == session ||
        connectionState() != ConnectionState::disconnected)
        return;
    notifyDidResume(session);
}

void SimSessionManager::deviceVolume(const std::shared_ptr<SimCastSession>& session, float volume,
                                     bool muted) {
    session->storeVolume(volume, muted);
    notifyDeviceVolume(session, volume, muted);
}

void SimSessionManager::connectionStateDidChange() {
    context_.stateMayHaveChanged();
}

} // namespace zel::platform::cast
