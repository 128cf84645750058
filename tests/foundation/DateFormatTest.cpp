/*
 * Checks date parsing and formatting by pattern, the ISO 8601 pair, month names and local time.
 * Expected instants come from utc(), which uses the C library, so an error in the tested calendar
 * arithmetic cannot hide in the expectation. Parsing reports refusal as nullopt, while formatting
 * throws on a pattern it does not support. The local time test changes the process-wide TZ
 * variable and puts it back at its end.
 */
#include "zel/platform/DateFormat.hpp"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;
using zel::platform::formatDate;
using zel::platform::iso8601String;
using zel::platform::parseDate;
using zel::platform::parseIso8601;
using zel::platform::TimePoint;

namespace {

// Independent of the code under test: the C library's UTC conversion.
TimePoint utc(int year, int month, int day, int hour, int minute, int second,
              std::chrono::nanoseconds fraction = {}) {
    // The C library counts years from 1900 and months from 0. timegm would quietly carry an
    // impossible date into the next month, so callers pass real dates only.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // The fraction always moves forward in time: 1969-12-31 23:59:59 is -1 s, and with 500 ms it
    // becomes -0.5 s. The cast cuts off what the clock's tick cannot hold.
    return std::chrono::system_clock::from_time_t(timegm(&fields)) +
           std::chrono::duration_cast<TimePoint::duration>(fraction);
}

struct ParseCase {
    std::string text;
    std::optional<TimePoint> expected;
};

// Comparing optionals covers both outcomes: a wrong instant fails, and so does accepting text that
// should give nullopt.
void expectParses(std::string_view pattern, const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(pattern) + " <- " + c.text);
        EXPECT_EQ(parseDate(c.text, pattern), c.expected);
    }
}

} // namespace

TEST(DateFormatTest, ParsesInternetDatesWithZoneOffsets) {
    // One instant written with several offsets. Subtracting the offset gives UTC: 18:30 less 2 h,
    // 12:00 plus 4 h 30 min, and 00:30 on the 2nd less 8 h are all 16:30 on the 1st.
    auto halfPastFour = utc(2026, 5, 1, 16, 30, 0);
    expectParses("yyyy-MM-dd'T'HH:mm:ssZZZZZ",
                 {
                     {"2026-05-01T18:30:00+02:00", halfPastFour},
                     {"2026-05-01T16:30:00Z", halfPastFour},
                     {"2026-05-01T12:00:00-04:30", halfPastFour},
                     {"2026-05-01T18:30:00+0200", halfPastFour},
                     {"2026-05-02T00:30:00+08", halfPastFour},
                     {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
                     {"2026-01-01T00:30:00+01:00", utc(2025, 12, 31, 23, 30, 0)},
                     {"2026-02-30T00:00:00Z", std::nullopt},
                     {"2025-02-29T00:00:00Z", std::nullopt},
                     {"2026-04-31T00:00:00Z", std::nullopt},
                     {"2026-13-01T00:00:00Z", std::nullopt},
                     {"2026-00-01T00:00:00Z", std::nullopt},
                     {"2026-05-00T00:00:00Z", std::nullopt},
                     {"2026-05-01T24:00:00Z", std::nullopt},
                     {"2026-05-01T16:60:00Z", std::nullopt},
                     {"2026-05-01T16:30:60Z", std::nullopt},
                     {"2026-05-01T16:30:00+24:00", std::nullopt},
                     {"2026-05-01T16:30:00+02:60", std::nullopt},
                     {"2026-05-01T16:30:00", std::nullopt},
                     {"2026-05-01T16:30:00Zjunk", std::nullopt},
                     {"2026-05-01T16:30:00+02:00 ", std::nullopt},
                     {"2026-05-01 16:30:00Z", std::nullopt},
                     {"2026-5-01T16:30:00Z", std::nullopt},
                     {"26-05-01T16:30:00Z", std::nullopt},
                     {"", std::nullopt},
                 });
}

TEST(DateFormatTest, ParsesPlainDateTimesAsUtc) {
    // Without a zone in the pattern the fields are read as UTC. Text left over, text missing and a
    // wrong separator are all refused; the 1969 row gives a negative time.
    expectParses("yyyy-MM-dd HH:mm:ss", {
                                            {"2026-05-01 16:30:05", utc(2026, 5, 1, 16, 30, 5)},
                                            {"1969-12-31 23:59:59", utc(1969, 12, 31, 23, 59, 59)},
                                            {"2026-05-01 16:30:05 ", std::nullopt},
                                            {"2026-05-01T16:30:05", std::nullopt},
                                            {"2026-05-01", std::nullopt},
                                            {"2026-05-01 16:30", std::nullopt},
                                            {"2026-05-01 16:3a:05", std::nullopt},
                                        });
    // Three letters S demand three digits, so "25" is refused, not read as 25 or 250 ms.
    expectParses("yyyy-MM-dd HH:mm:ss.SSS",
                 {
                     {"2026-05-01 16:30:05.250", utc(2026, 5, 1, 16, 30, 5, 250ms)},
                     {"2026-05-01 16:30:05.25", std::nullopt},
                 });
    // A single letter takes one or two digits, and yy places 26 in 2026. Quoted text must match
    // literally.
    expectParses("d/M/yy 'at' H'h'", {{"1/5/26 at 9h", utc(2026, 5, 1, 9, 0, 0)},
                                      {"01/05/26 at 09h", utc(2026, 5, 1, 9, 0, 0)}});
    // With no separators, the number of letters alone decides where each field ends.
    expectParses("yyyyMMdd", {{"20260501", utc(2026, 5, 1, 0, 0, 0)}});
    // Fields absent from the pattern take their values from 1970-01-01.
    expectParses("HH:mm", {{"16:30", utc(1970, 1, 1, 16, 30, 0)}});
}

TEST(DateFormatTest, RefusesPatternsWithUnsupportedLetters) {
    EXPECT_EQ(parseDate("Fri, 01 May 2026", "EEE, dd MMM yyyy"), std::nullopt);
    // The date itself would match; the quote that is never closed makes the pattern invalid.
    EXPECT_EQ(parseDate("2026-05-01", "yyyy-MM-dd 'open"), std::nullopt);
    EXPECT_THROW(formatDate(utc(2026, 5, 1, 0, 0, 0), "EEE"), std::invalid_argument);
}

TEST(DateFormatTest, FormatsInUtc) {
    // Digits are cut, not rounded: 123456789 ns gives .123, .1 and .123456 for three, one and six
    // letters.
    auto time = utc(2026, 5, 1, 16, 30, 5, 123456789ns);
    // At UTC a single Z writes +0000, while ZZZZZ and XXXXX write Z. Two quotes in a row write one
    // apostrophe, inside quoted text and outside it.
    const std::pair<std::string, std::string> cases[] = {
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2026-05-01T16:30:05Z"},
        {"yyyy-MM-dd HH:mm:ss", "2026-05-01 16:30:05"},
        {"HH:mm:ss.SSS", "16:30:05.123"},
        {"ss.S|SSSSSS", "05.1|123456"},
        {"yyyyMMdd'T'HHmmssZ", "20260501T163005+0000"},
        {"yyyy-MM-dd'T'HH:mm:ssXXXXX", "2026-05-01T16:30:05Z"},
        {"d/M/yy", "1/5/26"},
        {"'It''s' H'h' ''", "It's 16h '"},
    };
    for (const auto& [pattern, expected] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(formatDate(time, pattern), expected);
    }
    // This instant is -0.5 s. Rounding towards zero would give second 0 and a negative fraction;
    // the split must round down, to second -1 plus 500 ms.
    EXPECT_EQ(formatDate(utc(1969, 12, 31, 23, 59, 59, 500ms), "yyyy-MM-dd HH:mm:ss.SSS"),
              "1969-12-31 23:59:59.500");
}

TEST(DateFormatTest, FormattedDatesParseBack) {
    // No time is finer than a millisecond, since the patterns below write three fraction digits
    // and would lose the rest.
    const TimePoint times[] = {utc(2026, 5, 1, 16, 30, 5, 123ms), utc(2000, 2, 29, 0, 0, 0),
                               utc(1969, 7, 20, 20, 17, 40, 999ms)};
    // The second pattern runs all its digits together, so reading it back depends on fixed field
    // widths.
    for (auto pattern : {"yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", "yyyyMMddHHmmssSSSZ"}) {
        for (auto time : times) {
            SCOPED_TRACE(pattern + std::string(" ") + formatDate(time, pattern));
            EXPECT_EQ(parseDate(formatDate(time, pattern), pattern), time);
        }
    }
}

TEST(DateFormatTest, WritesAndReadsIso8601) {
    // The fraction is dropped, so 999 ms do not round the second up to 6. Before 1970 the second
    // is likewise the one already begun.
    EXPECT_EQ(iso8601String(utc(2026, 5, 1, 16, 30, 5, 999ms)), "2026-05-01T16:30:05Z");
    EXPECT_EQ(iso8601String(utc(1969, 12, 31, 23, 59, 59, 500ms)), "1969-12-31T23:59:59Z");

    auto time = utc(2026, 5, 1, 16, 30, 5);
    // A fraction may have one to nine digits; a bare point and ten digits are refused. The zone is
    // required.
    const std::pair<std::string, std::optional<TimePoint>> cases[] = {
        {"2026-05-01T16:30:05Z", time},
        {"2026-05-01T18:30:05+02:00", time},
        {"2026-05-01T18:30:05+0200", time},
        {"2026-05-01T16:30:05.5Z", time + 500ms},
        {"2026-05-01T16:30:05.123456789Z", time + 123456789ns},
        {"2026-05-01T17:30:05.250+01:00", time + 250ms},
        {"2026-05-01T16:30:05", std::nullopt},
        {"2026-05-01T16:30:05.Z", std::nullopt},
        {"2026-05-01T16:30:05.1234567890Z", std::nullopt},
        {"2026-05-01", std::nullopt},
        {"2026-05-01T16:30:05Z ", std::nullopt},
        {"2026-02-30T16:30:05Z", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseIso8601(text), expected);
    }
    // Only a time of whole seconds survives this round trip, because the writer drops fractions.
    EXPECT_EQ(parseIso8601(iso8601String(time)), time);
}

TEST(DateFormatTest, WritesMonthNamesForTheLocale) {
    using zel::platform::DateFormatOptions;
    // The language before the underscore or hyphen selects the names, whatever the region. It is
    // compared whole, so "den" is not taken for "de"; languages without names here get English.
    struct Case {
        int month;
        std::string_view locale;
        std::string expected;
    } cases[] = {
        {3, "de_DE", "05. März 2026"},        {3, "de", "05. März 2026"},
        {5, "de-AT", "05. Mai 2026"},         {12, "de_CH", "05. Dezember 2026"},
        {3, "en_US_POSIX", "05. March 2026"}, {1, "fr_FR", "05. January 2026"},
        {3, "den", "05. March 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.month));
        EXPECT_EQ(formatDate(utc(2026, c.month, 5, 12, 0, 0), "dd. MMMM yyyy",
                             DateFormatOptions{.locale = c.locale}),
                  c.expected);
    }
    EXPECT_EQ(formatDate(utc(2026, 3, 5, 12, 0, 0), "MMMM"), "March") << "English by default";
    EXPECT_EQ(parseDate("05. März 2026", "dd. MMMM yyyy"), std::nullopt) << "written only";
    EXPECT_THROW(formatDate(utc(2026, 5, 1, 0, 0, 0), "MMM"), std::invalid_argument);
}

// Local time follows TZ, summer time included, and the zone letters write its offset.
TEST(DateFormatTest, WritesLocalTimeWithItsOffset) {
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const char* previous = std::getenv("TZ");
    const std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    // POSIX zone strings count hours west of UTC, so CET-1 is one hour ahead. Summer time runs
    // from the last Sunday of March to the last Sunday of October, where week 5 means the last.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library read the changed variable; repeated after each change.
    tzset();
    const zel::platform::DateFormatOptions local{.localTime = true};
    const std::string pattern = "yyyy-MM-dd HH:mm Z|ZZZZZ";
    // 23:30 plus one hour passes midnight, so the date moves on as well.
    EXPECT_EQ(formatDate(utc(2026, 1, 15, 23, 30, 0), pattern, local),
              "2026-01-16 00:30 +0100|+01:00");
    EXPECT_EQ(formatDate(utc(2026, 7, 1, 10, 0, 0), pattern, local),
              "2026-07-01 12:00 +0200|+02:00");
    setenv("TZ", "<-0330>+3:30", 1); // half an hour west of UTC-3
    tzset();
    // 02:00 less 3 h 30 min falls on the evening before, in the previous year. The sign covers the
    // minutes too: -0330, not -03 plus 30.
    EXPECT_EQ(formatDate(utc(2026, 1, 1, 2, 0, 0), pattern, local),
              "2025-12-31 22:30 -0330|-03:30");
    EXPECT_EQ(formatDate(utc(2026, 1, 1, 2, 0, 0), pattern), "2026-01-01 02:00 +0000|Z")
        << "UTC unless asked";
    // Unset and empty mean different things for TZ, so a variable that did not exist is removed
    // again. The checks above are non-fatal, so a failed one still gets here.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
