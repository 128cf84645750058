#pragma once

#include "zel/platform/cast/Device.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel::platform::cast {

class CastChannel;
class RemoteMediaClient;

/// A session with one receiver, of any kind.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<const Device> device, std::string sessionID)
        : device_(std::move(device)), sessionID_(std::move(sessionID)) {}
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::shared_ptr<const Device>& device() const { return device_; }
    const std::string& sessionID() const { return sessionID_; }

protected:
    /// For a library that learns the receiver's session id only after the session started
    /// to form.
    void setSessionID(std::string sessionID) { sessionID_ = std::move(sessionID); }

private:
    std::shared_ptr<const Device> device_;
    std::string sessionID_;
};

/// A session with a receiver application: its media client, custom channels and the device's
/// volume.
class CastSession : public Session {
public:
    using Session::Session;

    /// None while the receiver application offers no media control.
    virtual std::shared_ptr<RemoteMediaClient> remoteMediaClient() const = 0;

    /// Attaches `channel` (held weakly) so that it sends and receives on its namespace. A
    /// channel belongs to one session at a time: attaching it here detaches it elsewhere.
    /// False once the session has ended, and for a channel already attached here.
    bool addChannel(const std::shared_ptr<CastChannel>& channel);
    /// False when `channel` is not attached here.
    bool removeChannel(const std::shared_ptr<CastChannel>& channel);
    bool hasChannel(const CastChannel* channel) const;

    /// The receiver device's own volume (0 to 1) and mute flag as last reported.
    float currentDeviceVolume() const { return deviceVolume_; }
    bool currentDeviceMuted() const { return deviceMuted_; }
    virtual void setDeviceVolume(float volume) = 0;
    virtual void setDeviceMuted(bool muted) = 0;

protected:
    /// The library's transport of one channel message; false when it cannot be sent.
    virtual bool transmitTextMessage(const std::string& protocolNamespace,
                                     const std::string& message) = 0;
    /// For the library: hands a receiver message to the channels attached on its namespace.
    void deliverTextMessage(const std::string& protocolNamespace, const std::string& message);
    /// For the library, when the session ends: every channel is detached and no new one
    /// attaches.
    void closeChannels();
    void storeDeviceVolume(float volume, bool muted) {
        deviceVolume_ = volume;
        deviceMuted_ = muted;
    }

private:
    friend class CastChannel;
    struct Attached {
        const CastChannel* raw;
        std::weak_ptr<CastChannel> channel;
    };
    std::vector<Attached> channels_;
    bool closed_ = false;
    float deviceVolume_ = 1;
    bool deviceMuted_ = false;
};

} // namespace zel::platform::cast
