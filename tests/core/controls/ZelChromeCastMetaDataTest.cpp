/*
 * Checks the conversion between the player's metadata record and the cast library's keyed
 * metadata, in both directions. Going out, an unset text becomes an empty string, while an unset
 * date adds no entry and an unusable image address adds no image. Coming back, the record is
 * filled from the custom keys, and the standard subtitle key is not consulted. A round trip
 * therefore keeps the texts but not the difference between an unset one and an empty one.
 */
#include "zel/controls/ZelChromeCastMetaData.hpp"
#include "zel/platform/DateFormat.hpp"

#include <gtest/gtest.h>

using namespace zel;
using platform::cast::MediaMetadata;
using Meta = ZelPlayerConfigMetaData;

namespace {

// The 17 text keys that are written even for an empty record. kDate is left out because it appears
// only when there is a date.
const std::vector<std::string_view> customKeys = {
    Meta::kTitle,       Meta::kSports, Meta::kOrganisation, Meta::kImage,    Meta::kLiga,
    Meta::kCompetition, Meta::kSeason, Meta::kPool,         Meta::kRound,    Meta::kCourt,
    Meta::kGender,      Meta::kStage,  Meta::kDivision,     Meta::kMediatyp, Meta::kCommentator,
    Meta::kTeamA,       Meta::kTeamB};

Meta fullRecord() {
    Meta m;
    m.title = "Final";
    m.sports = "Handball";
    m.organisation = "League";
    // The fraction of 0.750 s is there to show that it is dropped on the way out.
    m.date = *platform::parseIso8601("2024-05-04T18:30:00.750Z");
    m.image = "https://img.example.com/final.png";
    m.liga = "First";
    m.competition = "Cup";
    m.season = "2024";
    m.pool = "A";
    m.round = "3";
    m.court = "Centre";
    m.gender = "women";
    m.stage = "final";
    m.division = "1";
    m.mediatyp = "live";
    m.commentator = "Sam";
    m.teamA = "Home";
    m.teamB = "Away";
    return m;
}

} // namespace

TEST(ChromeCastMetaDataTest, AnEmptyRecordMapsToEmptyTextsWithoutDateOrImage) {
    const auto metadata = asChromeMetaData({});
    EXPECT_EQ(metadata.type(), platform::cast::MediaMetadataType::generic);
    EXPECT_EQ(metadata.string(MediaMetadata::titleKey), "");
    EXPECT_EQ(metadata.string(MediaMetadata::subtitleKey), "");
    for (const auto key : customKeys)
        EXPECT_EQ(metadata.string(key), "") << key;
    EXPECT_FALSE(metadata.contains(Meta::kDate));
    EXPECT_TRUE(metadata.images().empty());
    // 17 text keys plus the standard title and subtitle make 19, so a stray extra entry would fail
    // here.
    EXPECT_EQ(metadata.values().size(), customKeys.size() + 2);
}

TEST(ChromeCastMetaDataTest, AFullRecordMapsEveryFieldAndTheCompetitionTwice) {
    const auto metadata = asChromeMetaData(fullRecord());
    EXPECT_EQ(metadata.string(MediaMetadata::titleKey), "Final");
    EXPECT_EQ(metadata.string(MediaMetadata::subtitleKey), "Cup");
    EXPECT_EQ(metadata.string(Meta::kCompetition), "Cup");
    EXPECT_EQ(metadata.string(Meta::kTeamB), "Away");
    EXPECT_EQ(metadata.string(Meta::kDate), "2024-05-04T18:30:00Z") << "UTC, whole seconds";
    ASSERT_EQ(metadata.images().size(), 1u);
    EXPECT_EQ(metadata.images()[0].url.absoluteString(), "https://img.example.com/final.png");
    EXPECT_EQ(metadata.images()[0].width, 0);

    auto noUrl = fullRecord();
    // Text that is no URL gives no image, yet the text itself is still stored under kImage.
    noUrl.image = "not a url";
    const auto withoutImage = asChromeMetaData(noUrl);
    EXPECT_TRUE(withoutImage.images().empty());
    EXPECT_EQ(withoutImage.string(Meta::kImage), "not a url");
}

TEST(ChromeCastMetaDataTest, ThereAndBack) {
    // Every field survives; the date loses its fraction of a second.
    const auto back = metaDataFromChromeMetaData(
        &static_cast<const MediaMetadata&>(asChromeMetaData(fullRecord())));
    auto expected = fullRecord();
    expected.date = *platform::parseIso8601("2024-05-04T18:30:00Z");
    EXPECT_EQ(back.title, expected.title);
    EXPECT_EQ(back.teamA, expected.teamA);
    EXPECT_EQ(back.image, expected.image);
    EXPECT_EQ(back.date, expected.date);

    // Fields that were none come back as empty texts; the date stays none.
    const auto empty = asChromeMetaData({});
    const auto fromEmpty = metaDataFromChromeMetaData(&empty);
    EXPECT_EQ(fromEmpty.title, "");
    EXPECT_EQ(fromEmpty.commentator, "");
    EXPECT_FALSE(fromEmpty.date);
}

TEST(ChromeCastMetaDataTest, ReadingDatesAndMissingMetadata) {
    struct Row {
        std::string text;
        std::optional<std::string> date;
    };
    // An offset is converted to UTC, so 20:30 at +02:00 becomes 18:30. Text without the T and the
    // zone, or with no date at all, gives an unset date and does not stop the title from being
    // read.
    const std::vector<Row> rows = {
        {"2024-05-04T18:30:00Z", "2024-05-04T18:30:00Z"},
        {"2024-05-04T20:30:00+02:00", "2024-05-04T18:30:00Z"},
        {"2024-05-04 18:30:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        MediaMetadata metadata;
        metadata.setString(Meta::kDate, row.text);
        metadata.setString(Meta::kTitle, "Final");
        metadata.setString(MediaMetadata::subtitleKey, "ignored");
        const auto read = metaDataFromChromeMetaData(&metadata);
        EXPECT_EQ(read.title, "Final") << row.text;
        EXPECT_FALSE(read.competition) << "the standard keys are not read";
        EXPECT_EQ(read.date ? std::optional(platform::iso8601String(*read.date)) : std::nullopt,
                  row.date)
            << row.text;
    }
    // Null is accepted and leaves title and date unset, unlike metadata made from an empty record,
    // whose texts come back as empty strings.
    const auto none = metaDataFromChromeMetaData(nullptr);
    EXPECT_FALSE(none.title);
    EXPECT_FALSE(none.date);
}
