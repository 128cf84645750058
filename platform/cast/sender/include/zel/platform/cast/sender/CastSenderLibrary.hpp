#pragma once

#include "zel/platform/cast/CastContext.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform::cast::sender {

struct CastSenderSettings {
    /// TCP connect plus TLS handshake.
    double connectTimeoutSeconds = 10;
    /// A ping goes to the receiver this often.
    double heartbeatIntervalSeconds = 5;
    /// No answer to a ping for this long (about two missed answers): the connection is dead.
    double deadConnectionSeconds = 10;
    /// The receiver application launched (or a media request answered) within this time, or
    /// it fails with a time-out.
    double requestTimeoutSeconds = 30;
    /// Browse the network for receivers with multicast DNS (through the Avahi daemon).
    bool multicastDiscovery = true;
};

/// A receiver's network address, as the static device list and multicast DNS give it.
struct CastDeviceAddress {
    std::string host;
    std::uint16_t port = 8009;
    std::optional<std::string> name;
    friend bool operator==(const CastDeviceAddress&, const CastDeviceAddress&) = default;
};

/// One entry of a static device list, "host:port[,name]" (an IPv6 host in brackets; the port
/// may be left out for 8009). None when malformed.
std::optional<CastDeviceAddress> parseCastDeviceAddress(std::string_view entry);

class CastSenderContext;

/// The cast library that talks to real receivers: Cast v2 over TLS on the main loop's GLib
/// context. Receivers come from multicast DNS and from a static list the host sets.
class CastSenderLibrary : public CastLibrary,
                          public std::enable_shared_from_this<CastSenderLibrary> {
public:
    explicit CastSenderLibrary(CastSenderSettings settings) : settings_(settings) {}

    std::shared_ptr<CastContext> makeContext(const CastOptions& options) override;

    /// Replaces the static devices with `entries` ("host:port[,name]"); malformed entries are
    /// skipped with a log line. Returns how many were taken.
    std::size_t setStaticDevices(const std::vector<std::string>& entries);

    const CastSenderSettings& settings() const { return settings_; }
    /// The context this library made, while it lives.
    std::shared_ptr<CastSenderContext> context() const { return context_.lock(); }
    /// Where a listed device is reached; none for a device this library does not know.
    std::optional<CastDeviceAddress> addressOf(std::string_view deviceID) const;

    // For the discovery manager.
    const std::vector<std::pair<std::string, CastDeviceAddress>>& staticDevices() const {
        return static_;
    }
    void rememberAddress(const std::string& deviceID, CastDeviceAddress address) {
        discovered_[deviceID] = std::move(address);
    }
    void forgetAddress(const std::string& deviceID) { discovered_.erase(deviceID); }

private:
    CastSenderSettings settings_;
    std::vector<std::pair<std::string, CastDeviceAddress>> static_;
    std::map<std::string, CastDeviceAddress, std::less<>> discovered_;
    std::weak_ptr<CastSenderContext> context_;
};

} // namespace zel::platform::cast::sender
