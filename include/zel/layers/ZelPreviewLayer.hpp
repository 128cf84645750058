#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"

#include <memory>

namespace zel {

namespace platform::ui {
class Control;
}
class ZelPlayerConfig;

/// A layer that announces a video before playback. Assigning the configuration rebuilds it;
/// a touch up inside on `tapControl` starts playback (the player attaches itself to it).
class ZelPreviewLayer : public virtual ZelPlayerLayer {
public:
    virtual std::shared_ptr<ZelPlayerConfig> config() const = 0;
    virtual void setConfig(std::shared_ptr<ZelPlayerConfig> config) = 0;
    virtual std::shared_ptr<platform::ui::Control> tapControl() const = 0;
};

} // namespace zel
