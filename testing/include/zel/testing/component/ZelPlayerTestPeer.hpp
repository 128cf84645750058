#pragma once

#include "zel/ZelPlayer.hpp"

#include <memory>

namespace zel {

/// Reads the parts a player keeps to itself (its session, binding, layer stack and mode), so
/// tests can drive and check them.
class ZelPlayerTestPeer {
public:
    static std::shared_ptr<ZelMediaSession> mediaSession(const ZelPlayer& p);
    static std::shared_ptr<ZelPlayerControlBinding> controlBinding(const ZelPlayer& p);
    static std::shared_ptr<ZelLayerManager> layerManager(const ZelPlayer& p);
    static std::shared_ptr<ZelPlayerMode> mode(const ZelPlayer& p);
};

} // namespace zel
