// A new game build, end to end: pitwright.exe with the shipped Settings.ini against the stand-in
// playing a later build. The player finds the new addresses in the window that the version
// message offers, changes car once when asked, saves the new Settings.ini, and edits the car.
#include "address_finder/finder_controls.h"
#include "car_editor/main_controls.h"
#include "game_link/game_memory.h"
#include "game_link/hex_address.h"
#include "platform/text.h"
#include "remote_windows/window_search.h"
#include "stand_in/builds.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace dialogs = file_dialog_driver;
using address_finder::FinderControl;
using car_editor::MainControl;

const stand_in::Build& k07G = stand_in::kBuilds[1];

bool ShowsWrongBuild(const PitwrightProcess& app) {
    const HWND button = app.control(MainControl::FindAddressesButton);
    return PitwrightProcess::isVisible(app.control(MainControl::ErrorPanel)) &&
           app.text(app.control(MainControl::ErrorMessage)) ==
               "Invalid Live for Speed Version, Patch '0.7F-standin' is required." &&
           PitwrightProcess::isVisible(button) && app.text(button) == "Find Addresses\xE2\x80\xA6";
}

bool ShowsCar(const PitwrightProcess& app, const std::string& car) {
    return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::SettingsPanel)) ==
               "Settings - " + Setting(car, "Name");
}

// Where the build keeps a value of a car that the shipped Settings.ini places.
std::uint32_t MovedAddress(const std::string& car, const std::string& key) {
    return stand_in::Moved(game_link::ParseHexAddress(Setting(car, key)), k07G.CarShift(car));
}

float SingleAt(const StandInProcess& game, std::uint32_t address) {
    const HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, game.processId());
    float value = 0;
    ReadProcessMemory(process, reinterpret_cast<LPCVOID>(std::uintptr_t{address}), &value,
                      sizeof value, nullptr);
    CloseHandle(process);
    return value;
}

std::string Lookup(const std::string& file, const std::string& section, const std::string& key) {
    wchar_t value[256]{};
    GetPrivateProfileStringW(platform::WideFromUtf8(section).c_str(),
                             platform::WideFromUtf8(key).c_str(), L"0", value,
                             sizeof value / sizeof value[0], platform::WideFromUtf8(file).c_str());
    return platform::Utf8FromWide(value);
}

// Pitwright's folder is outside the system's code page, as a Polish or Japanese player's may be on
// an English Windows: the search reads the Settings.ini there, and keeps and writes it there.
TEST(FinderWindow, FindsTheMovedBuildThroughOneCarChangeAndItsSettingsAttach) {
    const OwnPitwrightFolder folder("Pitwright Łódź 東京");
    const std::string settings = folder.path() + "\\Settings.ini";
    const Bytes shipped = ReadBytes(settings);
    const StandInProcess game("--build 0.7G-standin --car XRT");
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsWrongBuild(app); }));

    // The search runs inside the click: posted, so that the test can watch it.
    PostMessageA(app.control(MainControl::FindAddressesButton), BM_CLICK, 0, 0);
    HWND finder = nullptr;
    const auto control = [&](FinderControl id) { return FindDescendant(finder, id); };
    ASSERT_TRUE(app.waitUntil([&] {
        finder = FindTopLevel(app.processId(), "Find Addresses", true);
        return finder && app.text(control(FinderControl::Status)).find("select another car") !=
                             std::string::npos;
    })) << (finder ? app.text(control(FinderControl::Status)) : "no window");
    EXPECT_FALSE(PitwrightProcess::isEnabled(control(FinderControl::SaveButton)));

    game.selectCar("FXO");
    ASSERT_TRUE(app.waitUntil([&] { return !app.text(control(FinderControl::Summary)).empty(); }))
        << app.text(control(FinderControl::Status));
    const std::string summary = app.text(control(FinderControl::Summary));
    EXPECT_NE(summary.find("The car values moved by +0x2340."), std::string::npos) << summary;
    EXPECT_NE(summary.find("The selected car's code is at 668D70."), std::string::npos) << summary;
    ASSERT_TRUE(PitwrightProcess::isEnabled(control(FinderControl::SaveButton)));

    app.setText(control(FinderControl::TitleBox), "0.7G-standin");
    PostMessageA(control(FinderControl::SaveButton), BM_CLICK, 0, 0);
    const HWND dialog = dialogs::WaitForFileDialog(app.processId());
    ASSERT_TRUE(dialog) << dialogs::DescribeWindows(app.processId());
    EXPECT_EQ(dialogs::ReadFileDialog(dialog).fileName, "Settings.ini");
    dialogs::ChooseFile(dialog, settings);
    const auto question = dialogs::WaitForMessageBox(app.processId(), dialog);
    ASSERT_TRUE(question);
    dialogs::Press(question->window, IDYES);
    ASSERT_TRUE(dialogs::WaitUntilClosed(dialog));
    // The file is written once the dialog has closed.
    ASSERT_TRUE(app.waitUntil([&] {
        return app.text(control(FinderControl::Status)).starts_with("Saved as '" + settings);
    })) << app.text(control(FinderControl::Status));
    EXPECT_EQ(app.text(control(FinderControl::Status)),
              "Saved as '" + settings + "'; the old file is kept as '" + folder.path() +
                  "\\Settings-0.7F-standin.ini'.");
    EXPECT_FALSE(PitwrightProcess::isEnabled(control(FinderControl::SaveButton)));

    EXPECT_EQ(ReadBytes(folder.path() + "\\Settings-0.7F-standin.ini"), shipped);
    EXPECT_EQ(Lookup(settings, "Settings", "VersionTitle"), "0.7G-standin");
    const Bytes saved = ReadBytes(settings);
    EXPECT_EQ(Lookup(settings, "Settings", "CarCodeOffset"), "668D70")
        << std::string(saved.begin(), saved.end());
    EXPECT_EQ(game_link::ParseHexAddress(Lookup(settings, "FXO", "Offset_HP")),
              MovedAddress("FXO", "Offset_HP"));

    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); }));
    app.setText(app.control(MainControl::PowerBox), "321");
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(SingleAt(game, MovedAddress("FXO", "Offset_HP")), 321.0f);
}

// One car whose turbo, engine layout and cylinders share a byte, which no game value can satisfy.
TEST(FinderWindow, RefusalSaysWhyAndLeavesSettingsAsTheyWere) {
    const OwnPitwrightFolder folder;
    const std::string settings = folder.path() + "\\Settings.ini";
    WriteText(settings, "[Settings]\r\nVersionOffset=5FF000\r\nVersionTitle=0.7F-standin\r\n"
                        "[XRT]\r\nName=XR GT Turbo\r\nOffset_HP=600020\r\nOffset_Turbo=600031\r\n"
                        "Offset_Engine=600031\r\nOffset_Cylinder=600031\r\n");
    const Bytes before = ReadBytes(settings);
    const StandInProcess game("--build 0.7G-standin --car XRT");
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsWrongBuild(app); }));

    app.click(app.control(MainControl::FindAddressesButton));
    const HWND finder = FindTopLevel(app.processId(), "Find Addresses", true);
    ASSERT_TRUE(finder);
    EXPECT_EQ(app.text(FindDescendant(finder, FinderControl::Status)),
              "No place in the game's memory fits the car values of Settings.ini; no addresses "
              "were written.");
    EXPECT_FALSE(PitwrightProcess::isEnabled(FindDescendant(finder, FinderControl::SaveButton)));
    EXPECT_EQ(ReadBytes(settings), before);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "\\Settings-0.7F-standin.ini"));
}

} // namespace
