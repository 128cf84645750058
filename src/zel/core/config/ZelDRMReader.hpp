#pragma once

#include "zel/config/ZelDRM.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace zel {

/// The document's "drmData" object (null when it has none).
std::shared_ptr<ZelDRM> readDRM(const nlohmann::json* dict);

} // namespace zel
