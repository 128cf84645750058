#pragma once

#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/CastTypes.hpp"
#include "zel/platform/cast/Device.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/MediaInformation.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/SessionManager.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::platform::cast {

class SimCastContext;
class SimCastLibrary;
class SimCastSession;
class SimReceiver;
class SimSessionManager;

/// How a simulated receiver answers. Delays are loop seconds.
struct SimReceiverScript {
    /// `startSession` with this device returns false.
    bool refusesSessions = false;
    /// A session start succeeds after `connectDelay`, or fails with `connectError`; without an
    /// answer it stays connecting.
    double connectDelay = 0;
    std::optional<CastError> connectError;
    bool answersConnect = true;
    /// Without media control a session has no remote media client.
    bool hasMediaControl = true;
    /// Loads succeed with a new media session that plays (or pauses without autoplay), fail
    /// with `loadError`, are aborted, or stay unanswered.
    std::optional<CastError> loadError;
    bool abortsLoads = false;
    bool answersLoads = true;
    /// Other media commands change the status and are answered with it.
    bool answersCommands = true;
    /// How long the receiver takes to answer a request.
    double answerDelay = 0;
    /// How long a session the sender ends stays disconnecting.
    double endDelay = 0;
};

/// One simulated receiver device with its application and media player. The test reads what
/// the sender asked of it and makes it act: report media status, send custom messages, end or
/// suspend its session, change the device volume.
class SimReceiver : public std::enable_shared_from_this<SimReceiver> {
public:
    SimReceiver(std::shared_ptr<const Device> device, std::weak_ptr<SimCastLibrary> library)
        : device_(std::move(device)), library_(std::move(library)) {}

    SimReceiverScript script;
    /// What the receiver's media player plays; reported to a sender when a session starts (a
    /// sender joining running media) and kept when a session ends without stopping it.
    std::optional<MediaStatus> status;

    // What senders asked, in order: "load", "play", "pause", "stop", "seek", "streamVolume",
    // "streamMute", "status", "deviceVolume", "deviceMute", "stopCasting".
    std::vector<std::string> commands;
    std::vector<std::pair<MediaInformation, MediaLoadOptions>> loads;
    std::vector<MediaSeekOptions> seeks;
    /// Custom messages received: namespace and text.
    std::vector<std::pair<std::string, std::string>> messages;

    const std::shared_ptr<const Device>& device() const { return device_; }
    /// The session a sender holds with this receiver, if any (suspended ones included).
    std::shared_ptr<SimCastSession> session() const { return session_; }

    // The receiver's side; each arrives at the sender on the main loop.
    /// Sets `status` and reports it; none reports that the receiver plays nothing.
    void sendStatus(std::optional<MediaStatus> newStatus);
    /// The media played to its end: idle with reason finished.
    void finishMedia();
    void sendMessage(std::string protocolNamespace, std::string text);
    void suspendSession(SuspendReason reason = SuspendReason::networkError);
    void resumeSession();
    /// The receiver ends the session (its application stopped, or the connection failed).
    void endSession(std::optional<CastError> error = std::nullopt);
    void setDeviceVolume(float volume, bool muted);

    // For the library.
    /// The receiver keeps its session until it ends, also while it is suspended.
    void attach(const std::shared_ptr<SimCastSession>& session) { session_ = session; }
    void detach(const std::shared_ptr<SimCastSession>& session) {
        if (session_ == session)
            session_.reset();
    }
    std::int64_t nextMediaSessionID() { return ++mediaSessionCounter_; }
    float deviceVolume = 1;
    bool deviceMuted = false;

private:
    /// Runs `block` on the main loop with the session manager and the running session.
    void toSession(
        double delay,
        std::function<void(SimSessionManager&, const std::shared_ptr<SimCastSession>&)> block);

    std::shared_ptr<const Device> device_;
    std::weak_ptr<SimCastLibrary> library_;
    std::shared_ptr<SimCastSession> session_;
    std::int64_t mediaSessionCounter_ = 0;
};

/// The media side of a simulated session: each command is recorded on the receiver and
/// answered after the receiver's answer delay.
class SimRemoteMediaClient : public RemoteMediaClient,
                             public std::enable_shared_from_this<SimRemoteMediaClient> {
public:
    explicit SimRemoteMediaClient(std::weak_ptr<SimReceiver> receiver)
        : receiver_(std::move(receiver)) {}

    std::shared_ptr<CastRequest> loadMedia(const MediaInformation& information,
                                           const MediaLoadOptions& options) override;
    std::shared_ptr<CastRequest> play() override;
    std::shared_ptr<CastRequest> pause() override;
    std::shared_ptr<CastRequest> stop() override;
    std::shared_ptr<CastRequest> seek(const MediaSeekOptions& options) override;
    std::shared_ptr<CastRequest> setStreamVolume(float volume) override;
    std::shared_ptr<CastRequest> setStreamMuted(bool muted) override;
    std::shared_ptr<CastRequest> requestStatus() override;

    /// Reports `status` as the receiver's (the receiver calls it).
    void report(std::optional<MediaStatus> status) { updateMediaStatus(std::move(status)); }
    /// Requests still waiting for their answer end as aborted (the session went).
    void abortPending();

private:
    using Change = std::function<bool(MediaStatus&)>;
    std::shared_ptr<CastRequest> command(std::string name, Change change);
    std::shared_ptr<CastRequest> newRequest();

    std::weak_ptr<SimReceiver> receiver_;
    std::vector<std::weak_ptr<CastRequest>> pending_;
};

class SimCastSession : public CastSession {
public:
    SimCastSession(std::shared_ptr<const Device> device, std::string sessionID,
                   std::weak_ptr<SimReceiver> receiver, bool hasMediaControl);

    std::shared_ptr<RemoteMediaClient> remoteMediaClient() const override { return client_; }
    std::shared_ptr<SimRemoteMediaClient> simClient() const { return client_; }
    void setDeviceVolume(float volume) override;
    void setDeviceMuted(bool muted) override;

    bool isRunning() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    void deliver(const std::string& protocolNamespace, const std::string& message) {
        deliverTextMessage(protocolNamespace, message);
    }
    void close() { closeChannels(); }
    void storeVolume(float volume, bool muted) { storeDeviceVolume(volume, muted); }

protected:
    bool transmitTextMessage(const std::string& protocolNamespace,
                             const std::string& message) override;

private:
    std::weak_ptr<SimReceiver> receiver_;
    std::shared_ptr<SimRemoteMediaClient> client_;
    bool running_ = false;
};

class SimSessionManager : public SessionManager {
public:
    SimSessionManager(SimCastContext& context, std::weak_ptr<SimCastLibrary> library)
        : context_(context), library_(std::move(library)) {}

    bool startSession(const std::shared_ptr<const Device>& device) override;
    bool endSessionAndStopCasting(bool stopCasting) override;

    // The receivers' side.
    void willStart(const std::shared_ptr<SimCastSession>& session) { notifyWillStart(session); }
    void willEnd(const std::shared_ptr<SimCastSession>& session) { notifyWillEnd(session); }
    void started(const std::shared_ptr<SimCastSession>& session);
    void failed(const std::shared_ptr<SimCastSession>& session, const CastError& error);
    void ended(const std::shared_ptr<SimCastSession>& session,
               const std::optional<CastError>& error);
    void suspended(const std::shared_ptr<SimCastSession>& session, SuspendReason reason);
    void resumed(const std::shared_ptr<SimCastSession>& session);
    void deviceVolume(const std::shared_ptr<SimCastSession>& session, float volume, bool muted);

protected:
    void connectionStateDidChange() override;

private:
    SimCastContext& context_;
    std::weak_ptr<SimCastLibrary> library_;
    bool starting_ = false;
    std::weak_ptr<SimCastSession> ending_;
    int sessionCounter_ = 0;
};

class SimDiscoveryManager : public DiscoveryManager {
public:
    SimDiscoveryManager(SimCastContext& context, std::weak_ptr<SimCastLibrary> library)
        : context_(context), library_(std::move(library)) {}

    void startDiscovery() override;
    void stopDiscovery() override;
    void found(const std::shared_ptr<const Device>& device);
    void lost(const std::string& deviceID);

protected:
    void deviceListDidChange() override;

private:
    SimCastContext& context_;
    std::weak_ptr<SimCastLibrary> library_;
};

class SimCastContext : public CastContext {
public:
    SimCastContext(const CastOptions& options, std::weak_ptr<SimCastLibrary> library);

    SessionManager& sessionManager() override { return sessions_; }
    DiscoveryManager& discoveryManager() override { return discovery_; }
    SimSessionManager& simSessionManager() { return sessions_; }
    SimDiscoveryManager& simDiscoveryManager() { return discovery_; }
    CastState castState() const override;

    void forceCastState(std::optional<CastState> state);
    void stateMayHaveChanged() { castStateMayHaveChanged(); }

private:
    SimSessionManager sessions_;
    SimDiscoveryManager discovery_;
    std::optional<CastState> forced_;
};

/// The simulated cast library: receivers in the process, answering on the main loop (the
/// virtual loop in tests). `install` makes it the shared library; a test adds devices, sets the
/// context up (directly or through the component's start-up) and scripts the receivers.
class SimCastLibrary : public CastLibrary, public std::enable_shared_from_this<SimCastLibrary> {
public:
    /// A new library installed as the process's; the shared context starts unset.
    static std::shared_ptr<SimCastLibrary> install();

    std::shared_ptr<CastContext> makeContext(const CastOptions& options) override;

    /// A device that discovery finds (at once when discovery runs, else when it starts).
    std::shared_ptr<SimReceiver> addDevice(const std::string& deviceID,
                                           const std::string& friendlyName,
                                           DeviceType type = DeviceType::tv);
    /// The device leaves the network; its session, if any, carries on until it ends.
    void removeDevice(const std::string& deviceID);
    std::shared_ptr<SimReceiver> receiver(const std::string& deviceID) const;
    const std::vector<std::shared_ptr<SimReceiver>>& receivers() const { return receivers_; }

    /// The context this library made, once set up.
    std::shared_ptr<SimCastContext> context() const { return context_.lock(); }
    /// The options the context was set up with.
    const std::optional<CastOptions>& setUpOptions() const { return options_; }
    /// Makes the context report this cast state whatever the devices and sessions (none:
    /// computed).
    void forceCastState(std::optional<CastState> state);

private:
    std::vector<std::shared_ptr<SimReceiver>> receivers_;
    std::weak_ptr<SimCastContext> context_;
    std::optional<CastOptions> options_;
};

} // namespace zel::platform::cast
