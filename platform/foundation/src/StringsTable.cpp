/*
 * Reads tables of `key = value;` entries into a map and looks keys up in it. `load` reads the
 * whole file and hands it to `parse`, which converts UTF-16 to UTF-8 or drops a UTF-8 byte-order
 * mark and then runs Parser over the text. Parser counts lines as it goes, so that a
 * StringsTableError can name the source and the line. The first error ends the parse with an
 * exception, and no partial table is returned.
 */
#include "zel/platform/StringsTable.hpp"

#include <fstream>
#include <iterator>

namespace zel::platform {

namespace {

// Splits the code point into groups of six bits behind a lead byte that tells the length. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Tables saved by older tools are UTF-16 with a byte-order mark.
std::optional<std::string> utf16ToUtf8(std::string_view bytes) {
    // Needs at least two bytes, which `parse` has checked. A mark of FE FF means that the high
    // byte comes first.
    bool bigEndian = static_cast<unsigned char>(bytes[0]) == 0xFE;
    auto unitAt = [&](std::size_t i) -> char32_t {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    // Starts at 2 to leave the byte-order mark out of the text.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        // A pair carries ten bits in each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step of 2 skips the low half.
        if (isHighSurrogate(unit) && i + 3 < bytes.size() && isLowSurrogate(unitAt(i + 2))) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            i += 2;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // Half a pair stands for no character, so the whole text is refused.
            return std::nullopt;
        }
        appendUtf8(out, unit);
    }
    return out;
}

bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

// Holds only a view of the text and a reference to the source name, so both have to outlive it;
// `parse` uses it within a single statement. Each reading method starts at position_ and leaves it
// just past what it consumed.
class Parser {
public:
    Parser(std::string_view text, const std::string& sourceName)
        : text_(text), sourceName_(sourceName) {}

    std::map<std::string, std::string, std::less<>> entries() {
        std::map<std::string, std::string, std::less<>> entries;
        for (skipSpaceAndComments(); !atEnd(); skipSpaceAndComments()) {
            std::string key = token("expected a key");
            skipSpaceAndComments();
            std::string value;
            // The short form `key;` uses the key as its own value. LocalizedStrings treats such a
            // text as untranslated and tries English.
            if (peek() == ';') {
                value = key;
                ++position_;
            } else {
                expectAfterToken('=');
                skipSpaceAndComments();
                value = token("expected a value");
                skipSpaceAndComments();
                expectAfterToken(';');
            }
            // When a key occurs twice, the later entry wins.
            entries.insert_or_assign(std::move(key), std::move(value));
        }
        return entries;
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    // Returning '\0' at the end lets callers compare characters without a separate end test, as no
    // separator or unquoted character equals it.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    [[noreturn]] void fail(int line, const std::string& reason) const {
        throw StringsTableError(sourceName_, line, reason);
    }

    // Text that may contain a newline has to be consumed through here to keep line_ right;
    // position_ is moved directly only over characters that are known or checked.
    char advance() {
        char c = text_[position_++];
        if (c == '\n') {
            ++line_;
        }
        return c;
    }

    // A missing separator is reported on the line of the token it should follow, not on the
    // line where the next entry happens to start.
    void expectAfterToken(char separator) {
        if (peek() != separator) {
            fail(tokenEndLine_, std::string("expected '") + separator + "'");
        }
        ++position_;
    }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                advance();
            } else if (text_.substr(position_).starts_with("//")) {
                while (!atEnd() && peek() != '\n') {
                    advance();
                }
            } else if (text_.substr(position_).starts_with("/*")) {
                int startLine = line_;
                position_ += 2;
                while (!text_.substr(position_).starts_with("*/")) {
                    if (atEnd()) {
                        fail(startLine, "unterminated comment");
                    }
                    advance();
                }
                position_ += 2;
            } else {
                return;
            }
        }
    }

    std::string token(const char* expectation) {
        std::string result;
        if (peek() == '"') {
            result = quoted();
        } else if (isUnquotedCharacter(peek())) {
            while (isUnquotedCharacter(peek())) {
                result.push_back(advance());
            }
        } else {
            fail(line_,
                 atEnd() ? std::string(expectation) + " at end of file" : std::string(expectation));
        }
        // Taken after the token, as a quoted string may span several lines.
        tokenEndLine_ = line_;
        return result;
    }

    std::string quoted() {
        // An unterminated string runs to the end of the text, so the error names the line where it
        // began.
        int startLine = line_;
        ++position_;
        std::string result;
        while (true) {
            if (atEnd()) {
                fail(startLine, "unterminated string");
            }
            char c = advance();
            if (c == '"') {
                return result;
            }
            if (c != '\\') {
                result.push_back(c);
                continue;
            }
            if (atEnd()) {
                fail(startLine, "unterminated string");
            }
            escape(result);
        }
    }

    void escape(std::string& out) {
        char c = advance();
        switch (c) {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'v':
            out.push_back('\v');
            break;
        case 'U':
        case 'u':
            appendUtf8(out, unicodeEscape());
            break;
        default:
            // Like the classic reader: any other escaped character stands for itself.
            out.push_back(c);
            break;
        }
    }

    char32_t hexUnit() {
        // Exactly four digits are needed; this test keeps the loop below within the text.
        if (position_ + 4 > text_.size()) {
            fail(line_, "invalid unicode escape");
        }
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[position_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                unit |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                unit |= c - 'A' + 10;
            } else {
                fail(line_, "invalid unicode escape");
            }
        }
        return unit;
    }

    // Characters outside the basic plane are written as two escapes, a UTF-16 surrogate pair.
    char32_t unicodeEscape() {
        char32_t unit = hexUnit();
        if (isLowSurrogate(unit)) {
            fail(line_, "unpaired surrogate in unicode escape");
        }
        if (!isHighSurrogate(unit)) {
            return unit;
        }
        auto next = text_.substr(position_);
        if (!(next.starts_with("\\U") || next.starts_with("\\u"))) {
            fail(line_, "unpaired surrogate in unicode escape");
        }
        position_ += 2;
        char32_t low = hexUnit();
        if (!isLowSurrogate(low)) {
            fail(line_, "unpaired surrogate in unicode escape");
        }
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }

    std::string_view text_;
    const std::string& sourceName_;
    std::size_t position_ = 0;
    int line_ = 1;
    int tokenEndLine_ = 1;
};

} // namespace

// Gives "name:12: reason", or "name: reason" when the line is 0, for errors that belong to no
// line. The base class is initialised first, so the message is built before sourceName is moved
// from.
StringsTableError::StringsTableError(std::string sourceName, int line, const std::string& reason)
    : std::runtime_error(sourceName + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " +
                         reason),
      sourceName_(std::move(sourceName)), line_(line) {}

StringsTable StringsTable::parse(std::string_view text, std::string sourceName) {
    std::optional<std::string> converted;
    if (text.size() >= 2 && (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))) {
        converted = utf16ToUtf8(text);
        if (!converted) {
            throw StringsTableError(sourceName, 0, "invalid UTF-16");
        }
        // `text` now views `converted`, which is declared outside this block so that it lasts
        // until parsing is done.
        text = *converted;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    StringsTable table;
    table.entries_ = Parser(text, sourceName).entries();
    return table;
}

StringsTable StringsTable::load(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Binary mode leaves the bytes as they are, which UTF-16 needs. Reading from a file that did
    // not open yields an empty string, so the check can follow.
    std::string contents(std::istreambuf_iterator<char>(file), {});
    if (!file.is_open() || file.bad()) {
        throw StringsTableError(path.string(), 0, "cannot read the file");
    }
    return parse(contents, path.string());
}

std::optional<std::string> StringsTable::lookup(std::string_view key) const {
    auto entry = entries_.find(key);
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    return entry->second;
}

} // namespace zel::platform
