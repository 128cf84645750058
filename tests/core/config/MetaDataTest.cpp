/*
 * Checks how readMetaData fills a ZelPlayerConfigMetaData from three optional texts and a JSON
 * object, and how date texts become points in time. The object is a gate as well as a source:
 * without it even the title, date and image are dropped. The descriptive texts are checked through
 * one shared table of JSON keys and member pointers. Date texts are tested both directly through
 * dateFromIsoFormatters and through the reader.
 */
#include "zel/config/MetaData.hpp"
#include "zel/core/config/IsoDateFormatters.hpp"
#include "zel/core/config/MetaDataReader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using zel::ZelPlayerConfigMetaData;
using TimePoint = std::chrono::system_clock::time_point;
using TextField = std::optional<std::string> ZelPlayerConfigMetaData::*;

namespace {

// std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2. timegm
// takes the fields as UTC; mktime would apply the time zone of the process and shift the expected
// values. Seconds stay 0 from the initialisation.
TimePoint utc(int year, int month, int day, int hour, int minute) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&fields));
}

// Ties a JSON key to the member it should fill, so the loops can read m.*field. A new text member
// is covered by them once it is added here. Title, date and image are left out because they reach
// the reader as separate arguments.
const std::pair<const char*, TextField> kTextFields[] = {
    {"sports", &ZelPlayerConfigMetaData::sports},
    {"organisation", &ZelPlayerConfigMetaData::organisation},
    {"liga", &ZelPlayerConfigMetaData::liga},
    {"competition", &ZelPlayerConfigMetaData::competition},
    {"season", &ZelPlayerConfigMetaData::season},
    {"pool", &ZelPlayerConfigMetaData::pool},
    {"round", &ZelPlayerConfigMetaData::round},
    {"court", &ZelPlayerConfigMetaData::court},
    {"gender", &ZelPlayerConfigMetaData::gender},
    {"stage", &ZelPlayerConfigMetaData::stage},
    {"division", &ZelPlayerConfigMetaData::division},
    {"mediatyp", &ZelPlayerConfigMetaData::mediatyp},
    {"commentator", &ZelPlayerConfigMetaData::commentator},
    {"teamA", &ZelPlayerConfigMetaData::teamA},
    {"teamB", &ZelPlayerConfigMetaData::teamB},
};

void expectNoValue(const ZelPlayerConfigMetaData& m) {
    EXPECT_FALSE(m.title);
    EXPECT_FALSE(m.date);
    EXPECT_FALSE(m.image);
    for (const auto& [key, field] : kTextFields) {
        EXPECT_FALSE(m.*field) << key;
    }
}

} // namespace

TEST(MetaDataTest, ReadsTitleDateAndImageOnlyAlongsideMetaInformation) {
    // An object without members is enough to open the gate, and it leaves the descriptive texts
    // unset.
    auto empty = nlohmann::json::object();
    auto m = zel::readMetaData("Final", "2021-03-04T20:15:00+01:00", "https://img/x.png", &empty);
    EXPECT_EQ(m.title, "Final");
    EXPECT_EQ(m.image, "https://img/x.png");
    // The offset is subtracted to get UTC: 20:15 at +01:00 is 19:15.
    EXPECT_EQ(m.date, utc(2021, 3, 4, 19, 15));
    for (const auto& [key, field] : kTextFields) {
        EXPECT_FALSE(m.*field) << key;
    }

    SCOPED_TRACE("without metaInformation, or with one that is no object");
    expectNoValue(zel::readMetaData("Final", "2021-03-04T20:15:00+01:00", "img", nullptr));
    // This pointer is not null, but the value behind it is a JSON string, so the reader has to
    // check the kind as well as the pointer.
    auto text = nlohmann::json("teams");
    expectNoValue(zel::readMetaData("Final", "2021-03-04T20:15:00+01:00", "img", &text));
    expectNoValue(ZelPlayerConfigMetaData{});
}

TEST(MetaDataTest, ReadsEachDescriptiveTextOnlyFromAString) {
    auto all = nlohmann::json::object();
    // Each key gets a text of its own, such as "liga value", so a reader that swapped two keys
    // would fail.
    for (const auto& [key, field] : kTextFields) {
        all[key] = std::string(key) + " value";
    }
    all["unknown"] = "ignored";
    auto m = zel::readMetaData(std::nullopt, std::nullopt, std::nullopt, &all);
    for (const auto& [key, field] : kTextFields) {
        EXPECT_EQ(m.*field, std::string(key) + " value") << key;
    }

    struct Case {
        const char* round;
        std::optional<std::string> expected;
    };
    // Values are not converted to text: the string "3" is kept, while the number 3 leaves round
    // unset.
    for (const auto& c : std::vector<Case>{{R"("3")", "3"},
                                           {"3", std::nullopt},
                                           {"true", std::nullopt},
                                           {"null", std::nullopt},
                                           {R"({"n":3})", std::nullopt},
                                           {R"(["3"])", std::nullopt}}) {
        SCOPED_TRACE(c.round);
        auto info = nlohmann::json::object({{"round", nlohmann::json::parse(c.round)}});
        EXPECT_EQ(zel::readMetaData(std::nullopt, std::nullopt, std::nullopt, &info).round,
                  c.expected);
    }
}

// The form with a T needs an offset, and the form with a space has none and is read as UTC.
// "2021-03-04T20:15:00" therefore fits neither pattern, and a date alone is not completed with
// midnight.
TEST(MetaDataTest, DatesReadByTheFirstPatternThatFits) {
    struct Case {
        const char* text;
        std::optional<TimePoint> expected;
    };
    const std::vector<Case> cases = {
        {"2021-03-04T20:15:00+01:00", utc(2021, 3, 4, 19, 15)},
        {"2021-03-04T20:15:00Z", utc(2021, 3, 4, 20, 15)},
        {"2020-05-01T18:30:00+02:00", utc(2020, 5, 1, 16, 30)},
        {"2021-03-04 20:15:00", utc(2021, 3, 4, 20, 15)},
        {"2021-03-04", std::nullopt},
        {"2021-03-04T20:15:00", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    auto empty = nlohmann::json::object();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zel::dateFromIsoFormatters(c.text), c.expected);
        EXPECT_EQ(zel::readMetaData(std::nullopt, c.text, std::nullopt, &empty).date, c.expected);
    }

    auto formatters = zel::isoDateFormatters();
    // Fatal because the next lines index the list. The order matters too, as the patterns are
    // tried from the front.
    ASSERT_EQ(formatters.size(), 2u);
    EXPECT_EQ(formatters[0].pattern, "yyyy-MM-dd'T'HH:mm:ssZZZZZ");
    EXPECT_EQ(formatters[1].pattern, "yyyy-MM-dd HH:mm:ss");
}

TEST(MetaDataTest, DatesDoNotDependOnTheProcessTimeZone) {
    // Kathmandu is 5:45 ahead of UTC, so code that read the text as local time would give 14:30
    // instead of 20:15. tzset makes the C library take up the changed variable.
    setenv("TZ", "Asia/Kathmandu", 1);
    tzset();
    EXPECT_EQ(zel::dateFromIsoFormatters("2021-03-04 20:15:00"), utc(2021, 3, 4, 20, 15));
    // A negative offset is added, which here crosses midnight: 20:15 plus 5 hours is 01:15 on the
    // next day.
    EXPECT_EQ(zel::dateFromIsoFormatters("2021-03-04T20:15:00-05:00"), utc(2021, 3, 5, 1, 15));
    // The environment belongs to the whole process, so the zone must not stay set for later tests.
    // The checks above are not fatal, so this is reached even if one fails.
    unsetenv("TZ");
    tzset();
}

// The constants hold their own identifiers, such as "kSports", and not the JSON keys such as
// "sports", so they cannot be used to look up members of the document.
TEST(MetaDataTest, KeyConstantsEqualTheirOwnNames) {
    using M = ZelPlayerConfigMetaData;
    const std::pair<std::string_view, std::string_view> constants[] = {
        {M::kTitle, "kTitle"},
        {M::kSports, "kSports"},
        {M::kOrganisation, "kOrganisation"},
        {M::kDate, "kDate"},
        {M::kImage, "kImage"},
        {M::kLiga, "kLiga"},
        {M::kCompetition, "kCompetition"},
        {M::kSeason, "kSeason"},
        {M::kPool, "kPool"},
        {M::kRound, "kRound"},
        {M::kCourt, "kCourt"},
        {M::kGender, "kGender"},
        {M::kStage, "kStage"},
        {M::kDivision, "kDivision"},
        {M::kMediatyp, "kMediatyp"},
        {M::kCommentator, "kCommentator"},
        {M::kTeamA, "kTeamA"},
        {M::kTeamB, "kTeamB"},
    };
    for (const auto& [constant, name] : constants) {
        EXPECT_EQ(constant, name);
    }
}
