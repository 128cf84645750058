#pragma once

#include "zel/config/MetaData.hpp"
#include "zel/platform/cast/MediaMetadata.hpp"

namespace zel {

/// The cast metadata the receiver is given for a video: the title and the competition under
/// the protocol's title and subtitle, the image (when it is a URL) as the one image, and every
/// field under its own key ("kTitle" to "kTeamB"); a field that is not set is the empty text,
/// except the date ("kDate", ISO 8601 in UTC), which is then left out. `asChromeMetaData()`.
platform::cast::MediaMetadata asChromeMetaData(const ZelPlayerConfigMetaData& metaData);

/// The record rebuilt from the receiver's metadata: each field from its own key (the standard
/// title, subtitle and images are not read), the date parsed from "kDate". No metadata gives a
/// record with every field none.
ZelPlayerConfigMetaData metaDataFromChromeMetaData(const platform::cast::MediaMetadata* metadata);

} // namespace zel
