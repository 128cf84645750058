#pragma once

#include "zel/config/ZelPlayerControlType_research.hpp"

#include <optional>
#include <vector>

namespace zel {

/// Which control stands in which slot of the configured control overlay: a list per corner, at
/// most one control per middle slot. Every slot starts empty. Shared by reference.
class ZelPlayerControlsPositionConfig {
public:
    ZelPlayerControlsPositionConfig() = default;
    ZelPlayerControlsPositionConfig(const ZelPlayerControlsPositionConfig&) = delete;
    ZelPlayerControlsPositionConfig& operator=(const ZelPlayerControlsPositionConfig&) = delete;

    std::optional<std::vector<ZelPlayerControlType_research>> bottomLeft;
    std::optional<std::vector<ZelPlayerControlType_research>> bottomRight;
    std::optional<std::vector<ZelPlayerControlType_research>> topLeft;
    std::optional<std::vector<ZelPlayerControlType_research>> topRight;
    std::optional<ZelPlayerControlType_research> topMiddle;
    std::optional<ZelPlayerControlType_research> middleMiddle;
    std::optional<ZelPlayerControlType_research> bottomMiddle;
};

} // namespace zel
