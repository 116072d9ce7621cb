// While a dialog of either window is open, the held tick leaves both windows as the player saw
// them: neither may act on that, even when the game has changed meanwhile.
#include "car_editor/main_controls.h"
#include "rim_editor/rim_controls.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"

#include <gtest/gtest.h>

namespace {

namespace dialogs = file_dialog_driver;
using car_editor::MainControl;
using rim_editor::RimControl;

bool ShowsCar(const PitwrightProcess& app, const std::string& car) {
    return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::SettingsPanel)) ==
               "Settings - " + Setting(car, "Name");
}

bool RimEditorShows(const PitwrightProcess& app, const std::string& car) {
    return app.rimEditor() && PitwrightProcess::isVisible(app.rimEditor()) &&
           app.text(app.rimControl(RimControl::Panel)) == "Rim Editor - " + Setting(car, "Name");
}

bool BothEnabled(const PitwrightProcess& app) {
    return PitwrightProcess::isEnabled(app.window()) &&
           PitwrightProcess::isEnabled(app.rimEditor());
}

// The window's file dialog, opened by its button; the test fails when none opens.
HWND OpenDialog(const PitwrightProcess& app, HWND button) {
    // Posted: the dialog runs inside the click, and a sent click would wait for it to close.
    PostMessageA(button, BM_CLICK, 0, 0);
    const HWND dialog = dialogs::WaitForFileDialog(app.processId());
    EXPECT_TRUE(dialog) << dialogs::DescribeWindows(app.processId());
    return dialog;
}

void Cancel(HWND dialog) {
    dialogs::Press(dialog, IDCANCEL);
    ASSERT_TRUE(dialogs::WaitUntilClosed(dialog));
}

class FrozenWindowsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "XRT"); }));
        app.click(app.control(MainControl::RimEditorButton));
        ASSERT_TRUE(app.waitUntil([&] { return RimEditorShows(app, "XRT"); }));
    }

    const StandInProcess game{"--car XRT"};
    const GameMemory memory{game};
    PitwrightProcess app;
};

TEST_F(FrozenWindowsTest, RimApplyDuringAMainWindowDialogWritesNothingAndTheEditorFollowsAfter) {
    // A rim value moved but not applied: an Apply would write it.
    app.stepSliderRight(app.rimControl(rim_editor::Slider(0)));
    const float xrtRim = memory.single("XRT", "Offset_Rims1");
    const float fzrRim = memory.single("FZR", "Offset_Rims1");

    const HWND dialog = OpenDialog(app, app.control(MainControl::SaveButton));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.window()));
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.rimEditor()));
    game.selectCar("FZR");
    app.click(app.rimControl(RimControl::ApplyButton));
    EXPECT_EQ(memory.single("XRT", "Offset_Rims1"), xrtRim);
    EXPECT_EQ(memory.single("FZR", "Offset_Rims1"), fzrRim);

    Cancel(dialog);
    EXPECT_TRUE(app.waitUntil(
        [&] { return BothEnabled(app) && ShowsCar(app, "FZR") && RimEditorShows(app, "FZR"); }));
    EXPECT_EQ(PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(0))),
              static_cast<int>(fzrRim));
}

TEST_F(FrozenWindowsTest, MainApplyDuringARimEditorDialogWritesNothing) {
    app.setText(app.control(MainControl::PowerBox), "999");
    const float xrtPower = memory.single("XRT", "Offset_HP");
    const float fxoPower = memory.single("FXO", "Offset_HP");

    const HWND dialog = OpenDialog(app, app.rimControl(RimControl::LoadButton));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.window()));
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.rimEditor()));
    game.selectCar("FXO");
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(memory.single("XRT", "Offset_HP"), xrtPower);
    EXPECT_EQ(memory.single("FXO", "Offset_HP"), fxoPower);

    // A car without rims: the rim editor closes, as it does for every such car.
    Cancel(dialog);
    EXPECT_TRUE(app.waitUntil([&] {
        return ShowsCar(app, "FXO") && !app.rimEditor() &&
               PitwrightProcess::isEnabled(app.window());
    }));
}

} // namespace
