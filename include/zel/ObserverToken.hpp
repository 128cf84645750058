#pragma once

#include "zel/platform/Uuid.hpp"

#include <functional>
#include <string>

namespace zel {

/// The receipt of one observer registration. Dropping it does nothing; only `deregister()`
/// removes the registration, and calling it again is harmless.
class ObserverToken {
public:
    ObserverToken(std::function<void()> removalBlock, platform::Uuid identifier)
        : removalBlock_(std::move(removalBlock)), identifier_(identifier) {}

    void deregister() const {
        if (removalBlock_)
            removalBlock_();
    }
    const platform::Uuid& identifier() const { return identifier_; }
    /// "ObserverToken(<UUID>)".
    std::string description() const { return "ObserverToken(" + identifier_.uuidString() + ")"; }

private:
    std::function<void()> removalBlock_;
    platform::Uuid identifier_;
};

} // namespace zel
