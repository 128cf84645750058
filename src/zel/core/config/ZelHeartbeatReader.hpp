#pragma once

#include "zel/session/heartbeat/ZelHeartbeat.hpp"

#include <nlohmann/json_fwd.hpp>

namespace zel {

/// The heartbeat of a configuration from its "heartbeat" block; no block (or one that is no
/// object) gives every default: disabled, 60 s, GET, no addresses, no ticket.
std::shared_ptr<ZelHeartbeat> readHeartbeat(const nlohmann::json* block);

} // namespace zel
