// A preset file dropped on the real pitwright.exe while the real game stand-in runs: the drop
// reaches the game as a load does, and a drop the window does not take is answered in a message.
#include "car_editor/car_preset.h"
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace car_editor;
namespace dialogs = file_dialog_driver;

// The shell gives the names wide: a folder and a name outside the system's code page come through.
TEST(DropEndToEnd, CarPresetDroppedOnTheMainWindowReachesTheGame) {
    const std::string folder = settings::ProgramFolder() + "\\dropped Łódź 東京";
    std::filesystem::create_directories(FsPath(folder));
    const std::string path = folder + "\\XR GT Turbo 東京.pwcp";
    WriteBytes(path, car_editor::EncodeCarPreset(
                         {"XRT", 2, 2.25f, 301.5f, 298.75f, 7250, 5, 2, 1, "Dropped"}));
    const StandInProcess game("--car XRT");
    const GameMemory memory(game);
    PitwrightProcess app;
    // The panel's caption names a car before any has been read: the power box tells.
    const float power = memory.single("XRT", "Offset_HP");
    ASSERT_NE(power, 301.5f);
    ASSERT_TRUE(app.waitUntil([&] {
        return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
               ReadValueText(app.text(app.control(MainControl::PowerBox)),
                             ui::DecimalSeparator()) == power;
    }));

    app.dropFiles(app.window(), {path});
    // One Apply writes the values one after the other: the test waits for the last it checks.
    EXPECT_TRUE(app.waitUntil([&] {
        return memory.single("XRT", "Offset_HP") == 301.5f &&
               memory.single("XRT", "Offset_PB") == 7250.0f &&
               memory.byte("XRT", "Offset_Cylinder") == 6;
    }));
    EXPECT_EQ(memory.single("XRT", "Offset_HP"), 301.5f);
    EXPECT_EQ(memory.single("XRT", "Offset_PB"), 7250.0f);
    EXPECT_EQ(memory.byte("XRT", "Offset_Cylinder"), 6);
    EXPECT_EQ(app.text(app.control(MainControl::CommentBox)), "Dropped");

    // Two files: the window says what it takes, and the game keeps what it has.
    memory.writeSingle("XRT", "Offset_HP", 200);
    app.dropFiles(app.window(), {path, path});
    const auto box = dialogs::WaitForMessageBox(app.processId(), app.window());
    ASSERT_TRUE(box) << "no message box over the main window";
    EXPECT_EQ(box->text, "This window takes one car preset file (*.pwcp) at a time.");
    dialogs::Press(box->window, IDOK);
    EXPECT_TRUE(dialogs::WaitUntilClosed(box->window));
    EXPECT_EQ(memory.single("XRT", "Offset_HP"), 200.0f);
    std::filesystem::remove_all(FsPath(folder));
}

} // namespace
