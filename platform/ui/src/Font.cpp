/*
 * Loads font files through FreeType, caches them by name and measures text with them. Font pairs a
 * shared FontFace with a size; the face keeps its metrics in font units, and Font scales them on
 * request. FontRegistry finds faces in memory first and then in its directories, while systemFont
 * falls back to a face without a file. FreeType calls are serialised by freetypeMutex and the
 * registry has a lock of its own. The UTF-8 helpers at the end convert between bytes and code
 * points.
 */
#include "zel/platform/ui/Font.hpp"

#include "Utf8.hpp"
#include "zel/platform/LibraryResources.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

namespace zel::platform::ui {

namespace {

const char* const robotoDirectory = "/usr/share/fonts/truetype/roboto/unhinted";

// One lock for all faces, because they share a single FT_Library and opening or closing a face
// changes it.
std::mutex freetypeMutex;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

} // namespace

/// One font file. Advances are kept in font units; a face that failed to load measures with
/// fixed proportions so that layout still works without the font files.
class FontFace {
public:
    explicit FontFace(std::string name) : name_(std::move(name)) {}

    // Reads the whole file into bytes_ and opens the face on that buffer. FreeType does not copy
    // it, so bytes_ must stay unchanged and in place for as long as face_ lives; that is why the
    // object is created first and cannot be copied. Returns null when the file cannot be read or
    // parsed.
    static std::shared_ptr<FontFace> load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        auto face = std::make_shared<FontFace>("");
        face->bytes_.assign(std::istreambuf_iterator<char>(in), {});
        std::lock_guard lock(freetypeMutex);
        if (!library() ||
            FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(face->bytes_.data()),
                               FT_Long(face->bytes_.size()), 0, &face->face_) != 0) {
            // Keeps the destructor from passing FreeType a face that never opened.
            face->face_ = nullptr;
            return nullptr;
        }
        const char* ps = FT_Get_Postscript_Name(face->face_);
        face->name_ = ps ? ps : path;
        face->unitsPerEm_ = face->face_->units_per_EM;
        face->ascender_ = face->face_->ascender;
        face->descender_ = face->face_->descender;
        face->height_ = face->face_->height;
        return face;
    }

    ~FontFace() {
        // The advance table may never have been allocated; delete[] accepts null.
        delete[] bmp_.load();
        if (face_) {
            std::lock_guard lock(freetypeMutex);
            FT_Done_Face(face_);
        }
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& name() const { return name_; }
    std::string_view bytes() const { return bytes_; }
    // Factor from font units to the requested size. With the default 2048 units per em, size 16
    // gives 1/128, so the default height of 2400 becomes a line height of 18.75.
    double scale(double size) const { return size / unitsPerEm_; }
    double ascender(double size) const { return ascender_ * scale(size); }
    double descender(double size) const { return descender_ * scale(size); }
    double lineHeight(double size) const { return height_ * scale(size); }

    double advanceUnits(char32_t c) const {
        // Layout asks once per code point of every text it breaks, so the common plane is read
        // without the lock; FreeType is asked once per code point and face.
        if (c < bmpSize) {
            // Acquire pairs with the release store below, so a thread that sees the table also
            // sees its slots initialised. Relaxed access is enough for a slot, which holds either
            // -1 or the final advance.
            if (const auto* table = bmp_.load(std::memory_order_acquire)) {
                float units = table[c].load(std::memory_order_relaxed);
                if (units >= 0)
                    return units;
            }
        }
        std::lock_guard lock(freetypeMutex);
        if (c < bmpSize) {
            // Checked again under the lock, since another thread may have made the table or filled
            // the slot in the meantime.
            auto* table = bmp_.load(std::memory_order_relaxed);
            if (!table) {
                table = new std::atomic<float>[bmpSize];
                for (std::size_t i = 0; i < bmpSize; ++i)
                    table[i].store(-1, std::memory_order_relaxed);
                bmp_.store(table, std::memory_order_release);
            }
            float units = table[c].load(std::memory_order_relaxed);
            if (units < 0) {
                // Advances in font units are whole numbers, which a float holds exactly.
                units = float(lookUpAdvance(c));
                table[c].store(units, std::memory_order_relaxed);
            }
            return units;
        }
        // Code points above the table, such as U+1F600, are rare enough for a map, which is
        // touched only with the lock held.
        auto found = advances_.find(c);
        if (found != advances_.end())
            return found->second;
        double units = lookUpAdvance(c);
        advances_.emplace(c, units);
        return units;
    }

private:
    static constexpr std::size_t bmpSize = 0x10000;

    // Called with the FreeType lock held.
    double lookUpAdvance(char32_t c) const {
        // Half an em is the answer when there is no face or FreeType reports an error. A character
        // the font lacks maps to glyph 0 and gets that glyph's advance.
        double units = unitsPerEm_ * 0.5;
        if (face_) {
            FT_Fixed advance = 0;
            FT_UInt glyph = FT_Get_Char_Index(face_, c);
            // FT_LOAD_NO_SCALE asks for plain font units, so no size has to be set on the face.
            if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) == 0)
                units = double(advance);
        }
        return units;
    }

    std::string name_;
    std::string bytes_;
    FT_Face face_ = nullptr;
    double unitsPerEm_ = 2048;
    double ascender_ = 1900;
    double descender_ = -500;
    double height_ = 2400;
    mutable std::atomic<std::atomic<float>*> bmp_{nullptr};
    mutable std::unordered_map<char32_t, double> advances_;
};

// The mutex guards both the loaded faces and the search list, whose order decides which directory
// wins.
struct FontRegistry::State {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const FontFace>> faces;
    std::vector<std::string> directories;
};

FontRegistry::FontRegistry() : state_(std::make_shared<State>()) {
    // One at a time, and joined as paths: GCC 12 at -O2 takes a moved `string + "..."` in a
    // braced list for a copy past the list's end (-Warray-bounds).
    auto& directories = state_->directories;
    // The library's own fonts come first and so take precedence over the system's Roboto.
    directories.push_back((libraryResourcesDirectory() / "fonts").string());
    directories.emplace_back(robotoDirectory);
    directories.push_back((std::filesystem::path(robotoDirectory) / "RobotoTTF").string());
}

FontRegistry& FontRegistry::shared() {
    static FontRegistry registry;
    return registry;
}

// Files the face under its PostScript name, or its path if it has none, and returns that key; the
// result is empty on failure. A face already stored under the name is kept.
std::string FontRegistry::registerFontFile(const std::string& path) {
    auto face = FontFace::load(path);
    if (!face)
        return {};
    std::lock_guard lock(state_->mutex);
    state_->faces.emplace(face->name(), face);
    return face->name();
}

std::shared_ptr<const FontFace> FontRegistry::face(const std::string& name) {
    std::vector<std::string> directories;
    {
        std::lock_guard lock(state_->mutex);
        auto found = state_->faces.find(name);
        if (found != state_->faces.end())
            return found->second;
        // Copying the list lets the files be read without holding the registry lock. Two threads
        // may then load the same font; the map keeps the first, and each caller still gets a
        // usable face.
        directories = state_->directories;
    }
    for (const auto& dir : directories) {
        auto face = FontFace::load(dir + "/" + name + ".ttf");
        if (face) {
            std::lock_guard lock(state_->mutex);
            // Stored under the requested name, which need not match the PostScript name. Failed
            // lookups are not remembered, so the next request searches the directories again.
            state_->faces.emplace(name, face);
            return face;
        }
    }
    return nullptr;
}

bool FontRegistry::hasRegistered(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    return state_->faces.count(name) > 0;
}

// Affects later lookups only; faces already loaded stay available.
void FontRegistry::setFontDirectories(std::vector<std::string> directories) {
    std::lock_guard lock(state_->mutex);
    state_->directories = std::move(directories);
}

std::optional<Font> Font::named(const std::string& name, double size) {
    auto face = FontRegistry::shared().face(name);
    if (!face)
        return std::nullopt;
    return Font(face, size);
}

Font Font::namedOrSystem(const std::string& name, double size) {
    if (auto font = named(name, size))
        return *font;
    return systemFont(size);
}

// Never fails: without the Roboto file it uses a face that has only the default proportions and no
// file data.
Font Font::systemFont(double size) {
    // Roboto stands in for the system font; the stand-in metrics apply when it is missing.
    static std::shared_ptr<const FontFace> fallback = std::make_shared<FontFace>("System");
    auto face = FontRegistry::shared().face("Roboto-Regular");
    return Font(face ? face : fallback, size);
}

Font Font::boldSystemFont(double size) {
    auto face = FontRegistry::shared().face("Roboto-Bold");
    // If the bold file is missing, the regular system font is used.
    return face ? Font(face, size) : systemFont(size);
}

const std::string& Font::name() const {
    return face_->name();
}
double Font::ascender() const {
    return face_->ascender(size_);
}
double Font::descender() const {
    return face_->descender(size_);
}
double Font::lineHeight() const {
    return face_->lineHeight(size_);
}
std::string_view Font::fileData() const {
    return face_->bytes();
}
double Font::advance(char32_t c) const {
    return face_->advanceUnits(c) * face_->scale(size_);
}

// Adds up advances in font units and scales once at the end. Kerning is not applied, and a line
// break is measured like any other character.
double Font::width(std::string_view text) const {
    double units = 0;
    for (char32_t c : decodeUtf8(text))
        units += face_->advanceUnits(c);
    return units * face_->scale(size_);
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound. decodeUtf8At
    // moves i forward itself, which is why the loop has no step.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        out.push_back(decodeUtf8At(s, i));
    return out;
}

// Writes one to four bytes per code point, six bits in each continuation byte. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace zel::platform::ui
