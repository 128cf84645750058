#include "LabelPainter.hpp"

#include "CairoDrawing.hpp"
#include "zel/platform/ui/Label.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>

namespace zel::platform::ui {

namespace {

struct CairoFace {
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
};

// Faces are never released: the fonts of an interface are few, and releasing them at exit
// would race the font registry's own teardown.
struct FaceCache {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<const char*, CairoFace> faces;
};

FaceCache& faceCache() {
    static auto* cache = new FaceCache;
    return *cache;
}

const cairo_user_data_key_t ftFaceKey{};

CairoFace faceFor(const Font& font) {
    std::string_view data = font.fileData();
    if (data.empty())
        return {};
    auto& cache = faceCache();
    std::lock_guard lock(cache.mutex);
    auto found = cache.faces.find(data.data());
    if (found != cache.faces.end())
        return found->second;
    CairoFace face;
    if (!cache.library && FT_Init_FreeType(&cache.library) != 0)
        cache.library = nullptr;
    if (cache.library &&
        FT_New_Memory_Face(cache.library, reinterpret_cast<const FT_Byte*>(data.data()),
                           FT_Long(data.size()), 0, &face.ft) == 0) {
        face.cairo = cairo_ft_font_face_create_for_ft_face(face.ft, FT_LOAD_NO_HINTING);
        cairo_font_face_set_user_data(face.cairo, &ftFaceKey, face.ft,
                                      [](void* ft) { FT_Done_Face(static_cast<FT_Face>(ft)); });
    } else {
        face.ft = nullptr;
    }
    cache.faces.emplace(data.data(), face);
    return face;
}

unsigned long glyphIndex(const CairoFace& face, char32_t c) {
    std::lock_guard lock(faceCache().mutex);
    return FT_Get_Char_Index(face.ft, c);
}

struct Style {
    Font font;
    Color color;
};

// Collects glyphs of one font and colour and draws them together.
class GlyphRun {
public:
    explicit GlyphRun(cairo_t* cr) : cr_(cr) {}
    void add(const Style& style, char32_t c, double x, double y) {
        if (!style_ || !(style_->font == style.font) || !(style_->color == style.color)) {
            flush();
            style_ = style;
            face_ = faceFor(style.font);
        }
        if (face_.cairo)
            glyphs_.push_back({glyphIndex(face_, c), x, y});
    }
    void flush() {
        if (face_.cairo && !glyphs_.empty()) {
            cairo_set_font_face(cr_, face_.cairo);
            cairo_set_font_size(cr_, style_->font.pointSize());
            setSourceColor(cr_, style_->color);
            cairo_show_glyphs(cr_, glyphs_.data(), int(glyphs_.size()));
        }
        glyphs_.clear();
    }

private:
    cairo_t* cr_;
    std::optional<Style> style_;
    CairoFace face_;
    std::vector<cairo_glyph_t> glyphs_;
};

} // namespace

void paintLabel(cairo_t* cr, const Label& label) {
    auto lines = label.displayedLines();
    if (lines.empty() || !label.text())
        return;
    double scale = label.displayedFontScale();
    auto scaled = [scale](const Font& f) { return f.withSize(f.pointSize() * scale); };
    std::u32string text = decodeUtf8(*label.text());
    std::vector<Font> fonts(text.size(), label.font());
    auto attributed = label.attributedText();
    double spacing = 0;
    if (attributed) {
        for (const auto& run : attributed->runs)
            if (run.font)
                for (std::size_t i = run.location; i < run.location + run.length && i < text.size();
                     ++i)
                    fonts[i] = *run.font;
        if (attributed->paragraph)
            spacing = attributed->paragraph->lineSpacing;
    }

    Rect b = label.bounds();
    double total = spacing * double(lines.size() - 1);
    for (const auto& line : lines)
        total += line.height;
    double top = b.minY() + (b.height() - total) / 2;

    cairo_save(cr);
    GlyphRun run(cr);
    std::size_t cursor = 0;
    for (const auto& line : lines) {
        std::u32string shown = decodeUtf8(line.text);
        // Lines are consecutive pieces of the text, apart from the space or newline they broke
        // at and an ellipsis that stands for what was cut.
        if (!shown.empty() && cursor < text.size() && text[cursor] != shown.front() &&
            (text[cursor] == U' ' || text[cursor] == U'\n'))
            ++cursor;
        std::vector<std::size_t> sources;
        double ascender = 0;
        for (char32_t c : shown) {
            bool fromText = cursor < text.size() && text[cursor] == c;
            std::size_t source = fromText ? cursor++ : (cursor > 0 ? cursor - 1 : 0);
            sources.push_back(fromText ? source : std::string::npos);
            const Font& f = fromText ? fonts[source] : label.font();
            ascender = std::max(ascender, scaled(f).ascender());
        }
        if (shown.empty())
            ascender = scaled(label.font()).ascender();
        double x = b.minX() + label.lineOffset(line);
        double baseline = top + ascender;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            bool added = sources[i] == std::string::npos;
            std::size_t source = added ? (cursor > 0 ? cursor - 1 : 0) : sources[i];
            // The ellipsis is measured in the label's font, and takes the colour before it.
            Font f = scaled(added || text.empty() ? label.font() : fonts[source]);
            Color color = text.empty() ? label.textColor() : label.colorAt(source);
            run.add({f, color}, shown[i], x, baseline);
            x += f.advance(shown[i]);
        }
        top += line.height + spacing;
    }
    run.flush();
    cairo_restore(cr);
}

} // namespace zel::platform::ui
