#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::av {
class MediaPlayer;
}
namespace zel::platform {
class Timer;
}

namespace zel::test {

/// A cast receiver on 127.0.0.1 for tests and the example receiver: TLS with the test
/// certificate, the connection, heartbeat, receiver and media namespaces, one application at a
/// time, and custom namespaces to that application. In scripted mode the media player is a
/// record that commands change; in play mode it really plays the loaded URL on the shared media
/// backend and reports what the player does. Runs on the main loop's GLib context.
class CastReceiverEmulator : public std::enable_shared_from_this<CastReceiverEmulator> {
public:
    struct Options {
        /// 0 picks a free port.
        std::uint16_t port = 0;
        bool playMode = false;
        /// PEM files; the test certificate in tests/data when empty.
        std::string certificateFile;
        std::string keyFile;
        /// A connection silent this long gets a PING; one silent for the dead-connection time
        /// is closed.
        double heartbeatIntervalSeconds = 5;
        double deadConnectionSeconds = 15;
    };

    /// Listening, or null (logged on stderr) when the port or the certificate cannot be had.
    static std::shared_ptr<CastReceiverEmulator> start(Options options);
    static std::shared_ptr<CastReceiverEmulator> start() { return start(Options{}); }
    ~CastReceiverEmulator();
    CastReceiverEmulator(const CastReceiverEmulator&) = delete;
    CastReceiverEmulator& operator=(const CastReceiverEmulator&) = delete;

    std::uint16_t port() const { return port_; }
    /// "127.0.0.1:<port>", an entry for a static device list.
    std::string address() const;

    // How it answers.
    bool answersHeartbeats = true;
    bool refusesLaunch = false;
    /// False: a LAUNCH gets no answer at all.
    bool answersLaunch = true;
    bool failsLoads = false;
    bool answersMedia = true;

    /// A message a sender sent (heartbeats left out).
    struct Received {
        std::string protocolNamespace;
        std::string type;
        std::string payload;
        std::string destination;
    };
    std::vector<Received> received;
    /// The types received on `protocolNamespace`, in order (custom messages: the payloads).
    std::vector<std::string> typesOn(const std::string& protocolNamespace) const;
    /// The last message of `type` on the media namespace, if any.
    std::optional<Received> lastMedia(const std::string& type) const;
    int pingsAnswered() const { return pingsAnswered_; }
    /// Sends a PING to every connection now, whatever its sender said last.
    void pingSenders();
    /// PINGs sent to senders (by `pingSenders` and to silent connections), the PONGs the
    /// senders sent, and `received.size()` when the last PONG came.
    int pingsSent() const { return pingsSent_; }
    int pongsReceived() const { return pongsReceived_; }
    std::size_t receivedBeforeLastPong() const { return receivedBeforeLastPong_; }
    /// How each sender connection ended, as the connection reported it ("closed by the peer",
    /// "read failed: ...").
    std::vector<std::string> closeReasons;
    int connectionCount() const { return static_cast<int>(peers_.size()); }

    /// What the application's player does.
    struct Media {
        std::int64_t mediaSessionID = 0;
        std::string playerState = "IDLE";
        std::string idleReason;
        std::string contentURL;
        double currentTime = 0;
        double duration = -1;
        float volume = 1;
        bool muted = false;
        bool live = false;
    };
    const std::optional<std::string>& runningApplication() const { return appID_; }
    /// The running application's transport id; empty without one.
    std::string applicationTransport() const { return appID_ ? transportID_ : std::string(); }
    const std::optional<Media>& media() const { return media_; }

    // Acting as the receiver.
    /// The application runs already (a sender will join it), with `media` when given.
    void runApplication(const std::string& appID, std::optional<Media> media = std::nullopt);
    /// The application stops: its senders get a CLOSE and a status without it.
    void stopApplication();
    void sendCustom(const std::string& protocolNamespace, const std::string& text);
    /// Reports the media status to every sender connected to the application (destination
    /// "*", no request id). The emulator does so itself whenever the status changed.
    void broadcastMediaStatus();
    /// Bytes as they are, to every connection (a broken frame).
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    /// Drops every connection at once.
    void dropConnections();
    void setDeviceVolume(float level, bool muted);
    void stop();
    /// Handles one message as if a sender sent it on a connection of its own that can take no
    /// answer: the fuzz target's way in, past TLS and framing.
    void handleMessage(const std::string& source, const std::string& destination,
                       const std::string& protocolNamespace, const std::string& payload);

    struct Peer;
    struct Listener;

private:
    explicit CastReceiverEmulator(Options options);
    bool listen();
    void accept(void* connection);
    void receive(Peer& peer, const std::string& source, const std::string& destination,
                 const std::string& protocolNamespace, const std::string& payload);
    /// `type` is empty when the message has no readable one (it may be no object at all).
    void receiverMessage(Peer& peer, const std::string& source, const nlohmann::json& message,
                         const std::string& type);
    void mediaMessage(Peer& peer, const std::string& source, const nlohmann::json& message,
                      const std::string& type);
    void send(Peer& peer, const std::string& from, const std::string& to,
              const std::string& protocolNamespace, const std::string& payload);
    void toApplicationSenders(const std::string& protocolNamespace, const std::string& payload);
    /// Broadcasts the media status to every sender of the application when it differs from
    /// the last one broadcast.
    void broadcastIfChanged();
    void checkSenders();
    void ping(Peer& peer);
    /// A receiver status to every connection, the requester's after its answer.
    void toEveryConnection(const std::string& status);
    std::string receiverStatus(std::int64_t requestID) const;
    std::string mediaStatus(std::int64_t requestID) const;
    void load(const std::string& url, double position, bool autoplay);
    void followPlayer();

    Options options_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Listener> listener_;
    std::vector<std::shared_ptr<Peer>> peers_;
    std::optional<std::string> appID_;
    std::string transportID_;
    std::string sessionID_;
    std::optional<Media> media_;
    std::string mediaJson_;
    float deviceVolume_ = 1;
    bool deviceMuted_ = false;
    int appCounter_ = 0;
    std::int64_t mediaCounter_ = 0;
    int pingsAnswered_ = 0;
    int pingsSent_ = 0;
    int pongsReceived_ = 0;
    std::size_t receivedBeforeLastPong_ = 0;
    std::shared_ptr<platform::av::MediaPlayer> player_;
    std::shared_ptr<platform::Timer> playTimer_;
    std::shared_ptr<platform::Timer> heartbeat_;
    std::string lastBroadcast_;
    /// The connection of messages handed in with `handleMessage`.
    std::shared_ptr<Peer> detached_;
};

} // namespace zel::test
