/*
 * Plays the receiver's side of the Cast protocol on a loopback TLS socket. accept() makes a Peer
 * of each connection, and receive() notes that the sender is alive, records the message and passes
 * it by destination to the platform's handler or to that of the running application. The asking
 * sender is answered first, then changes are broadcast. In play mode a player runs the loaded
 * media, and a timer copies its state into media_ once a second. The state has no lock, so calls
 * belong on the thread of the main run loop, whose timers also use it.
 */
#include "zel/testing/cast/CastReceiverEmulator.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/PlayerItem.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zel::test {

using nlohmann::json;
using platform::cast::sender::CastSocket;
using platform::cast::sender::CastWireMessage;

namespace {

constexpr const char* connectionNs = "urn:x-cast:com.google.cast.tp.connection";
constexpr const char* heartbeatNs = "urn:x-cast:com.google.cast.tp.heartbeat";
constexpr const char* receiverNs = "urn:x-cast:com.google.cast.receiver";
constexpr const char* mediaNs = "urn:x-cast:com.google.cast.media";
constexpr const char* positionNs = "urn:x-cast:zelpy.streamPositionData";
// The address of the platform itself, which exists with or without an application. A running
// application is reached at transportID_ instead.
constexpr const char* platformID = "receiver-0";

// Bytes that are not valid UTF-8 are replaced rather than making dump() throw, since parts of the
// text come from senders.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing or non-integer id reads as 0, the same id that unasked broadcasts carry.
std::int64_t requestIDOf(const json& message) {
    const auto found = message.find("requestId");
    return found != message.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// Senders are outside input: a member of another type than the protocol's is a bad parameter,
// never an exception. Each reader gives none when the member is absent or null, and sets `bad`
// when it has the wrong type.
template <class T, class Check>
std::optional<T> memberOf(const json& object, const char* key, bool& bad, Check isType) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!isType(*found)) {
        // The flag is only ever set, never cleared, so one flag can gather the outcome of several
        // reads, as LOAD does with six.
        bad = true;
        return std::nullopt;
    }
    return found->get<T>();
}

std::optional<std::string> stringOf(const json& object, const char* key, bool& bad) {
    return memberOf<std::string>(object, key, bad, [](const json& v) { return v.is_string(); });
}

std::optional<bool> boolOf(const json& object, const char* key, bool& bad) {
    return memberOf<bool>(object, key, bad, [](const json& v) { return v.is_boolean(); });
}

/// A finite number of seconds or a volume level; JSON numbers are finite, but a double that
/// large would overflow what the player takes.
std::optional<double> numberOf(const json& object, const char* key, bool& bad) {
    const auto value =
        memberOf<double>(object, key, bad, [](const json& v) { return v.is_number(); });
    if (value && std::fabs(*value) > 1e12) {
        bad = true;
        return std::nullopt;
    }
    return value;
}

/// The volume object of a SET_VOLUME: its level (0 to 1) and mute flag, each when given.
struct VolumeChange {
    std::optional<float> level;
    std::optional<bool> muted;
};

// None means that the request is refused: the volume is missing, is not an object or has a member
// of the wrong type. An object with neither member is accepted and changes nothing.
std::optional<VolumeChange> volumeOf(const json& message) {
    const auto found = message.find("volume");
    if (found == message.end() || !found->is_object())
        return std::nullopt;
    bool bad = false;
    VolumeChange change;
    // A level out of range is not an error: 1.5 becomes 1 and -0.2 becomes 0.
    if (const auto level = numberOf(*found, "level", bad))
        change.level = static_cast<float>(std::clamp(*level, 0.0, 1.0));
    change.muted = boolOf(*found, "muted", bad);
    if (bad)
        return std::nullopt;
    return change;
}

json invalidRequest(std::int64_t requestID, const char* reason) {
    return json{{"type", "INVALID_REQUEST"}, {"requestId", requestID}, {"reason", reason}};
}

} // namespace

// One connection with the senders that speak over it. peers_ owns it, and its socket's handlers
// hold it weakly. The peer used by handleMessage has no socket, and send() drops what is addressed
// to it.
struct CastReceiverEmulator::Peer {
    std::shared_ptr<CastSocket> socket;
    /// Sender ids with a virtual connection to the application.
    std::vector<std::string> applicationSenders;
    /// Loop time of the last message from this connection, and who sent it.
    double lastHeard = 0;
    // Where the next ping goes; empty until the first message arrives.
    std::string lastSource;
    bool connectedToApplication(const std::string& sender) const {
        return std::find(applicationSenders.begin(), applicationSenders.end(), sender) !=
               applicationSenders.end();
    }
};

struct CastReceiverEmulator::Listener {
    GSocketService* service = nullptr;
    GTlsCertificate* certificate = nullptr;
    // Either pointer may be null, as listen() can fail after making only one of them or neither.
    // The service is stopped and closed before its certificate is released.
    ~Listener() {
        if (service) {
            g_socket_service_stop(service);
            g_socket_listener_close(G_SOCKET_LISTENER(service));
            g_object_unref(service);
        }
        if (certificate)
            g_object_unref(certificate);
    }
};

std::shared_ptr<CastReceiverEmulator> CastReceiverEmulator::start(Options options) {
    // The object is owned by a shared pointer before listen() runs, because listen() calls
    // weak_from_this(), which gives an empty pointer inside a constructor.
    std::shared_ptr<CastReceiverEmulator> emulator(new CastReceiverEmulator(std::move(options)));
    if (!emulator->listen())
        return nullptr;
    return emulator;
}

CastReceiverEmulator::CastReceiverEmulator(Options options) : options_(std::move(options)) {}

CastReceiverEmulator::~CastReceiverEmulator() {
    stop();
}

std::string CastReceiverEmulator::address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

bool CastReceiverEmulator::listen() {
    const std::string dir = ZEL_TEST_CAST_CERT_DIR;
    // The certificate and the key fall back to the test pair separately, so an option that sets
    // one should set the other to match.
    const auto certificate =
        options_.certificateFile.empty() ? dir + "/receiver-cert.pem" : options_.certificateFile;
    const auto key = options_.keyFile.empty() ? dir + "/receiver-key.pem" : options_.keyFile;
    listener_ = std::make_unique<Listener>();
    GError* error = nullptr;
    listener_->certificate =
        g_tls_certificate_new_from_files(certificate.c_str(), key.c_str(), &error);
    if (!listener_->certificate) {
        std::fprintf(stderr, "receiver: certificate: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    CastSocket::ContextScope scope;
    listener_->service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, options_.port);
    g_object_unref(loopback);
    GSocketAddress* effective = nullptr;
    const bool ok = g_socket_listener_add_address(G_SOCKET_LISTENER(listener_->service), address,
                                                  G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                                  nullptr, &effective, &error);
    g_object_unref(address);
    if (!ok) {
        std::fprintf(stderr, "receiver: cannot listen on port %u: %s\n", options_.port,
                     error->message);
        g_error_free(error);
        return false;
    }
    // Asking for port 0 lets the system choose, so the real port is read back from the address
    // that was bound.
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_object_unref(effective);
    // The service holds no reference to us: the handler asks through a weak pointer.
    auto* weak = new std::weak_ptr<CastReceiverEmulator>(weak_from_this());
    g_signal_connect_data(
        listener_->service, "incoming",
        G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
            if (auto self = static_cast<std::weak_ptr<CastReceiverEmulator>*>(data)->lock())
                self->accept(connection);
            // TRUE tells GLib that the connection is dealt with and that no other handler need see
            // it.
            return TRUE;
        }),
        weak,
        [](gpointer data, GClosure*) {
            // Runs when the handler is removed along with the service, so the weak pointer lasts
            // as long as the handler can be called.
            delete static_cast<std::weak_ptr<CastReceiverEmulator>*>(data);
        },
        static_cast<GConnectFlags>(0));
    g_socket_service_start(listener_->service);
    // The repeating timer must not keep the emulator alive, so it too holds it weakly.
    std::weak_ptr<CastReceiverEmulator> weakSelf = weak_from_this();
    heartbeat_ = platform::RunLoop::main()->scheduleTimer(options_.heartbeatIntervalSeconds, true,
                                                          [weakSelf](platform::Timer&) {
                                                              if (auto self = weakSelf.lock())
                                                                  self->checkSenders();
                                                          });
    return true;
}

void CastReceiverEmulator::toEveryConnection(const std::string& status) {
    // Works on a copy, since a connection that closes during a send is erased from peers_, which
    // would upset the loop. The copy also keeps the peers alive meanwhile.
    for (const auto& peer : std::vector(peers_))
        send(*peer, platformID, "*", receiverNs, status);
}

void CastReceiverEmulator::pingSenders() {
    for (const auto& peer : std::vector(peers_))
        ping(*peer);
}

void CastReceiverEmulator::ping(Peer& peer) {
    ++pingsSent_;
    // The star addresses any sender on the connection, for a peer that has not yet said who it is.
    send(peer, platformID, peer.lastSource.empty() ? "*" : peer.lastSource, heartbeatNs,
         dump(json{{"type", "PING"}}));
}

// Runs at each heartbeat interval. With an interval of 5 and a limit of 12 seconds, a sender that
// falls silent right after a check is pinged at 5 and 10 and hung up on at 15, the first check
// past the limit.
void CastReceiverEmulator::checkSenders() {
    const double now = platform::RunLoop::main()->now();
    for (const auto& peer : std::vector(peers_)) {
        const double silent = now - peer->lastHeard;
        if (silent >= options_.deadConnectionSeconds) {
            // What a receiver does with a sender that stopped answering: it hangs up.
            std::erase(peers_, peer);
            // The peer is already off the list when its socket closes, and the loop's copy keeps
            // it alive until then.
            if (peer->socket)
                peer->socket->close();
        } else if (silent >= options_.heartbeatIntervalSeconds) {
            ping(*peer);
        }
    }
}

void CastReceiverEmulator::accept(void* connection) {
    GError* error = nullptr;
    GIOStream* tls =
        g_tls_server_connection_new(G_IO_STREAM(connection), listener_->certificate, &error);
    // The connection is given up without a Peer ever being made.
    if (!tls) {
        std::fprintf(stderr, "receiver: TLS: %s\n", error->message);
        g_error_free(error);
        return;
    }
    auto peer = std::make_shared<Peer>();
    std::weak_ptr<CastReceiverEmulator> weakSelf = weak_from_this();
    // The handlers belong to the socket, which the peer owns. A strong pointer here would make a
    // cycle that keeps both alive for good.
    std::weak_ptr<Peer> weakPeer = peer;
    CastSocket::Handlers handlers;
    handlers.message = [weakSelf, weakPeer](CastWireMessage message) {
        auto self = weakSelf.lock();
        auto peer = weakPeer.lock();
        // Binary messages are ignored altogether: they are not recorded and do not count as a sign
        // of life.
        if (self && peer && !message.binary)
            self->receive(*peer, message.sourceID, message.destinationID, message.protocolNamespace,
                          message.payload);
    };
    handlers.closed = [weakSelf, weakPeer](const std::string& reason) {
        auto self = weakSelf.lock();
        auto peer = weakPeer.lock();
        // The reason is kept even if the peer itself no longer exists.
        if (self)
            self->closeReasons.push_back(reason);
        if (self && peer)
            std::erase(self->peers_, peer);
    };
    CastSocket::ContextScope scope;
    // Silence is measured from the moment of connecting. Left at 0, a connection made late in the
    // loop's life would look long dead at the next check.
    peer->lastHeard = platform::RunLoop::main()->now();
    peer->socket = CastSocket::adopt(tls, std::move(handlers));
    g_object_unref(tls);
    peers_.push_back(std::move(peer));
}

void CastReceiverEmulator::send(Peer& peer, const std::string& from, const std::string& to,
                                const std::string& protocolNamespace, const std::string& payload) {
    if (peer.socket)
        peer.socket->send(CastWireMessage{from, to, protocolNamespace, false, payload});
}

// Reaches only connections with at least one sender connected to the application;
// toEveryConnection also reaches those that speak to the platform alone.
void CastReceiverEmulator::toApplicationSenders(const std::string& protocolNamespace,
                                                const std::string& payload) {
    // Once per connection, to every sender on it that is connected to the application.
    for (const auto& peer : std::vector(peers_))
        if (!peer->applicationSenders.empty())
            send(*peer, transportID_, "*", protocolNamespace, payload);
}

// The one entrance for messages, from sockets and from handleMessage alike. Where a message is
// dropped along the way, the sender gets no answer.
void CastReceiverEmulator::receive(Peer& peer, const std::string& source,
                                   const std::string& destination,
                                   const std::string& protocolNamespace,
                                   const std::string& payload) {
    // Exceptions are turned off, so malformed text gives a value that is not an object. The type
    // then stays empty, and the handlers answer INVALID_COMMAND.
    const auto message = json::parse(payload, nullptr, false);
    const std::string type =
        message.is_object() && message.contains("type") && message["type"].is_string()
            ? message["type"].get<std::string>()
            : std::string();
    // Any text message counts as a sign of life, not just a PONG, so a busy sender is not pinged.
    peer.lastHeard = platform::RunLoop::main()->now();
    peer.lastSource = source;
    if (protocolNamespace == heartbeatNs) {
        if (type == "PING" && answersHeartbeats) {
            ++pingsAnswered_;
            // Source and destination swap places, so the PONG comes from whichever address was
            // pinged.
            send(peer, destination, source, heartbeatNs, dump(json{{"type", "PONG"}}));
        } else if (type == "PONG") {
            ++pongsReceived_;
            // Notes how many messages had been recorded when the PONG came, which tells what
            // arrived before it.
            receivedBeforeLastPong_ = received.size();
        }
        // Heartbeats return before the recording below, so `received` holds only the other
        // traffic.
        return;
    }
    // Recorded before routing, so a message that is then ignored can still be seen by a test.
    received.push_back({protocolNamespace, type, payload, destination});
    if (protocolNamespace == connectionNs) {
        // Only connections to the application are kept track of; the platform answers senders
        // without one.
        const bool toApplication = appID_ && destination == transportID_;
        // A sender that connects twice is listed twice, and a single CLOSE removes both entries.
        if (type == "CONNECT" && toApplication)
            peer.applicationSenders.push_back(source);
        else if (type == "CLOSE" && toApplication)
            std::erase(peer.applicationSenders, source);
        return;
    }
    if (destination == platformID) {
        if (protocolNamespace == receiverNs)
            receiverMessage(peer, source, message, type);
        return;
    }
    // Each launch makes a new transport id, so messages still addressed to an earlier application
    // end here.
    if (!appID_ || destination != transportID_)
        return;
    // The application hears only senders that opened a virtual connection to it.
    if (!peer.connectedToApplication(source))
        return;
    if (protocolNamespace == mediaNs)
        mediaMessage(peer, source, message, type);
    // Custom namespaces are kept in `received`; the application answers nothing itself.
}

// Describes the platform: the running application, if there is one, and the device's volume. With
// no application the list is empty but still present, and a request id of 0 marks a status nobody
// asked for.
std::string CastReceiverEmulator::receiverStatus(std::int64_t requestID) const {
    json applications = json::array();
    if (appID_)
        applications.push_back({{"appId", *appID_},
                                {"displayName", "Emulated application"},
                                {"sessionId", sessionID_},
                                {"transportId", transportID_},
                                {"namespaces", json::array({{{"name", mediaNs}}})}});
    return dump(json{{"type", "RECEIVER_STATUS"},
                     {"requestId", requestID},
                     {"status",
                      {{"applications", applications},
                       {"volume", {{"level", deviceVolume_}, {"muted", deviceMuted_}}}}}});
}

// The list is empty unless there is media with a session id other than 0. broadcastIfChanged
// compares this text, so whatever is put in it also decides when a broadcast goes out.
std::string CastReceiverEmulator::mediaStatus(std::int64_t requestID) const {
    json entries = json::array();
    if (media_ && media_->mediaSessionID != 0) {
        json entry = {{"mediaSessionId", media_->mediaSessionID},
                      {"playerState", media_->playerState},
                      {"currentTime", media_->currentTime},
                      {"playbackRate", 1},
                      {"supportedMediaCommands", 15},
                      {"volume", {{"level", media_->volume}, {"muted", media_->muted}}}};
        if (!media_->idleReason.empty())
            entry["idleReason"] = media_->idleReason;
        // The media is given back as the sender described it, with members unknown to this class
        // intact. Only the duration is overwritten, once a positive one is known.
        auto media = json::parse(mediaJson_, nullptr, false);
        if (media.is_object()) {
            if (media_->duration > 0)
                media["duration"] = media_->duration;
            entry["media"] = media;
        }
        entries.push_back(std::move(entry));
    }
    return dump(json{{"type", "MEDIA_STATUS"}, {"requestId", requestID}, {"status", entries}});
}

// Answers requests made to the platform rather than to an application. Each branch either answers
// the asking sender with its request id or, for a launch told to stay unanswered, says nothing.
void CastReceiverEmulator::receiverMessage(Peer& peer, const std::string& source,
                                           const json& message, const std::string& type) {
    const auto requestID = message.is_object() ? requestIDOf(message) : 0;
    const auto reply = [&](const json& answer) {
        send(peer, platformID, source, receiverNs, dump(answer));
    };
    // Covers malformed JSON and messages that are not objects as well as a missing type, so the
    // branches below can rely on an object.
    if (type.empty()) {
        reply(invalidRequest(requestID, "INVALID_COMMAND"));
        return;
    }
    if (type == "GET_STATUS") {
        send(peer, platformID, source, receiverNs, receiverStatus(requestID));
    } else if (type == "GET_APP_AVAILABILITY") {
        // Any application runs here.
        const auto ids = message.find("appId");
        json availability = json::object();
        // An empty list is readable and gives an empty result; one id that is not a string spoils
        // the whole request.
        const bool readable =
            ids != message.end() && ids->is_array() &&
            std::all_of(ids->begin(), ids->end(), [](const json& id) { return id.is_string(); });
        if (!readable) {
            reply(invalidRequest(requestID, "INVALID_PARAMS"));
            return;
        }
        for (const auto& id : *ids)
            availability[id.get<std::string>()] = "APP_AVAILABLE";
        reply(json{{"type", "GET_APP_AVAILABILITY"},
                   {"responseType", "GET_APP_AVAILABILITY"},
                   {"requestId", requestID},
                   {"availability", availability}});
    } else if (type == "LAUNCH") {
        // Staying silent lets a test exercise a sender's time-out. This comes before the refusal,
        // so with both set nothing is sent.
        if (!answersLaunch)
            return;
        if (refusesLaunch) {
            send(peer, platformID, source, receiverNs,
                 dump(json{
                     {"type", "LAUNCH_ERROR"}, {"requestId", requestID}, {"reason", "NOT_FOUND"}}));
            return;
        }
        const auto found = message.find("appId");
        if (found == message.end() || !found->is_string() || found->get<std::string>().empty()) {
            reply(json{
                {"type", "LAUNCH_ERROR"}, {"requestId", requestID}, {"reason", "BAD_PARAMETER"}});
            return;
        }
        // Launching the application that already runs keeps its session and media, and only the
        // asking sender hears of it. A different id starts a new session.
        const bool launched = !appID_ || *appID_ != found->get<std::string>();
        if (launched)
            runApplication(found->get<std::string>());
        // The answer with the request's own id goes first; the broadcast with id 0 then reaches
        // all connections, this one included.
        send(peer, platformID, source, receiverNs, receiverStatus(requestID));
        if (launched)
            toEveryConnection(receiverStatus(0));
    } else if (type == "STOP") {
        // Broadcasts the new status itself if an application was running, so only the answer is
        // left to send, and it goes out even when there was nothing to stop.
        stopApplication();
        send(peer, platformID, source, receiverNs, receiverStatus(requestID));
    } else if (type == "SET_VOLUME") {
        const auto volume = volumeOf(message);
        if (!volume) {
            reply(invalidRequest(requestID, "INVALID_PARAMS"));
            return;
        }
        // A member that was not given keeps its value: a request with only the mute flag leaves
        // the level alone.
        deviceVolume_ = volume->level.value_or(deviceVolume_);
        deviceMuted_ = volume->muted.value_or(deviceMuted_);
        send(peer, platformID, source, receiverNs, receiverStatus(requestID));
        toEveryConnection(receiverStatus(0));
    } else {
        reply(invalidRequest(requestID, "INVALID_COMMAND"));
    }
}

// Answers requests made to the running application. receive() calls it only when there is an
// application and the sender is connected to it.
void CastReceiverEmulator::mediaMessage(Peer& peer, const std::string& source, const json& message,
                                        const std::string& type) {
    if (!answersMedia)
        return;
    const auto requestID = message.is_object() ? requestIDOf(message) : 0;
    const auto answer = [&](const std::string& text) {
        send(peer, transportID_, source, mediaNs, text);
    };
    if (type.empty()) {
        answer(dump(invalidRequest(requestID, "INVALID_COMMAND")));
        return;
    }
    // Returns before the broadcasting object below exists, because merely reading the status is no
    // reason to broadcast.
    if (type == "GET_STATUS") {
        answer(mediaStatus(requestID));
        return;
    }
    // The requester hears the outcome in its answer, then every sender, the requester
    // included, in a broadcast if the request changed anything: independent senders learn
    // the media session and raise status events from broadcasts alone.
    struct Answered {
        CastReceiverEmulator& self;
        // Runs at each return below, after the answer has been sent, so no branch has to remember
        // the broadcast. Nothing goes out if the status is the same as the last one broadcast.
        ~Answered() { self.broadcastIfChanged(); }
    } answered{*this};
    if (type == "LOAD") {
        const auto media = message.find("media");
        if (failsLoads || media == message.end() || !media->is_object()) {
            answer(dump(json{{"type", "LOAD_FAILED"}, {"requestId", requestID}}));
            return;
        }
        bool bad = false;
        const auto contentURL = stringOf(*media, "contentUrl", bad);
        const auto contentID = stringOf(*media, "contentId", bad);
        const auto streamType = stringOf(*media, "streamType", bad);
        const auto duration = numberOf(*media, "duration", bad);
        const auto autoplayValue = boolOf(message, "autoplay", bad);
        const auto currentTime = numberOf(message, "currentTime", bad);
        // Checked after all six members are read and before anything is stored, so a load with one
        // bad member leaves the current media as it was.
        if (bad) {
            answer(dump(invalidRequest(requestID, "INVALID_PARAMS")));
            return;
        }
        Media loaded;
        // Each load gets a new id, so a command meant for the previous media is refused further
        // down.
        loaded.mediaSessionID = ++mediaCounter_;
        // The URL is preferred, then the id; with neither, the address is empty.
        loaded.contentURL = contentURL.value_or(contentID.value_or(""));
        loaded.live = streamType == "LIVE";
        // -1 stands for an unknown duration, and mediaStatus leaves out what is not positive.
        loaded.duration = duration.value_or(-1);
        const bool autoplay = autoplayValue.value_or(true);
        // A negative start is raised to 0.
        loaded.currentTime = std::max(0.0, currentTime.value_or(0));
        loaded.playerState = autoplay ? "PLAYING" : "PAUSED";
        // The stream's volume and mute flag carry over from the media being replaced.
        if (media_) {
            loaded.volume = media_->volume;
            loaded.muted = media_->muted;
        }
        media_ = loaded;
        mediaJson_ = dump(*media);
        // Otherwise no player is made, and the position does not advance by itself.
        if (options_.playMode)
            load(loaded.contentURL, loaded.currentTime, autoplay);
        answer(mediaStatus(requestID));
        return;
    }
    const auto session = message.find("mediaSessionId");
    // The remaining commands must name the current media. If a second load made the session 2, a
    // PAUSE that still says 1 is refused.
    if (!media_ || session == message.end() || !session->is_number_integer() ||
        session->get<std::int64_t>() != media_->mediaSessionID) {
        answer(dump(json{{"type", "INVALID_REQUEST"},
                         {"requestId", requestID},
                         {"reason", "INVALID_MEDIA_SESSION_ID"}}));
        return;
    }
    if (type == "PLAY") {
        // The state is set at once so that the answer below already reports it. In play mode
        // followPlayer later puts the player's real state in its place, which may be BUFFERING.
        media_->playerState = "PLAYING";
        media_->idleReason.clear();
        if (player_)
            player_->play();
    } else if (type == "PAUSE") {
        media_->playerState = "PAUSED";
        if (player_)
            player_->pause();
    } else if (type == "STOP") {
        // media_ is kept, so the answer can report IDLE with its reason and the session id remains
        // valid.
        media_->playerState = "IDLE";
        media_->idleReason = "CANCELLED";
        // Stopped media plays no more: nothing moves that a status would report.
        if (playTimer_)
            playTimer_->invalidate();
        playTimer_.reset();
        if (player_)
            player_->pause();
        player_.reset();
    } else if (type == "SEEK") {
        bool bad = false;
        const auto currentTime = numberOf(message, "currentTime", bad);
        const auto resume = stringOf(message, "resumeState", bad);
        if (bad) {
            answer(dump(invalidRequest(requestID, "INVALID_PARAMS")));
            return;
        }
        // Position and resume state are independent: a SEEK may give either, both or neither, and
        // what it leaves out stays as it is.
        if (currentTime) {
            media_->currentTime = std::max(0.0, *currentTime);
            if (player_)
                player_->seek(media_->currentTime);
        }
        if (resume == "PLAYBACK_START") {
            media_->playerState = "PLAYING";
            if (player_)
                player_->play();
        } else if (resume == "PLAYBACK_PAUSE") {
            media_->playerState = "PAUSED";
            if (player_)
                player_->pause();
        }
    } else if (type == "SET_VOLUME") {
        const auto volume = volumeOf(message);
        if (!volume) {
            answer(dump(invalidRequest(requestID, "INVALID_PARAMS")));
            return;
        }
        // This is the stream's own volume, separate from the device's, which the platform's
        // SET_VOLUME changes.
        media_->volume = volume->level.value_or(media_->volume);
        media_->muted = volume->muted.value_or(media_->muted);
    } else {
        answer(dump(json{
            {"type", "INVALID_REQUEST"}, {"requestId", requestID}, {"reason", "INVALID_COMMAND"}}));
        return;
    }
    // The shared answer of the commands that succeeded; refusals have returned before this point.
    answer(mediaStatus(requestID));
}

// Starts playback of the media that the LOAD branch has just stored in media_.
void CastReceiverEmulator::load(const std::string& url, double position, bool autoplay) {
    // Without a backend the load still counts as done, but there is no player to follow.
    auto backend = platform::av::MediaBackend::shared();
    if (!backend)
        return;
    // The timer of the previous load has to end, or two timers would report the same player.
    if (playTimer_)
        playTimer_->invalidate();
    player_ = backend->makePlayer();
    // The item comes before the seek and the play, which act on the current item.
    player_->replaceCurrentItem(platform::av::PlayerItem::create(backend->makeUrlAsset(url)));
    if (position > 0)
        player_->seek(position);
    if (autoplay)
        player_->play();
    std::weak_ptr<CastReceiverEmulator> weak = weak_from_this();
    playTimer_ = platform::RunLoop::main()->scheduleTimer(1.0, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->followPlayer();
    });
}

// Copies the player's position, duration and state into media_, then tells the application's
// senders. Called once a second while a player exists.
void CastReceiverEmulator::followPlayer() {
    if (!player_ || !media_)
        return;
    media_->currentTime = player_->currentTime();
    const auto item = player_->currentItem();
    // An unknown duration may be infinite or not a number, neither of which belongs in a status.
    // Live media keeps the duration it was loaded with.
    if (item && !media_->live && std::isfinite(item->duration()) && item->duration() > 0)
        media_->duration = item->duration();
    // The test for IDLE makes a failure reported once: later ticks find the state already set and
    // leave the reason alone.
    if (item && item->status() == platform::av::PlayerItemStatus::failed &&
        media_->playerState != "IDLE") {
        // What a receiver says of media it cannot play.
        media_->playerState = "IDLE";
        media_->idleReason = "ERROR";
        broadcastIfChanged();
        return;
    }
    // IDLE is left alone here, so media that has failed is not brought back by what its player
    // reports.
    if (media_->playerState != "IDLE") {
        using platform::av::TimeControlStatus;
        switch (player_->timeControlStatus()) {
        case TimeControlStatus::playing:
            media_->playerState = "PLAYING";
            break;
        case TimeControlStatus::paused:
            media_->playerState = "PAUSED";
            break;
        // Whatever is neither playing nor paused, such as waiting for data, is told to senders as
        // buffering.
        default:
            media_->playerState = "BUFFERING";
            break;
        }
    }
    broadcastIfChanged();
    // Unlike the status, the position goes out at each tick whether it changed or not.
    json position = {{"type", media_->live ? "live" : "vod"}, {"currentTime", media_->currentTime}};
    if (media_->duration > 0)
        position["details"] = {{"duration", media_->duration}};
    toApplicationSenders(positionNs, dump(position));
}

// Gives the message type for Cast's own namespaces but the whole payload for others, whose text
// need not have a type. The order is that of arrival.
std::vector<std::string> CastReceiverEmulator::typesOn(const std::string& protocolNamespace) const {
    std::vector<std::string> out;
    for (const auto& message : received)
        if (message.protocolNamespace == protocolNamespace)
            out.push_back(protocolNamespace.rfind("urn:x-cast:com.google.cast.", 0) == 0
                              ? message.type
                              : message.payload);
    return out;
}

// Searches from the newest message backwards, so of several with the same type the last one is
// returned. None means there has been no such message.
std::optional<CastReceiverEmulator::Received>
CastReceiverEmulator::lastMedia(const std::string& type) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->protocolNamespace == mediaNs && it->type == type)
            return *it;
    return std::nullopt;
}

// Replaces whatever application ran before, and without media given it also clears the old media.
// It sends nothing, so the caller decides who hears of it.
void CastReceiverEmulator::runApplication(const std::string& appID, std::optional<Media> media) {
    ++appCounter_;
    appID_ = appID;
    // The counter makes the ids differ between launches: the second gets "emulated-session-2" and
    // "emulated-transport-2".
    sessionID_ = "emulated-session-" + std::to_string(appCounter_);
    transportID_ = "emulated-transport-" + std::to_string(appCounter_);
    media_ = std::move(media);
    if (media_) {
        // Media passed in gets a session id here, whatever the caller set, and a description such
        // as a sender would have loaded.
        media_->mediaSessionID = ++mediaCounter_;
        mediaJson_ = dump(json{{"contentId", media_->contentURL},
                               {"contentUrl", media_->contentURL},
                               {"streamType", media_->live ? "LIVE" : "BUFFERED"},
                               {"contentType", "application/x-mpegURL"}});
    }
}

void CastReceiverEmulator::stopApplication() {
    if (!appID_)
        return;
    // The CLOSE messages go first, while the senders are still listed and the application can
    // still be named as their source.
    for (const auto& peer : std::vector(peers_)) {
        for (const auto& sender : peer->applicationSenders)
            send(*peer, transportID_, sender, connectionNs, dump(json{{"type", "CLOSE"}}));
        peer->applicationSenders.clear();
    }
    // The peer used by handleMessage is not in peers_, so the loop above does not reach it.
    if (detached_)
        detached_->applicationSenders.clear();
    // Cleared before the final status is built, so that it shows no application.
    appID_.reset();
    media_.reset();
    if (playTimer_)
        playTimer_->invalidate();
    player_.reset();
    for (const auto& peer : std::vector(peers_))
        send(*peer, platformID, "*", receiverNs, receiverStatus(0));
}

void CastReceiverEmulator::sendCustom(const std::string& protocolNamespace,
                                      const std::string& text) {
    toApplicationSenders(protocolNamespace, text);
}

// Sends even when nothing changed, and remembers the text so that the next broadcastIfChanged does
// not repeat it.
void CastReceiverEmulator::broadcastMediaStatus() {
    lastBroadcast_ = mediaStatus(0);
    toApplicationSenders(mediaNs, lastBroadcast_);
}

void CastReceiverEmulator::broadcastIfChanged() {
    // Built with request id 0, like the remembered text, so only a real change of state makes the
    // two differ.
    auto status = mediaStatus(0);
    if (status == lastBroadcast_)
        return;
    lastBroadcast_ = std::move(status);
    toApplicationSenders(mediaNs, lastBroadcast_);
}

// The bytes are not wrapped in a CastWireMessage, so a test can send what is not a proper message.
void CastReceiverEmulator::sendRaw(const std::vector<std::uint8_t>& bytes) {
    for (const auto& peer : peers_)
        peer->socket->sendRaw(bytes);
}

void CastReceiverEmulator::dropConnections() {
    // peers_ is emptied before the first close, so a handler that erases its peer meanwhile cannot
    // upset the loop.
    for (const auto& peer : std::exchange(peers_, {}))
        peer->socket->close();
}

// Acts like a change made on the device itself: there is no request to answer, so all connections
// get a status with id 0.
void CastReceiverEmulator::setDeviceVolume(float level, bool muted) {
    deviceVolume_ = level;
    deviceMuted_ = muted;
    for (const auto& peer : std::vector(peers_))
        send(*peer, platformID, "*", receiverNs, receiverStatus(0));
}

// Feeds in a message without a socket. Answers to the caller are dropped, but the message is
// recorded and its effects are real, including broadcasts to connected peers.
void CastReceiverEmulator::handleMessage(const std::string& source, const std::string& destination,
                                         const std::string& protocolNamespace,
                                         const std::string& payload) {
    // Kept between calls, so a CONNECT in one call still counts in the next. It is not in peers_,
    // so it is neither pinged nor hung up on.
    if (!detached_)
        detached_ = std::make_shared<Peer>();
    receive(*detached_, source, destination, protocolNamespace, payload);
}

// The timers end first so that no tick meets a half-stopped emulator, then the connections, then
// the listener. Each step accepts being already done, so the destructor can call this again after
// a test has.
void CastReceiverEmulator::stop() {
    if (heartbeat_)
        heartbeat_->invalidate();
    heartbeat_.reset();
    if (playTimer_)
        playTimer_->invalidate();
    playTimer_.reset();
    player_.reset();
    dropConnections();
    listener_.reset();
}

} // namespace zel::test
