// A game byte that none of a row's choices shows leaves the row without a choice: it shows none,
// Apply leaves its address alone and Save refuses it, until the player picks a choice.
#include "car_editor/main_controls.h"
#include "settings/settings_file.h"
#include "tests/win/editor_fixture.h"

#include <filesystem>

namespace {

using car_editor::MainControl;

struct Case {
    const char* label; // the row's label, as Save names it
    MainControl control;
    std::vector<const char*> keys; // the addresses that Apply writes
    std::uint8_t code;             // a byte without a choice
    std::uint8_t chosen;           // the byte that the player's choice writes
};

// Every row's value, none of them as the car below has it.
const fake::CarValues kEveryValue{.driveTrain = 3, .turbo = 13, .engine = 2, .cylinders = 6};

fake::CarValues WithByte(const Case& c) {
    fake::CarValues values{.driveTrain = 1, .turbo = 12, .engine = 0, .cylinders = 4};
    const std::string key = c.keys.front();
    if (key == "Offset_DT") values.driveTrain = c.code;
    if (key == "Offset_Turbo") values.turbo = c.code;
    if (key == "Offset_Engine") values.engine = c.code;
    if (key == "Offset_Cylinder") values.cylinders = c.code;
    return values;
}

class NoChoiceTest : public MainWindowFixture, public testing::WithParamInterface<Case> {
  protected:
    bool ShowsNoChoice(HWND control) const {
        if (GetParam().control == MainControl::TurboBox)
            return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_INDETERMINATE &&
                   driver::Text(control) == "Unknown" && driver::Enabled(control);
        return driver::Selection(control) == -1;
    }
    // The player's choice: the second list entry, or a click that ticks the box.
    void Choose(HWND control) {
        if (GetParam().control == MainControl::TurboBox) return driver::Click(control);
        driver::Choose(control, 1);
    }

    driver::FileDialogs dialogs;
    const std::string presetPath = settings::ProgramFolder() + "\\no_choice.pwcp";
};

TEST_P(NoChoiceTest, RowShowsNoneAndIsNeitherWrittenNorSavedUntilThePlayerChooses) {
    const Case& c = GetParam();
    Load(kXfg, kEveryValue);
    Load(kUf1, WithByte(c));
    HWND control = Main(c.control);
    EXPECT_TRUE(ShowsNoChoice(control));

    driver::Type(Main(MainControl::PowerBox), "150");
    game.ForgetWrites();
    driver::Click(Main(MainControl::ApplyButton));
    EXPECT_TRUE(game.Written(kUf1.At("Offset_HP")));
    for (const char* key : c.keys) {
        EXPECT_FALSE(game.Written(kUf1.At(key))) << key;
        EXPECT_EQ(game.GetByte(kUf1.At(key)), key == c.keys.front() ? c.code : 0) << key;
    }
    EXPECT_TRUE(boxes.shown.empty());

    std::filesystem::remove(presetPath);
    dialogs.Choose(presetPath);
    driver::Click(Main(MainControl::SaveButton));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("The preset was not saved:", 0), 0u);
    EXPECT_NE(boxes.shown[0].text.find(c.label), std::string::npos) << boxes.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(presetPath));

    Choose(control);
    driver::Click(Main(MainControl::ApplyButton));
    for (const char* key : c.keys)
        EXPECT_EQ(game.GetByte(kUf1.At(key)), c.chosen) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NoChoiceTest,
    testing::Values(
        Case{"Drive Train:", MainControl::DriveTrainList, {"Offset_DT"}, 5, 2},
        Case{"Drive Train:", MainControl::DriveTrainList, {"Offset_DT"}, 255, 2},
        Case{"Engine:", MainControl::EngineLayoutList, {"Offset_Engine"}, 3, 1},
        Case{"Engine:", MainControl::EngineLayoutList, {"Offset_Engine"}, 255, 1},
        Case{"Engine:", MainControl::CylinderList, {"Offset_Cylinder", "Offset_CylinderMax"}, 0, 2},
        Case{
            "Engine:", MainControl::CylinderList, {"Offset_Cylinder", "Offset_CylinderMax"}, 13, 2},
        Case{"Turbo:", MainControl::TurboBox, {"Offset_Turbo"}, 7, 13},
        Case{"Turbo:", MainControl::TurboBox, {"Offset_Turbo"}, 255, 13}));

} // namespace
