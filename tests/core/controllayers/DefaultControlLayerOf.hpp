#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"

#include <memory>

namespace zel::test {

/// The default control layer a player shows; none before it shows one.
inline std::shared_ptr<ZelPlayerControlLayerDefault>
defaultControlLayerOf(const ZelPlayer& player) {
    auto views = ZelPlayerTestPeer::layerManager(player)->layers(ZelLayerType::defaultControlLayer);
    if (!views || views->empty())
        return nullptr;
    return std::dynamic_pointer_cast<ZelPlayerControlLayerDefault>(views->front());
}

} // namespace zel::test
