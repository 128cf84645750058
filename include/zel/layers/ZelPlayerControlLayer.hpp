#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"

#include <memory>

namespace zel {

class ZelControlLayerPlayerAccess;
class ZelPlayerConfig;

/// A complete control layer. It is made from its type by the overlay factory with the
/// player's control binding (a static `create(binding)`), then given its player and
/// configuration. The player is handed as the narrow access of control layers, which answers
/// nothing once the player is gone; how strongly the layer holds it is the layer's choice.
class ZelPlayerControlLayer : public ZelPlayerLayer {
public:
    virtual std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const = 0;
    virtual void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess> player) = 0;
    virtual std::shared_ptr<ZelPlayerConfig> playerConfig() const = 0;
    virtual void setPlayerConfig(std::shared_ptr<ZelPlayerConfig> config) = 0;
};

} // namespace zel
