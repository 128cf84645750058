/*
 * Pins down how a size is sorted into a class, how its two side relations are computed, and which
 * raw values name a layer type. The sizes sit on or right beside the limits, so a changed
 * comparison shows up in one of the rows.
 */
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/layers/ZelLayerType.hpp"

#include <gtest/gtest.h>

#include <cmath>

using zel::ZelLayerType;
using zel::ZelSizeClass;
using Smart = zel::ZelSizeClass::SmartType;

TEST(ZelSizeClassTest, ClassifiesSizesByTheFirstRuleThatApplies) {
    // Only zero on both sides is unknown; one zero side makes a thumb, like a width under 320 or a
    // height under 180. A square such as 500 by 500 is neither landscape nor portrait and is a
    // thumb too. At width 375 the landscape limit is 375 * 9 / 16 = 210.9375, so 210 stays small.
    struct Case {
        double width, height;
        Smart expected;
    } cases[] = {
        {0, 0, Smart::unknown},
        {0, 500, Smart::thumb},
        {500, 0, Smart::thumb},
        {319, 1000, Smart::thumb},
        {1000, 179, Smart::thumb},
        {320, 180, Smart::smallLandscape},
        {374, 300, Smart::smallLandscape},
        {374, 400, Smart::compactPortrait},
        {375, 210, Smart::smallLandscape},
        {375, 210.9375, Smart::compactLandscape},
        {414, 233, Smart::compactLandscape},
        {414.5, 233, Smart::regularLandscape},
        {320, 320, Smart::thumb},
        {500, 500, Smart::thumb},
        {375, 667, Smart::compactPortrait},
        {375, 667.5, Smart::regularPortrait},
        {320, 568, Smart::compactPortrait},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZelSizeClass({c.width, c.height}).smartType(), c.expected)
            << c.width << " x " << c.height;
}

TEST(ZelSizeClassTest, RelationsDivideWithoutGuard) {
    ZelSizeClass sizeClass({200, 100});
    // One side is scaled to 1: 200 / 100 gives a height value of 2, and the other way round 100 /
    // 200 gives a width value of 0.5.
    EXPECT_EQ(sizeClass.widthHeightRelation().width, 1);
    EXPECT_EQ(sizeClass.widthHeightRelation().height, 2);
    EXPECT_EQ(sizeClass.heightWidthRelationn().width, 0.5);
    EXPECT_EQ(sizeClass.heightWidthRelationn().height, 1);
    // 10 / 0 in floating point gives infinity, so callers must expect it for a flat size.
    EXPECT_TRUE(std::isinf(ZelSizeClass({10, 0}).widthHeightRelation().height));
}

TEST(ZelSizeClassTest, LayerTypesExistOnlyFromZeroToFourteen) {
    EXPECT_EQ(zel::zelLayerTypeFromRawValue(11), ZelLayerType::dismiss);
    EXPECT_EQ(zel::zelLayerTypeFromRawValue(0), ZelLayerType::playerLayerView);
    EXPECT_EQ(zel::zelLayerTypeFromRawValue(14), ZelLayerType::topMost);
    // Values on either side of the range give an empty optional.
    EXPECT_FALSE(zel::zelLayerTypeFromRawValue(15));
    EXPECT_FALSE(zel::zelLayerTypeFromRawValue(-1));
    EXPECT_EQ(zel::rawValue(ZelLayerType::feature), 13);
}
