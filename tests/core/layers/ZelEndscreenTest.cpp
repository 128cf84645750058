/*
 * Feeds small JSON documents to readEndscreen and checks the settings that come out. A missing or
 * unusable value falls back to its default and does not fail the whole read, so the result can be
 * used without a null check. The related list is stricter about its elements: it is either read as
 * a whole or left unset.
 */
#include "zel/config/ZelEndscreen.hpp"
#include "zel/core/config/LayerSettingsReaders.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using zel::ZelEndscreenItem;
using Items = std::vector<ZelEndscreenItem>;
using namespace std::chrono;

namespace {

// The parsed document ends with this call, so the returned settings must hold their own copies of
// the values.
std::shared_ptr<zel::ZelEndscreen> read(const char* json) {
    auto dict = nlohmann::json::parse(json);
    return zel::readEndscreen(&dict);
}

} // namespace

TEST(ZelEndscreenTest, ReaderKeepsDefaultsForMissingOrMistypedValues) {
    struct Case {
        const char* dict;
        bool enabled;
        bool countdownEnabled;
        double countdown;
        std::int64_t template_;
    };
    // Numbers pass as booleans, 1 as true and 0 as false, but strings do not. For the template 3.0
    // is read as 3, while 2.5 is no whole number and leaves the default 1.
    const std::vector<Case> cases = {
        {R"({})", false, false, 10.0, 1},
        {R"({"enabled": true, "countdown": true, "countdownTime": 5, "template": 2})", true, true,
         5.0, 2},
        {R"({"countdownTime": 7.5, "template": 3.0})", false, false, 7.5, 3},
        {R"({"enabled": "true", "countdown": "yes", "countdownTime": "5", "template": 2.5})", false,
         false, 10.0, 1},
        {R"({"enabled": 1, "countdown": 0, "countdownTime": null, "template": "2"})", true, false,
         10.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto endscreen = read(c.dict);
        EXPECT_EQ(endscreen->isEnabled, c.enabled);
        EXPECT_EQ(endscreen->isCountdownEnabled, c.countdownEnabled);
        EXPECT_EQ(endscreen->countdown, c.countdown);
        EXPECT_EQ(endscreen->template_, c.template_);
        EXPECT_FALSE(endscreen->related);
        EXPECT_FALSE(endscreen->delegate);
        EXPECT_FALSE(endscreen->onReplay);
    }

    // A null dictionary and an empty settings value must give the same defaults as an empty
    // object.
    for (const auto& none : {zel::readEndscreen(nullptr), zel::ZelEndscreen::create({})}) {
        EXPECT_FALSE(none->isEnabled);
        EXPECT_EQ(none->countdown, 10.0);
        EXPECT_EQ(none->template_, 1);
    }
    // The root must be an object; settings wrapped in an array are ignored.
    auto array = nlohmann::json::parse(R"([{"enabled": true}])");
    EXPECT_FALSE(zel::readEndscreen(&array)->isEnabled);
}

TEST(ZelEndscreenTest, RelatedItemsInDocumentOrderWithGmtStartDates) {
    const auto may1 = sys_days{year{2024} / May / 1} + hours{18} + minutes{30};
    struct Case {
        const char* dict;
        std::optional<Items> related;
    };
    // An empty list, a single object, or a list with one element that is not an object leaves
    // related unset. Inside a good list a bad field only loses itself: the id "9" becomes 0, 2.0
    // becomes 2, and a date with T and Z is dropped. Items with the same id are both kept.
    const std::vector<Case> cases = {
        {R"({"related": []})", std::nullopt},
        {R"({"related": {"id": 7}})", std::nullopt},
        {R"({"related": [1, 2]})", std::nullopt},
        {R"({"related": [{"id": 7}, "8"]})", std::nullopt},
        {R"({"related": [{"id": 7}]})", Items{{7, "", std::nullopt, ""}}},
        {R"({"related": [{"id": 3, "title": "Final", "startDate": "2024-05-01 18:30:00",
             "image": "https://img.example/3.jpg"},
            {"id": 3, "title": 4, "startDate": "2024-05-01T18:30:00Z", "image": null},
            {"id": "9", "startDate": "yesterday"}, {"id": 2.0}]})",
         Items{{3, "Final", may1, "https://img.example/3.jpg"},
               {3, "", std::nullopt, ""},
               {0, "", std::nullopt, ""},
               {2, "", std::nullopt, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        EXPECT_EQ(read(c.dict)->related, c.related);
    }
}
