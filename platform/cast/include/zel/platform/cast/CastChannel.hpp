#pragma once

#include <memory>
#include <string>

namespace zel::platform::cast {

class CastSession;

/// A custom namespace between the sender and the receiver application: text messages both
/// ways while the channel is attached to a cast session. Derive to receive; a plain channel
/// only sends.
class CastChannel {
public:
    explicit CastChannel(std::string protocolNamespace)
        : protocolNamespace_(std::move(protocolNamespace)) {}
    virtual ~CastChannel();
    CastChannel(const CastChannel&) = delete;
    CastChannel& operator=(const CastChannel&) = delete;

    const std::string& protocolNamespace() const { return protocolNamespace_; }
    /// Attached to a cast session that carries messages.
    bool isConnected() const;

    /// Sends one text message to the receiver application; false when the channel is not
    /// attached or the session cannot send.
    bool sendTextMessage(const std::string& message);

    /// One text message of the receiver application on this namespace.
    virtual void didReceiveTextMessage(const std::string& message);
    /// Attached to a session, or detached from it.
    virtual void didConnect();
    virtual void didDisconnect();

private:
    friend class CastSession;
    std::string protocolNamespace_;
    std::weak_ptr<CastSession> session_;
};

} // namespace zel::platform::cast
