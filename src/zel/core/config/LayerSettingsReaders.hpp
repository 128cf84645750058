#pragma once

#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelWatermark.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace zel {

/// The document's "endscreen" object (null when it has none).
std::shared_ptr<ZelEndscreen> readEndscreen(const nlohmann::json* dict);

/// The document's "watermark" object (null when it has none).
std::shared_ptr<ZelWatermark> readWatermark(const nlohmann::json* dict);

} // namespace zel
