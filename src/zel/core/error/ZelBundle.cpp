/*
 * Locates the folder with the library's resources and looks up localized texts in it. localized
 * asks composeString for the current language and then for English; composeString finds the
 * strings file through the shared bundle and reads it through the cache in tableAt. The chosen
 * bundle and the parsed tables are kept until setResourcePath drops both. Each has its own mutex,
 * and no function here holds the two at once.
 */
#include "zel/ZelBundle.hpp"

#include "zel/platform/LibraryResources.hpp"
#include "zel/platform/LocalizedStrings.hpp"
#include "zel/platform/StringsTable.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace zel {

namespace {

// Guards requestedPath and resolved.
std::mutex bundleMutex;
std::optional<std::filesystem::path> requestedPath;
std::shared_ptr<ZelBundle> resolved;

// On Linux this link names the running executable. If it cannot be read, the current working
// directory stands in.
std::filesystem::path applicationFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// Reads requestedPath, so the caller must hold bundleMutex. The first existing directory wins: the
// requested one, or the library's own if none was requested, then the bundle folder beside the
// executable. The executable's folder is the last resort and is returned unchecked. A requested
// path that is not a directory raises no error and goes straight to the folders beside the
// executable.
std::filesystem::path resolvePath() {
    std::error_code ec;
    std::filesystem::path framework =
        requestedPath ? *requestedPath : platform::libraryResourcesDirectory();
    if (!framework.empty() && std::filesystem::is_directory(framework, ec))
        return framework;
    auto app = applicationFolder();
    // Appended in place: GCC 12 at -O2 takes the move out of `string + "..."` for a copy past
    // the string's end (-Warray-bounds).
    std::string bundle(ZelBundle::identifier);
    bundle += ".bundle";
    auto embedded = app / bundle;
    if (std::filesystem::is_directory(embedded, ec))
        return embedded;
    return app;
}

// Parsed tables, kept per file; a file that cannot be read is remembered as absent.
std::mutex tablesMutex;
std::map<std::filesystem::path, std::shared_ptr<const platform::StringsTable>> tables;

// The lock is held while the file loads, so two threads asking for the same file parse it once. A
// failed load is stored as null, so a file that appears later is not noticed until setResourcePath
// clears the tables.
std::shared_ptr<const platform::StringsTable> tableAt(const std::filesystem::path& path) {
    std::lock_guard lock(tablesMutex);
    auto found = tables.find(path);
    if (found != tables.end())
        return found->second;
    std::shared_ptr<const platform::StringsTable> table;
    try {
        table = std::make_shared<platform::StringsTable>(platform::StringsTable::load(path));
    } catch (const std::exception&) {
        table = nullptr;
    }
    tables.emplace(path, table);
    return table;
}

} // namespace

std::shared_ptr<const ZelBundle> ZelBundle::shared() {
    std::lock_guard lock(bundleMutex);
    if (!resolved)
        resolved = std::make_shared<ZelBundle>(resolvePath());
    // Callers share ownership, so a bundle they hold outlives a later setResourcePath.
    return resolved;
}

void ZelBundle::setResourcePath(std::filesystem::path path) {
    {
        std::lock_guard lock(bundleMutex);
        requestedPath = std::move(path);
        // Nothing is resolved here; the next call of shared() does it with the new path.
        resolved = nullptr;
    }
    std::lock_guard lock(tablesMutex);
    tables.clear();
}

std::optional<std::filesystem::path>
ZelBundle::pathForResource(std::string_view name, std::string_view extension,
                           std::optional<std::string_view> localization) const {
    std::filesystem::path folder = path_;
    if (localization)
        folder /= std::string(*localization) + ".lproj";
    std::string file(name);
    if (!extension.empty()) {
        // The extension may come with or without its dot: "strings" and ".strings" both lead to
        // Localizable.strings. With the localization "de" the file is sought in the folder
        // de.lproj.
        if (extension.front() != '.')
            file += '.';
        file += extension;
    }
    auto path = folder / file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

std::string composeString(std::string_view key, std::string_view languageCode) {
    auto path = ZelBundle::shared()->pathForResource("Localizable", "strings", languageCode);
    if (!path)
        return std::string(key);
    auto table = tableAt(*path);
    if (!table)
        return std::string(key);
    return table->lookup(key).value_or(std::string(key));
}

std::string localized(std::string_view key) {
    auto language = platform::LocalizedStrings::currentLanguageCode();
    auto text = composeString(key, language);
    // composeString returns the key itself when it finds no text, so equality means missing. A key
    // that English lacks too comes back unchanged.
    if (text != key)
        return text;
    return composeString(key, "en");
}

} // namespace zel
