/*
 * Checks the mapping between control types and their raw integers in both directions, and the
 * record that ties a control to its subscriptions. The first test runs one table through the
 * lookup from a raw value, then feeds each type it finds back through the raw value and name
 * functions, so the directions are tested against each other. The second test moves a view into a
 * record and follows it through a weak pointer.
 */
#include "zel/controls/ZelPlayerControlType.hpp"

#include "zel/controls/ZelPlayerControlBindingRecord.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using namespace zel;

TEST(ZelPlayerControlTypeTest, RawValuesAreThePositionsZeroToTwentyTwo) {
    struct Case {
        std::int64_t raw;
        // Optional, so that raw values without a type can sit in the same table as the valid ones.
        std::optional<ZelPlayerControlType> type;
        const char* name;
    };
    // The last four rows lie outside 0 to 22 and must find nothing. The value 1 << 32 has only
    // zeros in its low 32 bits, so a lookup that narrowed it to 32 bits before checking would
    // answer PLAY_BUTTON.
    const Case cases[] = {
        {0, ZelPlayerControlType::PLAY_BUTTON, "PLAY_BUTTON"},
        {1, ZelPlayerControlType::PAUSE_BUTTON, "PAUSE_BUTTON"},
        {2, ZelPlayerControlType::PLAY_PAUSE_TOGGLE_BUTTON, "PLAY_PAUSE_TOGGLE_BUTTON"},
        {3, ZelPlayerControlType::DURATION_LABEL, "DURATION_LABEL"},
        {4, ZelPlayerControlType::ELAPSED_TIME_LABEL, "ELAPSED_TIME_LABEL"},
        {5, ZelPlayerControlType::REMAINING_TIME_LABEL, "REMAINING_TIME_LABEL"},
        {6, ZelPlayerControlType::LIVESTREAM_OFFSET_LABEL, "LIVESTREAM_OFFSET_LABEL"},
        {7, ZelPlayerControlType::FULLSCREEN_TOGGLE_BUTTON, "FULLSCREEN_TOGGLE_BUTTON"},
        {8, ZelPlayerControlType::DISMISS_BUTTON, "DISMISS_BUTTON"},
        {9, ZelPlayerControlType::LIVE_BUTTON, "LIVE_BUTTON"},
        {10, ZelPlayerControlType::PROGRESS_SLIDER, "PROGRESS_SLIDER"},
        {11, ZelPlayerControlType::PROGRESS_VIEW, "PROGRESS_VIEW"},
        {12, ZelPlayerControlType::SEEK_BACK_BUTTON, "SEEK_BACK_BUTTON"},
        {13, ZelPlayerControlType::SEEK_FORWARD_BUTTON, "SEEK_FORWARD_BUTTON"},
        {14, ZelPlayerControlType::LOADING_VIEW, "LOADING_VIEW"},
        {15, ZelPlayerControlType::MUTE_BUTTON, "MUTE_BUTTON"},
        {16, ZelPlayerControlType::VOLUME_SLIDER, "VOLUME_SLIDER"},
        {17, ZelPlayerControlType::CHROME_CAST_BUTTON, "CHROME_CAST_BUTTON"},
        {18, ZelPlayerControlType::THUMBNAIL_IMAGE_VIEW, "THUMBNAIL_IMAGE_VIEW"},
        {19, ZelPlayerControlType::TITLE_LABEL, "TITLE_LABEL"},
        {20, ZelPlayerControlType::SUBTITLE_LABEL, "SUBTITLE_LABEL"},
        {21, ZelPlayerControlType::OUTPUT_LABEL, "OUTPUT_LABEL"},
        {22, ZelPlayerControlType::METADATA_VIEW, "METADATA_VIEW"},
        {23, std::nullopt, ""},
        {-1, std::nullopt, ""},
        {-23, std::nullopt, ""},
        {std::int64_t(1) << 32, std::nullopt, ""},
    };
    std::unordered_set<ZelPlayerControlType> distinct;
    for (const auto& c : cases) {
        auto type = zelPlayerControlTypeFromRawValue(c.raw);
        EXPECT_EQ(type, c.type) << c.raw;
        // Rows without a type end here, since the checks below dereference the optional.
        if (!type)
            continue;
        EXPECT_EQ(rawValue(*type), c.raw);
        EXPECT_EQ(zelPlayerControlTypeFromRawValue(rawValue(*type)), type);
        EXPECT_STREQ(toString(*type), c.name);
        distinct.insert(*type);
    }
    // The 23 rows from 0 to 22 each add one entry, so a smaller count means that two raw values
    // led to the same type.
    EXPECT_EQ(distinct.size(), 23u);
    EXPECT_NE(ZelPlayerControlType::PLAY_BUTTON, ZelPlayerControlType::PAUSE_BUTTON);
}

TEST(ZelPlayerControlBindingRecordTest, HoldsItsControlAndSubscriptionsInFieldOrder) {
    auto control = zel::platform::ui::View::create();
    // Taken before the move below, which leaves the local pointer empty. From then on this shows
    // whether the record keeps the view alive.
    std::weak_ptr<zel::platform::ui::View> weak = control;
    // Declared before the record and so destroyed after it: the lambda stored in the record holds
    // a reference to this counter.
    int disposed = 0;
    ZelPlayerControlBindingRecord record{
        ZelPlayerControlType::MUTE_BUTTON,
        std::move(control),
        {},
        std::vector{zel::platform::rx::makeDisposable([&] { ++disposed; })}};
    EXPECT_FALSE(weak.expired()) << "the record keeps its control";
    EXPECT_FALSE(record.customFormatter);
    // Asserted rather than expected, because the loop dereferences the optional list.
    ASSERT_TRUE(record.disposables);
    for (const auto& d : *record.disposables)
        d->dispose();
    EXPECT_EQ(disposed, 1);

    ZelPlayerControlBindingRecord plain{
        ZelPlayerControlType::TITLE_LABEL, zel::platform::ui::View::create(), {}, std::nullopt};
    // A record can have no list at all, which is distinct from having an empty one.
    EXPECT_FALSE(plain.disposables);
}
