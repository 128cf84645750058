/*
 * Replaces built-in player and error texts with those supplied in customMessages. A localization
 * key is first translated to its short custom name, that name is looked up, and the normal
 * localization is used only when no custom text is found.
 */
#include "zel/config/ZelCustomMessageProvider.hpp"

#include "zel/ZelBundle.hpp"

#include <string>
#include <utility>

namespace zel {

// Only keys in this table can be overridden; for any other key the result is empty, and the caller
// normally ends up with the localized text.
std::string_view ZelCustomMessageProvider::customKey(std::string_view localizationKey) {
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"PLAYER_MESSAGE_STREAM_ENDED", "streamEnded"},
        {"PLAYER_MESSAGE_STREAM_STARTS_SOON", "streamSoon"},
        {"PLAYER_MESSAGE_ALTERNATIVE_AUDIO_TRACKS", "multiAudio"},
        {"PLAYER_MESSAGE_CANCEL", "cancel"},
        {"PLAYER_MESSAGE_WATCH_AGAIN", "replay"},
        {"PLAYER_MESSAGE_NEXT_ITEM", "nextVideo"},
        {"PLAYER_MESSAGE_RELATED_VIDEOS", "recommended"},
        {"PLAYER_MESSAGE_FEATURE_PROMOTION", "premiumQualityLabel"},
    };
    for (const auto& [key, custom] : table) {
        if (key == localizationKey) {
            return custom;
        }
    }
    return "";
}

std::optional<std::string> ZelCustomMessageProvider::customMessage(std::string_view key) const {
    // Having no map at all and lacking the key give the same answer, so callers need a single
    // fallback.
    if (!customMessages) {
        return std::nullopt;
    }
    auto it = customMessages->find(std::string(key));
    if (it == customMessages->end()) {
        return std::nullopt;
    }
    return it->second;
}

ZelError ZelCustomMessageProvider::injectCustomMessage(const ZelError& error) const {
    ZelError result = error;
    // The lookup name is built from the internal code, so code 12 looks for "error12". Only the
    // description of the copy changes; the error passed in stays as it was.
    if (auto text = customMessage("error" + std::to_string(error.internalCode()))) {
        result.setLocalizedDescription(*text);
    }
    return result;
}

std::string ZelCustomMessageProvider::injectCustomMessage(std::string_view localizationKey) const {
    return injectCustomMessage(localizationKey,
                               [](std::string_view key) { return localized(key); });
}

std::string ZelCustomMessageProvider::injectCustomMessage(std::string_view localizationKey,
                                                          const Localizer& localized) const {
    // The localizer receives the original localization key, not the custom name, and runs only
    // when there is no custom text.
    if (auto text = customMessage(customKey(localizationKey))) {
        return *text;
    }
    return localized(localizationKey);
}

} // namespace zel
