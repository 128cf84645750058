/*
 * Finds the text for a key in the current language, falling back to English and then to the key
 * itself. The language comes from a process-wide override or, without one, from the locale
 * environment variables. It names the `.lproj` folder whose strings table is read on first use and
 * then kept by the instance. The override and the table cache have separate mutexes, and neither
 * is held while the other is taken.
 */
#include "zel/platform/LocalizedStrings.hpp"

#include <cstdlib>

namespace zel::platform {

namespace {

std::mutex overrideMutex;
std::optional<std::string> languageOverride;

// "de_DE.UTF-8", "pt_BR@euro" and "sr-Latn" all start with the language.
std::string languageOf(std::string_view locale) {
    // "pt_BR@euro" is cut at the underscore to "pt"; with no separator, npos keeps the whole
    // string.
    auto language = locale.substr(0, locale.find_first_of("_.@-"));
    if (language.empty() || language == "C" || language == "POSIX") {
        return "en";
    }
    std::string code;
    for (char c : language) {
        if (c >= 'A' && c <= 'Z') {
            code.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c >= 'a' && c <= 'z') {
            code.push_back(c);
        } else {
            // Not a language name; it must not become part of a path either.
            return "en";
        }
    }
    return code;
}

} // namespace

LocalizedStrings::LocalizedStrings(std::filesystem::path resourcesDirectory, std::string tableName)
    : resourcesDirectory_(std::move(resourcesDirectory)), tableName_(std::move(tableName)) {}

std::string LocalizedStrings::localized(std::string_view key) const {
    auto language = currentLanguageCode();
    auto text = lookup(language, key);
    // A text equal to its key counts as untranslated, so English is tried for it too.
    if ((!text || *text == key) && language != "en") {
        text = lookup("en", key);
    }
    return text ? *text : std::string(key);
}

std::optional<std::string> LocalizedStrings::lookup(const std::string& languageCode,
                                                    std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto table = tables_.find(languageCode);
    if (table == tables_.end()) {
        auto path = resourcesDirectory_ / (languageCode + ".lproj") / (tableName_ + ".strings");
        StringsTable loaded;
        // A missing file is cached as an empty table and not looked for again. If `load` throws,
        // nothing is cached and the next lookup tries again.
        if (std::filesystem::exists(path)) {
            loaded = StringsTable::load(path);
        }
        table = tables_.emplace(languageCode, std::move(loaded)).first;
    }
    return table->second.lookup(key);
}

std::string LocalizedStrings::currentLanguageCode() {
    {
        std::lock_guard lock(overrideMutex);
        // The override is returned as given, without the trimming and lower-casing of languageOf.
        if (languageOverride) {
            return *languageOverride;
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return languageOf(value);
        }
    }
    return "en";
}

void LocalizedStrings::overrideLanguageCode(std::optional<std::string> languageCode) {
    std::lock_guard lock(overrideMutex);
    languageOverride = std::move(languageCode);
}

} // namespace zel::platform
