/*
 * Checks how the game's one-byte codes turn into the editor's list entries and tick states, and
 * back where the editor writes them. The tests run tables of cases, or every byte value, through
 * free functions and share no state, so their order doesn't matter. A code without an entry must
 * give an empty optional, not a default. The last test reads a text setting instead of a byte.
 */
#include "car_editor/byte_codes.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace car_editor;

TEST(ByteCodesTest, DriveTrainCodesSelectTheirEntry) {
    struct Case {
        std::uint8_t code;
        std::optional<int> index;
    };
    // Codes 0, 1 and 4 share entry 0, so a code can't be recovered from its index.
    const Case cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, std::nullopt}, {255, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(DriveTrainIndex(c.code), c.index) << int(c.code);
}

TEST(ByteCodesTest, DriveTrainSelectionWritesTheGamesCodeOfItsEntry) {
    // The game's codes of "RWD", "FWD" and "AWD"; without a selection the game gets 0.
    struct Case {
        int index;
        std::uint8_t code;
    };
    const Case cases[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(DriveTrainCode(c.index), c.code) << "index " << c.index;
    // The round trip starts from the index because the other direction loses information: code 4
    // reads as index 0, which is written as 1.
    for (int index : {0, 1, 2})
        EXPECT_EQ(DriveTrainIndex(DriveTrainCode(index)), index);
}

TEST(ByteCodesTest, TurboCodesSetTheCheckBox) {
    struct Case {
        std::uint8_t code;
        bool enabled;
        std::optional<bool> ticked;
    };
    // Any nonzero code enables the box, but only 12 and 13 settle the tick.
    const Case cases[] = {{0, false, std::nullopt}, {12, true, false},
                          {13, true, true},         {7, true, std::nullopt},
                          {1, true, std::nullopt},  {255, true, std::nullopt}};
    for (const Case& c : cases) {
        TurboState state = TurboFromCode(c.code);
        EXPECT_EQ(state.enabled, c.enabled) << int(c.code);
        EXPECT_EQ(state.ticked, c.ticked) << int(c.code);
    }
}

// Of the codes that the game reads as a turbo (see above), the tick writes the one that reads as
// the same tick.
TEST(ByteCodesTest, TurboTickWritesTheCodeThatTicksIt) {
    for (bool ticked : {false, true}) {
        const TurboState read = TurboFromCode(TurboCode(ticked));
        EXPECT_TRUE(read.enabled) << ticked;
        // An empty optional equals neither bool, so a code that leaves the tick open fails here
        // too.
        EXPECT_EQ(read.ticked, ticked);
    }
}

TEST(ByteCodesTest, EngineCodesSelectTheirEntry) {
    struct Case {
        std::uint8_t code;
        std::optional<int> index;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, std::nullopt}, {255, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(EngineIndex(c.code), c.index) << int(c.code);
}

TEST(ByteCodesTest, CylinderCountSelectsTheEntryOfThatNumber) {
    const std::string entries[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int count = 0; count <= 255; ++count) {
        std::optional<int> index = CylinderIndex(static_cast<std::uint8_t>(count));
        if (count >= 1 && count <= 12) {
            // Stops the test before an empty optional is dereferenced below.
            ASSERT_TRUE(index) << count;
            EXPECT_EQ(entries[*index], std::to_string(count));
        } else {
            EXPECT_EQ(index, std::nullopt) << count;
        }
    }
}

TEST(ByteCodesTest, RimEditorIsOfferedForTheNumberOne) {
    struct Case {
        const char* setting;
        bool offered;
    };
    // The whole text has to read as a number equal to 1: surrounding blanks pass, while "1x" and
    // the decimal comma in "1,0" don't.
    const Case cases[] = {{"1", true},     {"1.0", true},  {" 1 ", true},      {"\t1", true},
                          {"01", true},    {"1e0", true},  {"0", false},       {"2", false},
                          {"", false},     {"one", false}, {"1x", false},      {"1,0", false},
                          {"0.99", false}, {"-1", false},  {"Infinity", false}};
    for (const Case& c : cases)
        EXPECT_EQ(OffersRimEditor(c.setting), c.offered) << c.setting;
}

} // namespace
