/*
 * Checks a countdown that splits the time left until a target date into days, hours, minutes and
 * seconds and shows them above a row of captions. The view reads the simulated loop clock once for
 * each setTargetDate() call and does not tick by itself, so its owner must set the target again to
 * refresh it. Target dates here are built from the same clock, which makes the differences exact
 * enough to compare as text.
 */
#include "zel/layers/CountdownView.hpp"

#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace std::chrono;

namespace {

// The loop counts seconds as a double, while a system_clock time point needs its own tick type,
// hence the explicit cast. A target taken from the real clock would have no fixed distance to the
// simulated one.
system_clock::time_point loopNow(const zel::test::SimPlatform& sim) {
    return system_clock::time_point(
        duration_cast<system_clock::duration>(duration<double>(sim.now())));
}

} // namespace

TEST(CountdownViewTest, ShowsTheDifferenceToTheTargetAsPaddedGroups) {
    zel::test::SimPlatform sim;
    auto view = CountdownView::create();
    struct Case {
        std::optional<seconds> offset;
        const char* days;
        const char* hours;
        const char* minutes;
        const char* secs;
    } cases[] = {
        {std::nullopt, "00", "00", "00", "00"},
        {seconds(86400 + 2 * 3600 + 3 * 60 + 4), "01", "02", "03", "04"},
        {seconds(123 * 86400), "123", "00", "00", "00"},
        {seconds(-5), "00", "00", "00", "-5"},
        {seconds(-65), "00", "00", "-1", "-5"},
    };
    // 93784 seconds split into 1 day, 2 hours, 3 minutes and 4 seconds. Two digits are a minimum,
    // so 123 days keeps all three. Past a target each non-zero unit carries the sign: -65 becomes
    // -1 minute and -5 seconds, with zero units still "00".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset ? c.offset->count() : 0);
        if (c.offset)
            view->setTargetDate(loopNow(sim) + *c.offset);
        else
            view->setTargetDate(std::nullopt);
        EXPECT_EQ(view->daysLabel()->text(), c.days);
        EXPECT_EQ(view->hoursLabel()->text(), c.hours);
        EXPECT_EQ(view->minutesLabel()->text(), c.minutes);
        EXPECT_EQ(view->secondsLabel()->text(), c.secs);
    }
}

TEST(CountdownViewTest, RecomposesFromTheLoopClockOnEachAssignment) {
    zel::test::SimPlatform sim;
    auto view = CountdownView::create();
    const auto target = loopNow(sim) + seconds(90);
    view->setTargetDate(target);
    EXPECT_EQ(view->minutesLabel()->text(), "01");
    EXPECT_EQ(view->secondsLabel()->text(), "30");
    sim.advance(31);
    // No timer of its own: the labels change only when the target is set again.
    EXPECT_EQ(view->secondsLabel()->text(), "30");
    // The target is the same absolute time, but 31 of its 90 seconds have gone, so 59 remain and
    // the minute drops to "00".
    view->setTargetDate(target);
    EXPECT_EQ(view->minutesLabel()->text(), "00");
    EXPECT_EQ(view->secondsLabel()->text(), "59");
    EXPECT_EQ(view->timerComponents()->second, 59);
}

TEST(CountdownViewTest, CaptionsFormASixteenPointRowUnderTheValues) {
    zel::test::SimPlatform sim;
    auto view = CountdownView::create({0, 0, 300, 50});
    view->setTargetDate(std::nullopt);
    view->layoutIfNeeded();
    const auto caption = view->daysHeaderLabel()->frame();
    const auto value = view->daysLabel()->frame();
    const auto stack = view->timerStackView()->frame();
    // Captions take the bottom 16 of the 50 points, which leaves 34 for the values above.
    EXPECT_NEAR(caption.maxY(), 50, 1e-6);
    EXPECT_NEAR(caption.height(), 16, 1e-6);
    EXPECT_NEAR(stack.minY(), 0, 1e-6);
    EXPECT_NEAR(stack.height(), 34, 1e-6);
    EXPECT_NEAR(stack.width(), 300, 1e-6);
    // A caption shares the centre and width of its value, so the two stay aligned however the row
    // divides its space.
    EXPECT_NEAR(caption.midX(), value.midX(), 1e-6);
    EXPECT_NEAR(caption.width(), value.width(), 1e-6);
    EXPECT_EQ(view->daysHeaderLabel()->text(), "DAYS");
    EXPECT_EQ(view->daysHeaderLabel()->font().pointSize(), 14);
    EXPECT_EQ(view->daysLabel()->font().pointSize(), 24);
    // A value too wide for its column may shrink to 0.75 of 24, that is 18 points.
    EXPECT_DOUBLE_EQ(view->daysLabel()->minimumScaleFactor(), 0.75);
    // Values and the three " : " separators, left to right.
    ASSERT_EQ(view->timerStackView()->arrangedSubviews().size(), 7u);
    // Four values and three separators make seven. The count is asserted first because front() and
    // back() are undefined on an empty vector.
    EXPECT_EQ(view->timerStackView()->arrangedSubviews().front(), view->daysLabel());
    EXPECT_EQ(view->timerStackView()->arrangedSubviews().back(), view->secondsLabel());
}
