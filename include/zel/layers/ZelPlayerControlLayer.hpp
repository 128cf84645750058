#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"

#include <memory>

namespace zel {

class ZelPlayer;
class ZelPlayerConfig;

/// A complete control layer. It is made from its type by the overlay factory with the
/// player's control binding (a static `create(binding)`), then given its player and
/// configuration. How strongly it holds the player is the layer's choice.
class ZelPlayerControlLayer : public ZelPlayerLayer {
public:
    virtual std::shared_ptr<ZelPlayer> relatedPlayer() const = 0;
    virtual void setRelatedPlayer(std::shared_ptr<ZelPlayer> player) = 0;
    virtual std::shared_ptr<ZelPlayerConfig> playerConfig() const = 0;
    virtual void setPlayerConfig(std::shared_ptr<ZelPlayerConfig> config) = 0;
};

} // namespace zel
