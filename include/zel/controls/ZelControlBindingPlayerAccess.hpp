#pragma once

#include <memory>

namespace zel {

class ZelLayerManager;
class ZelPlayerMode;

/// What a control binding needs of its player: the mode that the full-screen and dismiss
/// buttons reflect, and the release road a dismiss button takes. The player hands the binding
/// one of these rather than itself, so that the binding does not depend on the player class.
class ZelControlBindingPlayerAccess {
public:
    virtual ~ZelControlBindingPlayerAccess() = default;
    /// None without a mode, and once the player is gone or released.
    virtual std::shared_ptr<ZelPlayerMode> mode() const = 0;
    /// The player's release without a completion; nothing once it is gone or released.
    virtual void release() = 0;
    /// The player's layer stack, where a cast dialog layer goes; none once the player is gone
    /// or released.
    virtual std::shared_ptr<ZelLayerManager> layerManager() const { return nullptr; }
};

} // namespace zel
