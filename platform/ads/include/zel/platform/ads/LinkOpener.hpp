#pragma once

#include <memory>
#include <string>

namespace zel::platform::ads {

/// Opens an ad's click-through address outside the player. The process has one shared opener:
/// where a desktop session exists (`DISPLAY` or `WAYLAND_DISPLAY` set) the desktop's default
/// handler for the address, through GIO; elsewhere the headless one, which posts
/// `openRequestNotification` on the default notification centre, with the address as a
/// `std::string` under `urlKey` in its user info, for the host to act on. The ads manager only
/// hands it http and https addresses.
class LinkOpener {
public:
    static constexpr const char* openRequestNotification = "AdsLinkOpenRequest";
    static constexpr const char* urlKey = "url";

    virtual ~LinkOpener() = default;
    virtual void open(const std::string& url) = 0;

    static std::shared_ptr<LinkOpener> shared();
    /// Installs the shared opener; null puts the one for this session back.
    static void setShared(std::shared_ptr<LinkOpener> opener);
    /// The opener that posts `openRequestNotification`.
    static std::shared_ptr<LinkOpener> headless();
};

} // namespace zel::platform::ads
