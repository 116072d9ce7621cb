/*
 * Checks how the game's float values map to sliders that hold whole numbers from 0 to 24.
 * SliderValue gives a number for each float tried, NaN included, by rounding and clamping, while
 * SliderShowsExactly accepts just the floats that lose nothing by it. For a value that does lose
 * something, UnshownValueProblem words the message, counting the rows from one as RimKey does.
 */
#include "rim_editor/rim_values.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using rim_editor::RimKey;
using rim_editor::SliderShowsExactly;
using rim_editor::SliderValue;
using rim_editor::UnshownValueProblem;

TEST(RimValuesTest, KeysNumberTheRowsFromOne) {
    struct Case {
        int index;
        const char* key;
    };
    // Index 9 is the step to two digits: the row numbers carry no leading zero.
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
    // A half goes to its even neighbour, 12.5 down to 12 but 13.5 up to 14. The clamp has to hold
    // for values beyond 16 bits (40000) and for the infinities as well. NaN is neither below nor
    // above a bound, so it needs a result of its own, 0.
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

TEST(RimValuesTest, OnlyWholeNumbersOfTheSlidersRangeAreShownExactly) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // -0.0 compares equal to 0.0, so it counts as shown although the slider has no sign for it.
    const float shown[] = {0.0f, -0.0f, 1.0f, 12.0f, 23.0f, 24.0f};
    // The nextafter values lie one float step from 24, 0 and 12. They round to those numbers but
    // are not equal to them, so a comparison with a tolerance would wrongly accept them.
    const float notShown[] = {24.5f,
                              25.0f,
                              30.0f,
                              1e9f,
                              kInfinity,
                              -1.0f,
                              -kInfinity,
                              2.5f,
                              0.49f,
                              std::nextafter(24.0f, 25.0f),
                              std::nextafter(0.0f, -1.0f),
                              std::nextafter(12.0f, 0.0f),
                              std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::quiet_NaN()};
    for (float value : shown)
        EXPECT_TRUE(SliderShowsExactly(value)) << value;
    for (float value : notShown)
        EXPECT_FALSE(SliderShowsExactly(value)) << value;
}

TEST(RimValuesTest, UnshownValueIsNamedByItsRowAndTheGamesValueInTheUsersSeparator) {
    struct Case {
        int index;
        float gameValue;
        const char* separator;
        const char* problem;
    };
    // The separator changes the value's own text and leaves the full stop of the sentence alone.
    // Large values take the exponent form, 1e9 as 1E+09, and NaN is named like a number.
    const Case cases[] = {
        {1, 2.5f, ".", "Option 2: the game's value 2.5 is not a whole number from 0 to 24."},
        {1, 2.5f, ",", "Option 2: the game's value 2,5 is not a whole number from 0 to 24."},
        {0, 30.0f, ".", "Option 1: the game's value 30 is not a whole number from 0 to 24."},
        {28, -1.0f, ".", "Option 29: the game's value -1 is not a whole number from 0 to 24."},
        {9, 1e9f, ".", "Option 10: the game's value 1E+09 is not a whole number from 0 to 24."},
        {3, std::numeric_limits<float>::quiet_NaN(), ".",
         "Option 4: the game's value NaN is not a whole number from 0 to 24."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnshownValueProblem(c.index, c.gameValue, c.separator), c.problem);
}

} // namespace
