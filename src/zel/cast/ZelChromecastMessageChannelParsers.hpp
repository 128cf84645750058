#pragma once

#include "zel/ZelError.hpp"
#include "zel/cast/ZelChromecastStreamPositionInformation.hpp"
#include "zel/core/request/ZelParser.hpp"

#include <memory>

namespace zel {

/// A message of the heartbeat namespace: every one reports a failure. "code" 100 is the
/// viewer's expired session (1202, internal code 100); anything else is 1200.
class ZelChromecastMessageChannelParserHeartbeat : public ZelParser<ZelError> {
public:
    ZelError parse(const std::vector<std::uint8_t>& data) override;
};

/// A message of the stream-position namespace; every message yields a position, with the
/// defaults for what it lacks.
class ZelChromecastMessageChannelParserStreamPositionInformation
    : public ZelParser<std::shared_ptr<ZelChromecastStreamPositionInformation>> {
public:
    std::shared_ptr<ZelChromecastStreamPositionInformation>
    parse(const std::vector<std::uint8_t>& data) override;
};

} // namespace zel
