/*
 * Feeds small JSON documents to the controls scheme reader and compares all five resulting fields
 * with an expected scheme. A key that is absent or has an unusable value keeps its default, and it
 * does not disturb the other keys.
 */
#include "zel/core/config/ZelPlayerControlsSchemeReader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Repeats the expected defaults, so a case names just the fields that differ. {.seconds = 10} also
// demands that the four switches stay on.
struct Scheme {
    bool seekBehind = true;
    bool seekForward = true;
    std::int64_t seconds = 20;
    bool progress = true;
    bool time = true;

    friend bool operator==(const Scheme&, const Scheme&) = default;
};

// The values are matched by position, so their order must follow the fields of Scheme.
Scheme fieldsOf(const zel::ZelPlayerControlsScheme& s) {
    return {s.seekBehindButtonEnabled, s.seekForwardButtonEnabled, s.seekButtonSeconds,
            s.isProgressSliderEnabled, s.timeLabelsEnabled};
}

} // namespace

TEST(ZelPlayerControlsSchemeTest, ReadsFiveRootKeysByTheTypeRules) {
    EXPECT_EQ(fieldsOf(*zel::readPlayerControlsScheme(nullptr)), Scheme{});

    struct Case {
        const char* root;
        Scheme expected;
    };
    // Numbers must be whole: 10.0 reads as 10, while 7.5 and "10" leave 20. No range applies, so 0
    // and -5 pass. Switches take 0 or 0.0 as false, but 2 keeps the default. Keys nested under
    // skin are ignored.
    const std::vector<Case> cases = {
        {R"({})", {}},
        {R"({"title": "x", "skin": {"enableTime": false}})", {}},
        {R"({"seekButtonSeconds": 10})", {.seconds = 10}},
        {R"({"seekButtonSeconds": 10.0})", {.seconds = 10}},
        {R"({"seekButtonSeconds": "10"})", {}},
        {R"({"seekButtonSeconds": 7.5})", {}},
        {R"({"seekButtonSeconds": 0})", {.seconds = 0}},
        {R"({"seekButtonSeconds": -5})", {.seconds = -5}},
        {R"({"seekButtonSeconds": true})", {.seconds = 1}},
        {R"({"seekButtonSeconds": null})", {}},
        {R"({"enableTime": false})", {.time = false}},
        {R"({"enableTime": "false"})", {}},
        {R"({"enableSeekBehind": 0})", {.seekBehind = false}},
        {R"({"enableSeekBehind": 2})", {}},
        {R"({"enableSeekForward": false, "enableProgressBar": 0.0})",
         {.seekForward = false, .progress = false}},
        {R"({"enableSeekBehind": false, "enableSeekForward": false, "seekButtonSeconds": 30,
             "enableProgressBar": false, "enableTime": false})",
         {false, false, 30, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        auto root = nlohmann::json::parse(c.root);
        EXPECT_EQ(fieldsOf(*zel::readPlayerControlsScheme(&root)), c.expected);
    }
}
