#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zel::platform::av {

/// The kinds of media an asset can offer alternatives for.
enum class MediaCharacteristic { audible, legible, visual };

/// One alternative of a selection group, such as an audio rendition.
struct MediaSelectionOption {
    /// The backend's own name for the option (a stream id); stable while the item lives.
    std::string identifier;
    /// Display name in English.
    std::string displayName;
    /// Display name in the device language.
    std::string localizedDisplayName;
    /// Language code of the option's locale; absent when the option has no locale.
    std::optional<std::string> languageCode;

    friend bool operator==(const MediaSelectionOption&, const MediaSelectionOption&) = default;
};

/// The alternatives an asset offers for one characteristic, in the asset's order.
struct MediaSelectionGroup {
    MediaCharacteristic characteristic = MediaCharacteristic::audible;
    std::vector<MediaSelectionOption> options;

    friend bool operator==(const MediaSelectionGroup&, const MediaSelectionGroup&) = default;
};

} // namespace zel::platform::av
