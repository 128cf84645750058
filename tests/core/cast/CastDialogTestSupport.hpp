#pragma once

#include "zel/platform/cast/Device.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {

/// A connection whose state, device name and answer to a connect the test sets; it records
/// the devices asked for and the disconnects.
class ScriptedConnection : public ZelChromeCastConnection {
public:
    ZelCastState state = ZelCastState::disconnected;
    std::optional<std::string> name;
    bool accepts = true;
    std::vector<std::string> connected;
    int disconnects = 0;

    ZelCastState castState() const override { return state; }
    std::optional<std::string> friendlyName() const override { return name; }
    bool connectWith(const std::shared_ptr<const platform::cast::Device>& device) override {
        connected.push_back(device ? device->deviceID : "none");
        return accepts;
    }
    void disconnect() override { ++disconnects; }
};

} // namespace zel::test
