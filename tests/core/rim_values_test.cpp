#include "rim_editor/rim_values.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using rim_editor::RimKey;
using rim_editor::SliderValue;

TEST(RimValuesTest, KeysNumberTheRowsFromOne) {
    struct Case {
        int index;
        const char* key;
    };
    const Case cases[] = {
        {0, "Offset_Rims1"}, {8, "Offset_Rims9"}, {9, "Offset_Rims10"}, {28, "Offset_Rims29"}};
    for (const Case& c : cases)
        EXPECT_EQ(RimKey(c.index), c.key);
}

TEST(RimValuesTest, GameValuesRoundToTheEvenNeighbourWithinTheSlider) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        float gameValue;
        int slider;
    };
    const Case cases[] = {{7.0f, 7},
                          {12.5f, 12},
                          {13.5f, 14},
                          {0.49f, 0},
                          {0.5f, 0},
                          {1.5f, 2},
                          {2.5f, 2},
                          {6.51f, 7},
                          {23.5f, 24},
                          {24.0f, 24},
                          {24.5f, 24},
                          {30.0f, 24},
                          {40000.0f, 24},
                          {kInfinity, 24},
                          {-0.5f, 0},
                          {-3.0f, 0},
                          {-40000.0f, 0},
                          {-kInfinity, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SliderValue(c.gameValue), c.slider) << c.gameValue;
}

} // namespace
