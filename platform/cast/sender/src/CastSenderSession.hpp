#pragma once

#include "CastProtocol.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zel::platform {
class Timer;
}

namespace zel::platform::cast::sender {

class CastSenderSession;

/// What a session reports to its session manager.
class CastSenderSessionEvents {
public:
    virtual ~CastSenderSessionEvents() = default;
    virtual void senderSessionDidStart(const std::shared_ptr<CastSenderSession>&) = 0;
    virtual void senderSessionDidFail(const std::shared_ptr<CastSenderSession>&,
                                      const CastError&) = 0;
    virtual void senderSessionDidEnd(const std::shared_ptr<CastSenderSession>&,
                                     const std::optional<CastError>&) = 0;
    virtual void senderSessionDeviceVolume(const std::shared_ptr<CastSenderSession>&, float,
                                           bool) = 0;
};

/// The media namespace of one session: requests matched to their answers by request id.
class CastSenderMediaClient : public RemoteMediaClient {
public:
    explicit CastSenderMediaClient(std::weak_ptr<CastSenderSession> session)
        : session_(std::move(session)) {}

    std::shared_ptr<CastRequest> loadMedia(const MediaInformation& information,
                                           const MediaLoadOptions& options) override;
    std::shared_ptr<CastRequest> play() override;
    std::shared_ptr<CastRequest> pause() override;
    std::shared_ptr<CastRequest> stop() override;
    std::shared_ptr<CastRequest> seek(const MediaSeekOptions& options) override;
    std::shared_ptr<CastRequest> setStreamVolume(float volume) override;
    std::shared_ptr<CastRequest> setStreamMuted(bool muted) override;
    std::shared_ptr<CastRequest> requestStatus() override;

    // For the session.
    void receive(const std::string& payload);
    /// Every request still waiting ends: aborted when the sender ended the session, failed
    /// with `error` otherwise.
    void endPending(const std::optional<CastError>& error);
    /// Fails requests that waited longer than `timeout` seconds.
    void expire(double now, double timeout);

private:
    struct Pending {
        std::weak_ptr<CastRequest> request;
        double sentAt = 0;
    };
    /// A media command given while the load it acts on is unanswered: it goes out with the
    /// load's media session once the load succeeds.
    struct Deferred {
        std::shared_ptr<CastRequest> request;
        std::function<std::string(std::int64_t requestID, std::int64_t mediaSessionID)> payload;
        /// A PLAY behind a load that plays by itself: it completes with the load instead of
        /// reaching the receiver, unless the load's media does not start playing after all.
        bool ridesOnLoad = false;
    };
    void loadEnded(bool loaded);
    /// Sends `payload` (made with the new request's id) or fails the request on the next
    /// turn of the loop.
    using Payload = std::function<std::string(std::int64_t requestID, std::int64_t mediaSessionID)>;
    /// What a command does to whether the media plays once an unanswered load is done.
    enum class Effect { none, plays, pauses };
    std::shared_ptr<CastRequest> send(const Payload& payload, bool needsMedia, bool isLoad = false,
                                      Effect effect = Effect::none);
    bool transmit(const std::shared_ptr<CastRequest>& request, const Payload& payload);
    void failLater(const std::shared_ptr<CastRequest>& request, CastError error);
    std::int64_t mediaSessionID() const;

    std::weak_ptr<CastSenderSession> session_;
    std::map<std::int64_t, Pending> pending_;
    std::int64_t pendingLoad_ = 0;
    /// The unanswered load asked for autoplay and nothing deferred since pauses it.
    bool pendingLoadPlays_ = false;
    std::vector<Deferred> deferred_;
};

/// A session with one receiver: the TLS connection, the virtual connections to the platform
/// and to the application, the heartbeat, the launch or join of the application, and the
/// custom namespaces.
class CastSenderSession : public CastSession {
public:
    CastSenderSession(std::shared_ptr<const Device> device, CastDeviceAddress address,
                      CastSenderSettings settings, std::string applicationID,
                      std::weak_ptr<CastSenderSessionEvents> events);
    ~CastSenderSession() override;

    /// Connects and launches or joins the application; the outcome goes to the events.
    void start();
    /// Ends the session at the sender's wish; with `stopApplication` the receiver
    /// application stops too. No event follows: the manager reports the end itself.
    void end(bool stopApplication);

    std::shared_ptr<RemoteMediaClient> remoteMediaClient() const override { return client_; }
    void setDeviceVolume(float volume) override;
    void setDeviceMuted(bool muted) override;

    // For the media client.
    bool isRunning() const { return state_ == State::running; }
    bool sendToApplication(std::string_view protocolNamespace, const std::string& payload);
    std::int64_t nextRequestID() { return ++requestCounter_; }

protected:
    bool transmitTextMessage(const std::string& protocolNamespace,
                             const std::string& message) override;

private:
    enum class State { idle, connecting, launching, running, ended };
    void connected();
    void receive(const CastWireMessage& message);
    void receiveReceiverMessage(const std::string& payload);
    void tick();
    /// The heartbeat was answered: the connection counts as lost only if no other answer
    /// follows within the dead-connection time.
    void heardPong();
    bool sendTo(const std::string& destination, std::string_view protocolNamespace,
                const std::string& payload);
    /// `applicationGone`: the application closed its connection or stopped.
    void finish(std::optional<CastError> error, bool failedToStart, bool applicationGone = false);
    std::shared_ptr<CastSenderSession> self();

    CastDeviceAddress address_;
    CastSenderSettings settings_;
    std::string applicationID_;
    std::weak_ptr<CastSenderSessionEvents> events_;
    std::string senderID_;
    std::shared_ptr<CastSocket> socket_;
    std::shared_ptr<CastSenderMediaClient> client_;
    std::shared_ptr<Timer> heartbeat_;
    std::shared_ptr<Timer> liveness_;
    State state_ = State::idle;
    std::string transportID_;
    std::string applicationSessionID_;
    std::int64_t launchRequest_ = 0;
    double launchSentAt_ = 0;
    bool launched_ = false;
    std::int64_t requestCounter_ = 0;
};

} // namespace zel::platform::cast::sender
