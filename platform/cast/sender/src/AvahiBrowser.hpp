#pragma once

#include "zel/platform/cast/sender/CastSenderLibrary.hpp"

#include <functional>
#include <map>
#include <string>

namespace zel::platform::cast::sender {

/// Browses the network for cast receivers through the Avahi daemon, on the main loop's GLib
/// context. Without a daemon it finds nothing and says so once in the log.
class AvahiBrowser {
public:
    struct Handlers {
        std::function<void(const std::string& deviceID, const std::string& name,
                           const std::string& model, const CastDeviceAddress& address)>
            found;
        std::function<void(const std::string& deviceID)> lost;
    };

    explicit AvahiBrowser(Handlers handlers);
    ~AvahiBrowser();
    AvahiBrowser(const AvahiBrowser&) = delete;
    AvahiBrowser& operator=(const AvahiBrowser&) = delete;

    /// False when the daemon cannot be reached (already logged).
    bool start();

    struct Impl;

private:
    Handlers handlers_;
    Impl* impl_ = nullptr;
    friend struct Impl;
};

} // namespace zel::platform::cast::sender
