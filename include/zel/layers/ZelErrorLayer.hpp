#pragma once

#include "zel/ZelError.hpp"
#include "zel/layers/ZelPlayerLayer.hpp"

#include <optional>

namespace zel {

/// A layer that shows a failure. Assigning the error refreshes what the layer shows.
class ZelErrorLayer : public virtual ZelPlayerLayer {
public:
    virtual const std::optional<ZelError>& error() const = 0;
    virtual void setError(std::optional<ZelError> error) = 0;
};

} // namespace zel
