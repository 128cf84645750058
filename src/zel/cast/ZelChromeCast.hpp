#pragma once

#include "zel/modes/ZelPlayerRotation.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel {

/// Start-up of casting. Cast sessions run against the simulated receivers of the cast
/// platform once that work lands; until then setting up records the receiver application id.
class ZelChromeCast {
public:
    /// Sets casting up with the receiver application id (the default media receiver when
    /// none). A second call does nothing: the cast context exists once per process.
    static void setupChromeCast(const std::optional<std::string>& applicationID);
    static bool isSetUp();
    static std::optional<std::string> applicationID();
};

/// Refuses autorotation while a cast dialog or the expanded cast controller is presented; the
/// shared instance is added once to each host's rotation object by its inline players.
class ZelChromeCastRotationRule : public ZelPlayerRotationRule {
public:
    static std::shared_ptr<ZelChromeCastRotationRule> shared();
    bool execute() override { return !isCastInterfacePresented; }
    bool isCastInterfacePresented = false;
};

} // namespace zel
