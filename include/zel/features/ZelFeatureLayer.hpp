#pragma once

#include "zel/config/ZelFeature.hpp"
#include "zel/layers/ZelPlayerLayer.hpp"

#include <memory>
#include <optional>

namespace zel {

class ZelPlayerConfig;

/// A notice that a premium feature the viewer asked for is not available to them. The player
/// hands it its configuration and the refused feature before stacking it.
class ZelFeatureLayer : public virtual ZelPlayerLayer {
public:
    virtual std::shared_ptr<ZelPlayerConfig> config() const = 0;
    virtual void setConfig(std::shared_ptr<ZelPlayerConfig> config) = 0;
    virtual std::optional<ZelFeatureType> feature() const = 0;
    virtual void setFeature(std::optional<ZelFeatureType> feature) = 0;
};

} // namespace zel
