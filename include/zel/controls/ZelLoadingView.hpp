#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"

namespace zel {

/// A loading indicator that can stand in the player's stack or inside a control layer.
class ZelLoadingView : public virtual ZelPlayerLayer {
public:
    virtual bool hidesWhenStopped() const = 0;
    virtual void setHidesWhenStopped(bool hides) = 0;
    virtual void startAnimating() = 0;
    virtual void stopAnimating() = 0;
};

} // namespace zel
