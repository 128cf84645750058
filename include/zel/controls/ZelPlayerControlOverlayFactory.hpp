#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zel {

class ZelPlayerControlBinding;
class ZelPlayerControlLayer;

/// Control-layer types by theme number. A theme without a registered type gets the fallback
/// layer (the builder's default control layer); no error is reported.
class ZelPlayerControlOverlayFactory {
public:
    using Maker = std::function<std::shared_ptr<ZelPlayerControlLayer>(
        std::shared_ptr<ZelPlayerControlBinding>)>;

    /// An empty map; `fallback` makes the layer of unregistered themes.
    explicit ZelPlayerControlOverlayFactory(Maker fallback = {}) : fallback_(std::move(fallback)) {}

    std::map<std::int64_t, Maker> map;

    /// Registers `T` (made by `T::create(binding)`) for `theme`, replacing an earlier type.
    template <class T> void add(std::int64_t theme) {
        add([](std::shared_ptr<ZelPlayerControlBinding> binding)
                -> std::shared_ptr<ZelPlayerControlLayer> { return T::create(std::move(binding)); },
            theme);
    }
    void add(Maker maker, std::int64_t theme) { map[theme] = std::move(maker); }

    /// A new layer of the type registered for `theme`, else of the fallback type (null when
    /// there is no fallback either).
    std::shared_ptr<ZelPlayerControlLayer>
    createPlayerControlOverlay(std::int64_t theme,
                               std::shared_ptr<ZelPlayerControlBinding> binding) const;

private:
    Maker fallback_;
};

} // namespace zel
