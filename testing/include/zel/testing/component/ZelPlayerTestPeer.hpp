#pragma once

#include "zel/ZelPlayer.hpp"

#include <memory>

namespace zel {

/// Reads the parts of a player that tests drive and check: its layer stack and mode, which it
/// keeps to itself, and its session and binding.
class ZelPlayerTestPeer {
public:
    static std::shared_ptr<ZelMediaSession> mediaSession(const ZelPlayer& p);
    static std::shared_ptr<ZelPlayerControlBinding> controlBinding(const ZelPlayer& p);
    static std::shared_ptr<ZelLayerManager> layerManager(const ZelPlayer& p);
    static std::shared_ptr<ZelPlayerMode> mode(const ZelPlayer& p);
};

} // namespace zel
