#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform::ui {

class FontFace;

/// A typeface at a size. Metrics come from the TrueType file through FreeType, unhinted and
/// unscaled, so measurements are the same on every machine with the same font files.
class Font {
public:
    /// The registered font, else `<name>.ttf` from the font directories (registered then);
    /// nullopt when neither exists.
    static std::optional<Font> named(const std::string& name, double size);
    /// `named`, falling back to the system font of the same size.
    static Font namedOrSystem(const std::string& name, double size);
    static Font systemFont(double size);
    static Font boldSystemFont(double size);

    const std::string& name() const;
    double pointSize() const { return size_; }
    Font withSize(double size) const { return Font(face_, size); }

    double ascender() const;
    /// Negative: below the baseline.
    double descender() const;
    double lineHeight() const;
    /// Advance width of UTF-8 text on one line.
    double width(std::string_view text) const;
    double advance(char32_t codepoint) const;
    /// The bytes of the font file (empty for the stand-in face). Renderers rasterise from them
    /// so that drawn glyphs advance exactly as measured. They live as long as the registry.
    std::string_view fileData() const;

    friend bool operator==(const Font& a, const Font& b) {
        return a.face_ == b.face_ && a.size_ == b.size_;
    }

private:
    Font(std::shared_ptr<const FontFace> face, double size) : face_(std::move(face)), size_(size) {}
    std::shared_ptr<const FontFace> face_;
    double size_;
};

/// Fonts by PostScript name.
class FontRegistry {
public:
    static FontRegistry& shared();
    /// Registers the file under its own PostScript name, which it returns (empty on failure).
    std::string registerFontFile(const std::string& path);
    std::shared_ptr<const FontFace> face(const std::string& name);
    /// Whether a font of this name has been registered (no directory is searched).
    bool hasRegistered(const std::string& name) const;
    /// Where `<name>.ttf` is looked for: the resources' fonts folder, then Debian's Roboto.
    void setFontDirectories(std::vector<std::string> directories);

private:
    FontRegistry();
    struct State;
    std::shared_ptr<State> state_;
};

/// Decodes UTF-8, replacing malformed bytes with U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

} // namespace zel::platform::ui
