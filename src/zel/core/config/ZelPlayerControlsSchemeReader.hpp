#pragma once

#include "zel/config/ZelPlayerControlsScheme.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace zel {

/// The scheme of a configuration document, read from five keys of its root object
/// ("enableSeekBehind", "enableSeekForward", "seekButtonSeconds", "enableProgressBar",
/// "enableTime"); null gives the defaults.
std::shared_ptr<ZelPlayerControlsScheme> readPlayerControlsScheme(const nlohmann::json* root);

} // namespace zel
