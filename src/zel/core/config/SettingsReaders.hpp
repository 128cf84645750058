#pragma once

#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace zel {

/// The document's "quality" object (null when it has none).
std::shared_ptr<ZelStreamQuality> readStreamQuality(const nlohmann::json* dict);

/// The document's "casting"."chromecast" object (null when it has none).
std::shared_ptr<ZelChromeCastConfig> readChromeCastConfig(const nlohmann::json* dict);

} // namespace zel
