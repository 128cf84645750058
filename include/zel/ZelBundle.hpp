#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// The component's resources: the "Localizable" strings tables per language, the fonts and
/// the interface images. Resolved once, on first use:
/// 1. the folder a host set with `setResourcePath` before first use, else the library's
///    installed resources ("<prefix>/share/zelplayer/resources" beside the library), else
///    the source tree it was built from, when it exists;
/// 2. "<application folder>/io.zelplayer.ZelPlayer.bundle", when it exists;
/// 3. the application's own folder.
class ZelBundle {
public:
    static constexpr const char* identifier = "io.zelplayer.ZelPlayer";

    static std::shared_ptr<const ZelBundle> shared();
    /// Takes effect when called before first use (tests may call it at any time).
    static void setResourcePath(std::filesystem::path path);

    const std::filesystem::path& resourcePath() const { return path_; }
    /// "<resources>/<localization>.lproj/<name>.<ext>" or "<resources>/<name>.<ext>", when the
    /// file exists.
    std::optional<std::filesystem::path>
    pathForResource(std::string_view name, std::string_view extension,
                    std::optional<std::string_view> localization = std::nullopt) const;

    explicit ZelBundle(std::filesystem::path path) : path_(std::move(path)) {}

private:
    std::filesystem::path path_;
};

/// The text of `key` in the "Localizable" table of `languageCode`, or the key itself when the
/// table, or the key in it, is missing or the table cannot be read.
std::string composeString(std::string_view key, std::string_view languageCode);

/// The text of `key` in the device language, falling back to "en" when that yields the key.
std::string localized(std::string_view key);

} // namespace zel
