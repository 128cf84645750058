#pragma once

#include "zel/config/MetaData.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace zel {

/// The metadata of a configuration document: its root "title", "date" and "image" and its
/// "metaInformation" object (null when the document has none). Without "metaInformation" the
/// result has no value at all, title, date and image included.
ZelPlayerConfigMetaData readMetaData(const std::optional<std::string>& title,
                                     const std::optional<std::string>& dateString,
                                     const std::optional<std::string>& image,
                                     const nlohmann::json* metaInformation);

} // namespace zel
