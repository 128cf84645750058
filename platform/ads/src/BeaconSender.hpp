#pragma once

#include <deque>
#include <memory>
#include <string>

namespace zel::platform::ads {

/// Sends tracking beacons as GET requests, one at a time in the order given, so that a server
/// sees them in the order the ad reached its moments. Failures are ignored. Addresses other
/// than http and https are dropped.
class BeaconSender : public std::enable_shared_from_this<BeaconSender> {
public:
    static std::shared_ptr<BeaconSender> create() { return std::make_shared<BeaconSender>(); }
    void send(const std::string& url);

private:
    void next();
    std::deque<std::string> queue_;
    bool busy_ = false;
};

bool isHttpUrl(const std::string& text);

} // namespace zel::platform::ads
