#pragma once

#include "zel/config/ZelAnalytics.hpp"

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zel {

/// Analytics handler types by key. The builder owns one, shared by every player.
class ZelAnalyticsFactory {
public:
    using Maker = std::function<std::shared_ptr<ZelAnalytics>(const ZelAnalyticsConfig&)>;

    std::map<std::string, Maker, std::less<>> map;

    /// A new instance of the type registered under `config.type`, made with `config`; null
    /// when no type is registered under that key.
    std::shared_ptr<ZelAnalytics> createAnalytics(const ZelAnalyticsConfig& config) const;

    /// Registers `Analytics` under `Analytics::type`, replacing an earlier type of that key.
    template <class Analytics>
    requires std::derived_from<Analytics, ZelAnalytics> &&
        std::constructible_from<Analytics, const ZelAnalyticsConfig&>
    void add() {
        map.insert_or_assign(std::string(Analytics::type), [](const ZelAnalyticsConfig& config) {
            return std::static_pointer_cast<ZelAnalytics>(std::make_shared<Analytics>(config));
        });
    }
};

} // namespace zel
