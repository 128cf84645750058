/*
 * Creates the control layer for a theme: a non-empty entry in the map wins, then the fallback, and
 * without either the result is null.
 */
#include "zel/controls/ZelPlayerControlOverlayFactory.hpp"

#include "zel/layers/ZelPlayerControlLayer.hpp"

namespace zel {

std::shared_ptr<ZelPlayerControlLayer> ZelPlayerControlOverlayFactory::createPlayerControlOverlay(
    std::int64_t theme, std::shared_ptr<ZelPlayerControlBinding> binding) const {
    if (auto found = map.find(theme); found != map.end() && found->second)
        return found->second(std::move(binding));
    return fallback_ ? fallback_(std::move(binding)) : nullptr;
}

} // namespace zel
