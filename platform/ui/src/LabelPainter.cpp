/*
 * Paints a label with cairo from the glyphs its LabelText has shaped. paintLabel asks for the
 * lines for the current clip, centres them as a block and hands glyph after glyph to a GlyphRun,
 * which passes them to cairo in batches of one font and colour. Faces come from a process-wide
 * cache whose mutex also covers glyph lookups.
 */
#include "LabelPainter.hpp"

#include "CairoDrawing.hpp"
#include "LabelText.hpp"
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
    // The key is the address of the font bytes, not their content, so fonts that share the bytes
    // share a face.
    auto found = cache.faces.find(data.data());
    if (found != cache.faces.end())
        return found->second;
    CairoFace face;
    if (!cache.library && FT_Init_FreeType(&cache.library) != 0)
        cache.library = nullptr;
    // FreeType reads from these bytes without copying them, so they must stay in place as long as
    // the face is in use.
    if (cache.library &&
        FT_New_Memory_Face(cache.library, reinterpret_cast<const FT_Byte*>(data.data()),
                           FT_Long(data.size()), 0, &face.ft) == 0) {
        face.cairo = cairo_ft_font_face_create_for_ft_face(face.ft, FT_LOAD_NO_HINTING);
        // Ties the FreeType face to the cairo face: it is released only when cairo drops its last
        // reference.
        cairo_font_face_set_user_data(face.cairo, &ftFaceKey, face.ft,
                                      [](void* ft) { FT_Done_Face(static_cast<FT_Face>(ft)); });
    } else {
        face.ft = nullptr;
    }
    // A failure is stored as well, so a font that cannot be opened is tried only once.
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
            // One cairo_show_glyphs call has a single font and source colour, so the glyphs
            // collected so far are drawn before either changes.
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
    if (!label.text())
        return;
    // Only what lands on the surface is shaped: a text of megabytes draws a screenful.
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    auto& text = LabelText::of(label);
    const auto& lines = text.shown(Rect{x1, y1, x2 - x1, y2 - y1});
    if (lines.empty())
        return;
    double scale = label.displayedFontScale();
    std::vector<Font> fonts;
    // Keeps the order of the layout's fonts, because glyph.font is an index into this list.
    for (const auto& f : text.layout().fonts())
        fonts.push_back(f.withSize(f.pointSize() * scale));
    double spacing = text.lineSpacing();

    Rect b = label.bounds();
    // Three lines have two gaps. The list is not empty here, so the unsigned subtraction cannot
    // wrap.
    double total = spacing * double(lines.size() - 1);
    for (const auto& line : lines)
        total += line.height;
    // Text taller than the bounds sticks out evenly: 50 in 40 starts 5 above the top.
    double top = b.minY() + (b.height() - total) / 2;

    cairo_save(cr);
    GlyphRun run(cr);
    for (const auto& line : lines) {
        double x = b.minX() +
                   TextLayout::alignedOffset(label.textAlignment(), b.width(), line.width) +
                   line.firstX;
        double baseline = top + line.ascender;
        for (const auto& glyph : line.glyphs) {
            run.add({fonts[glyph.font], label.colorAt(glyph.source)}, glyph.character, x, baseline);
            x += glyph.advance;
        }
        top += line.height + spacing;
    }
    // No style change follows the last batch, so it has to be drawn explicitly.
    run.flush();
    cairo_restore(cr);
}

} // namespace zel::platform::ui
