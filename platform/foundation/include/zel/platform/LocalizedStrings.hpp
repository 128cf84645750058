#pragma once

#include "zel/platform/StringsTable.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zel::platform {

/// The strings of one table in every language, read from
/// `<resources>/<language>.lproj/<table>.strings` the first time a language is asked for.
/// Safe to use from any thread.
class LocalizedStrings {
public:
    explicit LocalizedStrings(std::filesystem::path resourcesDirectory,
                              std::string tableName = "Localizable");

    /// The text in the device language, else in English, else the key itself. A language
    /// without a table file has no strings; a malformed table throws StringsTableError.
    std::string localized(std::string_view key) const;

    /// The device language from LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8" is "de"); "en"
    /// when none is set or it is "C" or "POSIX". An override set for tests wins.
    static std::string currentLanguageCode();
    static void overrideLanguageCode(std::optional<std::string> languageCode);

private:
    std::optional<std::string> lookup(const std::string& languageCode, std::string_view key) const;

    std::filesystem::path resourcesDirectory_;
    std::string tableName_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, StringsTable> tables_;
};

} // namespace zel::platform
