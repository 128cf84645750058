#pragma once

#include "zel/config/ZelPlayerColors.hpp"

#include <nlohmann/json_fwd.hpp>

namespace zel {

/// The colours of the document's "skin"."colors" object (null when it has none).
ZelPlayerColors readPlayerColors(const nlohmann::json* dict);

} // namespace zel
