#pragma once

#include "zel/platform/Url.hpp"

#include <map>
#include <string>
#include <string_view>

namespace zel::platform::av {

/// Where each segment of an on-demand media playlist starts in the item, by the absolute URL
/// it is fetched from: the sum of the durations listed before it. A URL listed more than once
/// (byte ranges of one file) starts where it is first listed. Playlists of variants, init
/// sections and keys have no start.
std::map<std::string, double> hlsSegmentStartTimes(std::string_view playlist, const Url& base);

} // namespace zel::platform::av
