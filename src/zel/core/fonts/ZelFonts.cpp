/*
 * Finds a font by name and registers its file on first use, so later requests are served from the
 * platform's font registry. A request checks the registry, tries a registration from the shared
 * bundle if the name is unknown, then checks again and settles for the system font.
 */
#include "zel/ZelFonts.hpp"
#include "zel/ZelLogger.hpp"

#include <fstream>
#include <sstream>

namespace zel {

namespace {

/// The bundle's own "<name><ext>", else the file the bundle's fonts list names for it.
std::optional<std::filesystem::path> fontFile(const ZelBundle& bundle, const std::string& name,
                                              const std::string& extension) {
    if (auto own = bundle.pathForResource(name, extension))
        return own;
    auto list = bundle.pathForResource("fonts", "list");
    if (!list)
        return std::nullopt;
    std::ifstream in(*list);
    std::string line;
    // Each entry is a name and a path split by whitespace, so a path ends at its first space; the
    // first entry with the wanted name wins.
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream fields(line);
        std::string listed, path;
        if (fields >> listed >> path && listed == name)
            return std::filesystem::path(path);
    }
    return std::nullopt;
}

std::optional<platform::ui::Font> registeredFont(const std::string& name, double size) {
    if (!platform::ui::FontRegistry::shared().hasRegistered(name))
        return std::nullopt;
    return platform::ui::Font::named(name, size);
}

} // namespace

void registerFont(const ZelBundle& bundle, const std::string& fontName,
                  const std::string& fontExtension) {
    auto path = fontFile(bundle, fontName, fontExtension);
    // A font without a file is skipped silently; getRoboto notices only because its second lookup
    // still finds nothing.
    if (!path)
        return;
    auto& registry = platform::ui::FontRegistry::shared();
    if (registry.hasRegistered(fontName)) {
        ZelLogger::sharedInstance().log(ZelLogType::debug, ZelOSLog::ZelDefaultLog(),
                                        "Error registering font: maybe it was already registered.");
        return;
    }
    registry.registerFontFile(path->string());
}

platform::ui::Font getRoboto(const std::string& fontName, double size) {
    if (auto font = registeredFont(fontName, size))
        return *font;
    registerFont(*ZelBundle::shared(), fontName, ".ttf");
    if (auto font = registeredFont(fontName, size))
        return *font;
    return platform::ui::Font::systemFont(size);
}

} // namespace zel
