/*
 * Parses and prints points in time by patterns such as "yyyy-MM-dd'T'HH:mm:ss". Both directions
 * first cut the pattern into parts with splitPattern. Parsing then walks the text with a Reader,
 * collects values in Fields and lets timePointOf check the ranges and build the result; formatting
 * shifts the time by the zone offset and prints part by part. An unsupported pattern yields none
 * when parsing but throws when formatting. The ISO 8601 functions at the end only choose a pattern
 * and delegate.
 */
#include "zel/platform/DateFormat.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <date/date.h>
#include <stdexcept>
#include <vector>

namespace zel::platform {

namespace {

// One run of a pattern: a field letter repeated `count` times, or literal text.
struct PatternPart {
    // Zero marks literal text, and then only `literal` is meaningful; otherwise `letter` and
    // `count` are.
    char letter = 0;
    int count = 0;
    std::string literal;
};

bool isPatternLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reading and writing differ in one case: "MMMM", the month name, can be written but not read.
// Letters not listed are refused, so plain words in a pattern must be quoted.
bool isSupported(char letter, int count, bool writing) {
    switch (letter) {
    case 'y':
        return true;
    case 'M':
        return count <= 2 || (writing && count == 4);
    case 'd':
    case 'H':
    case 'm':
    case 's':
        return count <= 2;
    case 'S':
        return count <= 9;
    case 'Z':
        return count <= 3 || count == 5;
    case 'X':
        return count <= 5;
    default:
        return false;
    }
}

// None for a letter we do not handle or an unterminated quote.
std::optional<std::vector<PatternPart>> splitPattern(std::string_view pattern,
                                                     bool writing = false) {
    std::vector<PatternPart> parts;
    // Extends the literal before it, so neighbouring quoted and unquoted characters end up in one
    // part.
    auto appendLiteral = [&](char c) {
        if (parts.empty() || parts.back().letter != 0) {
            parts.emplace_back();
        }
        parts.back().literal.push_back(c);
    };
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (isPatternLetter(c)) {
            int count = 0;
            while (i < pattern.size() && pattern[i] == c) {
                ++count;
                ++i;
            }
            if (!isSupported(c, count, writing)) {
                return std::nullopt;
            }
            parts.push_back({c, count, {}});
        } else if (c == '\'') {
            ++i;
            // Two quotes in a row outside quoted text stand for one quote character.
            if (i < pattern.size() && pattern[i] == '\'') {
                appendLiteral('\'');
                ++i;
                continue;
            }
            while (true) {
                if (i >= pattern.size()) {
                    return std::nullopt;
                }
                if (pattern[i] == '\'') {
                    // Inside quoted text a doubled quote is a quote character, not the end:
                    // 'o''clock' gives o'clock.
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        appendLiteral('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                appendLiteral(pattern[i++]);
            }
        } else {
            appendLiteral(c);
            ++i;
        }
    }
    return parts;
}

// The defaults stand for fields the pattern does not name, so "HH:mm" alone yields a time on the
// first day of 1970, in UTC.
struct Fields {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t nanoseconds = 0;
    int offsetSeconds = 0;
};

// A cursor over the text being parsed. It borrows the text, which must outlive it, and `position_`
// never passes the end, so taking the rest with substr cannot throw.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    // Consumes `expected` or leaves the position alone, which lets zoneOffset try one alternative
    // after another.
    bool literal(std::string_view expected) {
        if (!text_.substr(position_).starts_with(expected)) {
            return false;
        }
        position_ += expected.size();
        return true;
    }

    // Between `minDigits` and `maxDigits` decimal digits.
    std::optional<std::int64_t> number(int minDigits, int maxDigits) {
        std::int64_t value = 0;
        int digits = 0;
        while (digits < maxDigits && position_ < text_.size() && text_[position_] >= '0' &&
               text_[position_] <= '9') {
            value = value * 10 + (text_[position_++] - '0');
            ++digits;
        }
        // The digits read so far stay consumed on failure, so the caller has to give up the whole
        // parse, as parseDate does.
        if (digits < minDigits) {
            return std::nullopt;
        }
        return value;
    }

    // Seconds east of UTC, from "Z", "+01", "+0100" or "+01:00". The pattern's letter count plays
    // no part, so each form is accepted for every supported count of Z or X.
    std::optional<int> zoneOffset() {
        if (literal("Z")) {
            return 0;
        }
        int sign = 0;
        if (literal("+")) {
            sign = 1;
        } else if (literal("-")) {
            sign = -1;
        } else {
            return std::nullopt;
        }
        auto hours = number(2, 2);
        if (!hours || *hours > 23) {
            return std::nullopt;
        }
        std::int64_t minutes = 0;
        bool colon = literal(":");
        // Minutes are optional, but a colon or a further digit commits to exactly two of them:
        // "+01:" and "+013" both fail.
        if (colon ||
            (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9')) {
            auto parsed = number(2, 2);
            if (!parsed || *parsed > 59) {
                return std::nullopt;
            }
            minutes = *parsed;
        }
        // The sign covers the minutes too: "-03:30" is -(3 * 3600 + 30 * 60) = -12600.
        return sign * static_cast<int>(*hours * 3600 + minutes * 60);
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Reads one field from the text into `fields`. A field named twice in the pattern keeps the later
// value. Ranges are not checked here but in timePointOf, once the day, month and year are all
// known.
bool readField(Reader& reader, const PatternPart& part, Fields& fields) {
    auto count = part.count;
    auto twoDigitField = [&](int& field) {
        // A single letter takes one or two digits, greedily: "dM" reads "112" as day 11, month 2.
        // A doubled letter needs exactly two.
        auto value = reader.number(count == 1 ? 1 : 2, 2);
        if (value) {
            field = static_cast<int>(*value);
        }
        return value.has_value();
    };
    switch (part.letter) {
    // Stopping at four digits for "yyyy" lets "yyyyMMdd" divide an unbroken run of eight digits
    // correctly.
    case 'y': {
        // "yy" is the year in this century; other counts are at least that many digits.
        auto value = count == 2 ? reader.number(2, 2) : reader.number(count, std::max(count, 4));
        if (!value) {
            return false;
        }
        fields.year = count == 2 ? 2000 + *value : *value;
        return true;
    }
    case 'M':
        return twoDigitField(fields.month);
    case 'd':
        return twoDigitField(fields.day);
    case 'H':
        return twoDigitField(fields.hour);
    case 'm':
        return twoDigitField(fields.minute);
    case 's':
        return twoDigitField(fields.second);
    case 'S': {
        auto value = reader.number(count, count);
        if (!value) {
            return false;
        }
        // The digits are a decimal fraction, so they are scaled up to nine places: "25" read by
        // "SS" becomes 250000000 nanoseconds.
        std::int64_t nanoseconds = *value;
        for (int digits = count; digits < 9; ++digits) {
            nanoseconds *= 10;
        }
        fields.nanoseconds = nanoseconds;
        return true;
    }
    case 'Z':
    case 'X': {
        auto offset = reader.zoneOffset();
        if (offset) {
            fields.offsetSeconds = *offset;
        }
        return offset.has_value();
    }
    default:
        return false;
    }
}

// None if a field is out of range, the day does not exist in its month, or the clock cannot hold
// the result. Seconds stop at 59, so a leap second written as 60 is refused.
std::optional<TimePoint> timePointOf(const Fields& fields) {
    using namespace std::chrono;
    // The year is checked while still 64 bits wide, before it is narrowed to int for the calendar
    // type.
    if (fields.year < -32767 || fields.year > 32767 || fields.hour > 23 || fields.minute > 59 ||
        fields.second > 59) {
        return std::nullopt;
    }
    date::year_month_day day{date::year{static_cast<int>(fields.year)},
                             date::month{static_cast<unsigned>(fields.month)},
                             date::day{static_cast<unsigned>(fields.day)}};
    // Catches month 0 or 13 and days such as 30 February, taking leap years into account.
    if (!day.ok()) {
        return std::nullopt;
    }
    // The fields are local to the stated offset, so the offset is subtracted to reach UTC: 12:00
    // at +01:00 is 11:00.
    auto secondsSinceEpoch = date::sys_days{day}.time_since_epoch() + hours{fields.hour} +
                             minutes{fields.minute} + seconds{fields.second} -
                             seconds{fields.offsetSeconds};
    // The clock counts nanoseconds, which reach only a few centuries either side of 1970.
    auto limit = duration_cast<seconds>(TimePoint::duration::max()) - seconds{1};
    // Compared in whole seconds, before the conversion to the clock's finer unit could overflow.
    // The second taken off the limit leaves room for the fraction added below.
    if (secondsSinceEpoch > limit || secondsSinceEpoch < -limit) {
        return std::nullopt;
    }
    return TimePoint{duration_cast<TimePoint::duration>(secondsSinceEpoch) +
                     duration_cast<TimePoint::duration>(nanoseconds{fields.nanoseconds})};
}

// Pads with zeros to at least `width` digits and never cuts a longer number. The minus sign is not
// counted: -5 at width 2 gives "-05".
void appendNumber(std::string& out, std::int64_t value, int width) {
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    auto digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

// The offset of the process's time zone from UTC at that moment, in seconds.
int localOffsetSeconds(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // Without a local time the moment is treated as UTC.
    if (!localtime_r(&seconds, &local)) {
        return 0;
    }
    return static_cast<int>(local.tm_gmtoff);
}

// Matches "de", "de_AT" and "de-CH" but not a longer word that merely begins with "de". The
// comparison is case-sensitive.
bool isGerman(std::string_view locale) {
    return locale == "de" || locale.starts_with("de_") || locale.starts_with("de-");
}

// 1 to 12.
std::string monthName(unsigned month, std::string_view locale) {
    static constexpr std::array<const char*, 12> german = {
        "Januar", "Februar", "März",      "April",   "Mai",      "Juni",
        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    static constexpr std::array<const char*, 12> english = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    // The remainder keeps the index inside the table whatever number comes in. Every locale that
    // is not German gets the English names.
    const auto index = static_cast<std::size_t>(month - 1) % 12;
    return isGerman(locale) ? german[index] : english[index];
}

std::string zoneOffset(int offsetSeconds, bool colon) {
    // The sign is written separately, so hours and minutes come from the absolute value: -12600 is
    // 210 minutes, or "-0330". Seconds of the offset are dropped.
    const int minutes = std::abs(offsetSeconds) / 60;
    std::string out(1, offsetSeconds < 0 ? '-' : '+');
    appendNumber(out, minutes / 60, 2);
    if (colon) {
        out += ':';
    }
    appendNumber(out, minutes % 60, 2);
    return out;
}

// "Z" for UTC, else "+01:00".
std::string zoneWithColon(int offsetSeconds) {
    return offsetSeconds == 0 ? "Z" : zoneOffset(offsetSeconds, true);
}

// "+0000", "+0100".
std::string zoneWithoutColon(int offsetSeconds) {
    return zoneOffset(offsetSeconds, false);
}

} // namespace

// The whole text must match the whole pattern. The first part that fails ends the parse, and so
// does text left over after the last part.
std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern) {
    auto parts = splitPattern(pattern);
    if (!parts) {
        return std::nullopt;
    }
    Reader reader(text);
    Fields fields;
    for (const auto& part : *parts) {
        bool matched =
            part.letter == 0 ? reader.literal(part.literal) : readField(reader, part, fields);
        if (!matched) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return timePointOf(fields);
}

std::string formatDate(TimePoint time, std::string_view pattern) {
    return formatDate(time, pattern, DateFormatOptions{});
}

// Throws std::invalid_argument for a pattern that splitPattern refuses, before anything is
// formatted.
std::string formatDate(TimePoint time, std::string_view pattern, const DateFormatOptions& options) {
    using namespace std::chrono;
    auto parts = splitPattern(pattern, true);
    if (!parts) {
        throw std::invalid_argument("unsupported date pattern: " + std::string(pattern));
    }
    const int offsetSeconds = options.localTime ? localOffsetSeconds(time) : 0;
    // Moving the time by the offset lets the UTC calendar arithmetic below produce local values.
    // The Z and X fields still print the offset itself.
    time += seconds{offsetSeconds};
    // Rounding down rather than toward zero keeps the time since midnight non-negative before
    // 1970: one second before the epoch is 23:59:59 on the previous day.
    auto dayStart = date::floor<date::days>(time);
    date::year_month_day day{dayStart};
    auto sinceMidnight = time - dayStart;
    auto secondsOfDay = duration_cast<seconds>(sinceMidnight).count();
    auto nanosecondsOfSecond = duration_cast<nanoseconds>(sinceMidnight % seconds{1}).count();

    std::string out;
    for (const auto& part : *parts) {
        int count = part.count;
        switch (part.letter) {
        case 0:
            out += part.literal;
            break;
        case 'y': {
            std::int64_t year = static_cast<int>(day.year());
            if (count == 2) {
                // C++ remainders keep the sign, so 100 is added first: year -1 gives 99, not -1.
                appendNumber(out, ((year % 100) + 100) % 100, 2);
            } else {
                appendNumber(out, year, count);
            }
            break;
        }
        case 'M':
            if (count == 4) {
                out += monthName(static_cast<unsigned>(day.month()), options.locale);
            } else {
                appendNumber(out, static_cast<unsigned>(day.month()), count);
            }
            break;
        case 'd':
            appendNumber(out, static_cast<unsigned>(day.day()), count);
            break;
        case 'H':
            appendNumber(out, secondsOfDay / 3600, count);
            break;
        case 'm':
            appendNumber(out, secondsOfDay / 60 % 60, count);
            break;
        case 's':
            appendNumber(out, secondsOfDay % 60, count);
            break;
        case 'S': {
            std::string fraction;
            // All nine digits are written, then cut to `count`, which truncates and does not
            // round: 5 ms is "005000000", and "SSS" keeps "005".
            appendNumber(fraction, nanosecondsOfSecond, 9);
            fraction.resize(static_cast<std::size_t>(count), '0');
            out += fraction;
            break;
        }
        case 'Z':
            // Five letters give the colon form, with "Z" for a zero offset; one to three give
            // "+0000".
            out += count == 5 ? zoneWithColon(offsetSeconds) : zoneWithoutColon(offsetSeconds);
            break;
        case 'X':
            out += zoneWithColon(offsetSeconds);
            break;
        default:
            break;
        }
    }
    return out;
}

// Whole seconds only: a fraction is dropped, not rounded. parseIso8601 can read the result back.
std::string iso8601String(TimePoint time) {
    return formatDate(time, "yyyy-MM-dd'T'HH:mm:ssZZZZZ");
}

// Accepts an optional fraction of one to nine digits and requires a zone. Since a pattern has no
// optional parts, the fraction's digits are counted first and the pattern is built to fit.
std::optional<TimePoint> parseIso8601(std::string_view text) {
    std::string pattern = "yyyy-MM-dd'T'HH:mm:ss";
    // Fourteen digits and five separators precede a fraction, so its point can only stand at index
    // 19.
    constexpr std::size_t fractionStart = 19;
    if (text.size() > fractionStart && text[fractionStart] == '.') {
        std::size_t digits = 0;
        while (fractionStart + 1 + digits < text.size() &&
               text[fractionStart + 1 + digits] >= '0' && text[fractionStart + 1 + digits] <= '9') {
            ++digits;
        }
        if (digits == 0 || digits > 9) {
            return std::nullopt;
        }
        // For ".25" this adds ".SS", so the reader expects exactly the digits that are there.
        pattern += '.' + std::string(digits, 'S');
    }
    pattern += "XXXXX";
    return parseDate(text, pattern);
}

} // namespace zel::platform
