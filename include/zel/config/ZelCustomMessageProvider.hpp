#pragma once

#include "zel/ZelError.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// Per-video replacement texts from the document's "customUserMessages": "error" followed by an
/// error's internal code replaces that error's description; eight custom keys replace texts of
/// the interface. Shared by reference: every configuration owns one.
class ZelCustomMessageProvider {
public:
    using Localizer = std::function<std::string(std::string_view key)>;

    ZelCustomMessageProvider() = default;
    ZelCustomMessageProvider(const ZelCustomMessageProvider&) = delete;
    ZelCustomMessageProvider& operator=(const ZelCustomMessageProvider&) = delete;

    std::optional<std::map<std::string, std::string>> customMessages;

    /// The error with its description replaced when a custom message is keyed by its internal
    /// code ("error1001"); type, codes, technical description and action stay.
    ZelError injectCustomMessage(const ZelError& error) const;

    /// The text to show for a localisation key: the custom text of its custom key when there is
    /// one, else the localised text of the key.
    std::string injectCustomMessage(std::string_view localizationKey) const;
    /// The same with another lookup for keys without a custom text.
    std::string injectCustomMessage(std::string_view localizationKey,
                                    const Localizer& localized) const;

    /// The custom key that answers a localisation key: "streamEnded", "streamSoon",
    /// "multiAudio", "cancel", "replay", "nextVideo", "recommended", "premiumQualityLabel", or
    /// the empty key for every other localisation key.
    static std::string_view customKey(std::string_view localizationKey);

private:
    std::optional<std::string> customMessage(std::string_view key) const;
};

} // namespace zel
