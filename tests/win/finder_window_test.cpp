// A new game build, end to end: pitwright.exe with the shipped Settings.ini against the stand-in
// playing a later build. The player finds the new addresses in the window that the version
// message offers, selects cars when asked, saves the new Settings.ini, and edits the car. What
// the game cannot be made to do, the seams do, with the windows in this process.
#include "address_finder/address_keys.h"
#include "address_finder/finder_controls.h"
#include "address_finder/finder_window.h"
#include "address_finder/known_values.h"
#include "car_editor/main_controls.h"
#include "car_editor/main_window.h"
#include "game_link/game_memory.h"
#include "game_link/game_platform.h"
#include "game_link/hex_address.h"
#include "platform/text.h"
#include "remote_windows/window_search.h"
#include "settings/settings_file.h"
#include "stand_in/builds.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/finder_promise.h"
#include "tests/win/huge_region.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace dialogs = file_dialog_driver;
using address_finder::FinderControl;
using car_editor::MainControl;

const stand_in::Build& k07G = stand_in::kBuilds[1];

const std::string kSelectAnotherCar = "To confirm where the game keeps the selected car's code, "
                                      "select another car in Live for Speed.";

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

std::string Hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(address));
    return text;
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

// The finder window, opened from the version message as the player opens it, once its search has
// run; nullptr when it does not show. The search runs inside the click: posted, so that the test
// can watch it.
HWND OpenFinder(const PitwrightProcess& app) {
    PostMessageA(app.control(MainControl::FindAddressesButton), BM_CLICK, 0, 0);
    HWND finder = nullptr;
    app.waitUntil([&] {
        finder = FindTopLevel(app.processId(), "Find Addresses", true);
        const std::string status =
            finder ? app.text(FindDescendant(finder, FinderControl::Status)) : "";
        return !status.empty() && !status.starts_with("Reading");
    });
    return finder;
}

// Started with the car whose code the stale copy holds too, and asked to select another one.
// Pitwright's folder is outside the system's code page, as a Polish or Japanese player's may be on
// an English Windows: the search reads the Settings.ini there, and keeps and writes it there.
TEST(FinderWindow, FindsTheMovedBuildThroughOneCarChangeAndItsSettingsAttach) {
    const OwnPitwrightFolder folder("Pitwright Łódź 東京");
    const std::string settings = folder.path() + "\\Settings.ini";
    const Bytes shipped = ReadBytes(settings);
    const std::string knownValues = folder.path() + "\\KnownValues.ini";
    const StandInProcess game("--build 0.7G-standin --car XRT");
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsWrongBuild(app); }));

    const HWND finder = OpenFinder(app);
    ASSERT_TRUE(finder) << dialogs::DescribeWindows(app.processId());
    const auto control = [&](FinderControl id) { return FindDescendant(finder, id); };
    EXPECT_EQ(app.text(control(FinderControl::Status)), kSelectAnotherCar);
    EXPECT_FALSE(PitwrightProcess::isEnabled(control(FinderControl::SaveButton)));

    game.selectCar("FXO");
    ASSERT_TRUE(app.waitUntil([&] { return !app.text(control(FinderControl::Summary)).empty(); }))
        << app.text(control(FinderControl::Status));
    const std::string summary = app.text(control(FinderControl::Summary));
    EXPECT_NE(summary.find("The car values moved by +0x2340."), std::string::npos) << summary;
    EXPECT_NE(summary.find("The selected car's code is at 668D70."), std::string::npos) << summary;
    ASSERT_TRUE(PitwrightProcess::isEnabled(control(FinderControl::SaveButton)));

    app.setText(control(FinderControl::TitleBox), "0.7G-standin");
    // Save as the player does: the dialog, where the file is taken, and its question whether to
    // replace it.
    const auto save = [&] {
        PostMessageA(control(FinderControl::SaveButton), BM_CLICK, 0, 0);
        const HWND dialog = dialogs::WaitForFileDialog(app.processId());
        ASSERT_TRUE(dialog) << dialogs::DescribeWindows(app.processId());
        EXPECT_EQ(dialogs::ReadFileDialog(dialog).fileName, "Settings.ini");
        dialogs::ChooseFile(dialog, settings);
        const auto question = dialogs::WaitForMessageBox(app.processId(), dialog);
        ASSERT_TRUE(question);
        dialogs::Press(question->window, IDYES);
        ASSERT_TRUE(dialogs::WaitUntilClosed(dialog));
    };

    // Held open by another program, Settings.ini cannot be replaced: the copy kept of it goes
    // again.
    {
        const std::unique_ptr<void, decltype(&CloseHandle)> held(
            CreateFileW(platform::WideFromUtf8(settings).c_str(), GENERIC_READ, FILE_SHARE_READ,
                        nullptr, OPEN_EXISTING, 0, nullptr),
            CloseHandle);
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        save();
        const auto warning = dialogs::WaitForMessageBox(app.processId(), finder);
        ASSERT_TRUE(warning) << dialogs::DescribeWindows(app.processId());
        EXPECT_TRUE(warning->text.starts_with("Could not write '" + settings + "':"))
            << warning->text;
        EXPECT_FALSE(
            std::filesystem::exists(FsPath(folder.path() + "\\Settings-0.7F-standin.ini")));
        EXPECT_FALSE(std::filesystem::exists(FsPath(knownValues)));
        EXPECT_EQ(ReadBytes(settings), shipped);
        dialogs::Press(warning->window, IDOK);
        ASSERT_TRUE(dialogs::WaitUntilClosed(warning->window));
        EXPECT_TRUE(PitwrightProcess::isEnabled(control(FinderControl::SaveButton)));
    }

    save();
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

    // The values of the cars found are kept beside it, for the next patch, under the new build.
    const std::string afterSave = app.text(control(FinderControl::Summary));
    EXPECT_NE(afterSave.find("\r\nThe values of the cars found are kept in '" + knownValues +
                             "' for patch 0.7G-standin"),
              std::string::npos)
        << afterSave;
    const Bytes keptValues = ReadBytes(knownValues);
    const std::vector<address_finder::KnownCar> known = address_finder::KnownCarsOf(
        std::string(keptValues.begin(), keptValues.end()),
        {"0.7G-standin",
         game_link::ParseHexAddress(Lookup(settings, "Settings", "VersionOffset"))});
    const address_finder::KnownCar* fxo = address_finder::FindKnownCar(known, "FXO");
    ASSERT_TRUE(fxo) << std::string(keptValues.begin(), keptValues.end());
    const auto power = std::ranges::find(fxo->values, *address_finder::FindAddressKey("Offset_HP"),
                                         &address_finder::KnownValue::key);
    ASSERT_NE(power, fxo->values.end());
    EXPECT_EQ(address_finder::FloatFromBytes(power->bytes),
              SingleAt(game, MovedAddress("FXO", "Offset_HP")));

    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); }));
    app.setText(app.control(MainControl::PowerBox), "321");
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(SingleAt(game, MovedAddress("FXO", "Offset_HP")), 321.0f);
}

// A player who viewed a few cars on the shipped build, after a patch of a form that known values
// must see through, finds the new addresses in the window, changing car when asked, and saves
// them: each car is written with its right addresses or left out, and the car that the player
// drives is edited where the build keeps it.
TEST(FinderWindow, KnownValuesThroughAPatchOfTheirFormAreSavedRightOrLeftOut) {
    struct Case {
        const char* build;
        std::vector<std::string> viewed;
        const char* driven; // the car the player changes to when asked
        // Read from the rules of the search before its core was rewritten to them: the lead checks
        // these against the new core. Any other car may be found, or left out.
        std::set<std::string> found;
    };
    const Case cases[] = {
        // The rims in a table of their own, moved by another shift than the engine records.
        {"0.7O-standin", {"XRT", "FO8"}, "FO8", {"XRT", "RB4", "FXO", "FO8"}},
        // One car known, and a new car holding its engine from before the patch raised it.
        {"0.7P-standin", {"FXO"}, "FXO", {"FXO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        const stand_in::Build* build = stand_in::FindBuild(c.build);
        ASSERT_TRUE(build);
        const std::string title(c.build);
        const OwnPitwrightFolder folder;
        const std::string settings = folder.path() + "\\Settings.ini";
        const std::string kept = folder.path() + "\\Settings-0.7F-standin.ini";
        WriteText(folder.path() + "\\KnownValues.ini",
                  finder_promise::KnownValuesOnTheSettingsBuild(c.viewed));
        const StandInProcess game("--build " + title + " --car XRT");
        PitwrightProcess app(folder.path());
        ASSERT_TRUE(app.waitUntil([&] { return ShowsWrongBuild(app); }));

        const HWND finder = OpenFinder(app);
        ASSERT_TRUE(finder) << dialogs::DescribeWindows(app.processId());
        const auto control = [&](FinderControl id) { return FindDescendant(finder, id); };
        EXPECT_EQ(app.text(control(FinderControl::Status)), kSelectAnotherCar);
        game.selectCar(c.driven);
        ASSERT_TRUE(app.waitUntil([&] {
            return PitwrightProcess::isEnabled(control(FinderControl::SaveButton));
        })) << app.text(control(FinderControl::Status));

        app.setText(control(FinderControl::TitleBox), title);
        PostMessageA(control(FinderControl::SaveButton), BM_CLICK, 0, 0);
        const HWND dialog = dialogs::WaitForFileDialog(app.processId());
        ASSERT_TRUE(dialog) << dialogs::DescribeWindows(app.processId());
        dialogs::ChooseFile(dialog, settings);
        const auto question = dialogs::WaitForMessageBox(app.processId(), dialog);
        ASSERT_TRUE(question);
        dialogs::Press(question->window, IDYES);
        ASSERT_TRUE(dialogs::WaitUntilClosed(dialog));
        ASSERT_TRUE(app.waitUntil([&] {
            return app.text(control(FinderControl::Status)).starts_with("Saved as '" + settings);
        })) << app.text(control(FinderControl::Status));

        const std::set<std::string> found =
            finder_promise::ExpectThePromise(settings, kept, *build, title);
        for (const std::string& car : c.found)
            EXPECT_TRUE(found.contains(car)) << car << " is left out";
        finder_promise::ExpectTheValuesOfTheCarsFoundKept(folder.path() + "\\KnownValues.ini",
                                                          settings, RawMemory(game), found);

        // The next tick attaches with the saved file: the power typed lands where the build keeps
        // the driven car's.
        if (!found.contains(c.driven)) continue;
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, c.driven); }));
        const std::uint32_t power = *build->Place(
            c.driven, "Offset_HP", game_link::ParseHexAddress(Setting(c.driven, "Offset_HP")));
        app.setText(app.control(MainControl::PowerBox), "321");
        app.click(app.control(MainControl::ApplyButton));
        EXPECT_EQ(SingleAt(game, power), 321.0f);
    }
}

// Started with no car selected, the real place of the car code holds none: the first car the
// player selects puts a code there, but only a change to another car confirms it. A stale copy
// of the car code that holds the last session's car is never taken for it.
TEST(FinderWindow, ConfirmsTheCarCodeByAChangeOfCarNeverByItsStaleCopy) {
    struct Case {
        const char* standIn; // after --build 0.7G-standin
        std::string firstStatus;
    };
    const Case cases[] = {
        {"--car none --last-car FXO", kSelectAnotherCar},
        {"--car none", "Select a car in Live for Speed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standIn);
        const OwnPitwrightFolder folder;
        const StandInProcess game("--build 0.7G-standin " + std::string(c.standIn));
        PitwrightProcess app(folder.path());
        ASSERT_TRUE(app.waitUntil([&] { return ShowsWrongBuild(app); }));
        const HWND finder = OpenFinder(app);
        ASSERT_TRUE(finder) << dialogs::DescribeWindows(app.processId());
        const auto status = [&] { return app.text(FindDescendant(finder, FinderControl::Status)); };
        const auto saveOffered = [&] {
            return PitwrightProcess::isEnabled(FindDescendant(finder, FinderControl::SaveButton));
        };
        EXPECT_EQ(status(), c.firstStatus);
        EXPECT_FALSE(saveOffered());

        game.selectCar("XRT");
        ASSERT_TRUE(app.waitUntil([&] { return status() == kSelectAnotherCar; })) << status();
        // A few looks at the game, each of which could have taken the place.
        Sleep(1000);
        EXPECT_EQ(status(), kSelectAnotherCar);
        EXPECT_FALSE(saveOffered());
        EXPECT_EQ(app.text(FindDescendant(finder, FinderControl::Summary)), "");

        game.selectCar("UF1");
        ASSERT_TRUE(app.waitUntil([&] { return saveOffered(); })) << status();
        const std::string summary = app.text(FindDescendant(finder, FinderControl::Summary));
        const std::string carCode = "668D70";
        ASSERT_EQ(Hex(stand_in::Moved(0x668D30, k07G.carCode)), carCode);
        EXPECT_NE(summary.find("The selected car's code is at " + carCode + "."), std::string::npos)
            << summary;
    }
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
    EXPECT_FALSE(std::filesystem::exists(FsPath(folder.path() + "\\Settings-0.7F-standin.ini")));
}

// The windows in this process, with the Settings.ini that describes the stand-in's first build.
class FinderInThisProcess : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileA((StandInProcess::binFolder() + "\\Settings.ini").c_str(),
                              settings::SettingsPath().c_str(), FALSE));
    }
    void TearDown() override { ui::g_fileDialog = savedDialog_; }

    static HWND Finder() { return FindTopLevel(GetCurrentProcessId(), "Find Addresses", true); }
    static std::string Text(FinderControl control) {
        return ui::Text(FindDescendant(Finder(), control));
    }
    static bool SaveOffered() {
        return IsWindowEnabled(FindDescendant(Finder(), FinderControl::SaveButton)) != FALSE;
    }

    // Runs this thread's windows, their timers included, until condition holds; false when it does
    // not within 10 s.
    static bool PumpUntil(const std::function<bool()>& condition) {
        for (int waited = 0; waited < 10000; waited += 10) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            if (condition()) return true;
            Sleep(10);
        }
        return false;
    }

  private:
    ui::FileDialogFunction savedDialog_ = ui::g_fileDialog;
};

// Two games run: the main window reports the build of the one that was on top at its last tick,
// and the other one, of the build that Settings.ini describes, is on top when the player presses
// Find Addresses... (no tick runs between: nothing here runs this thread's timers). The search
// reads the game reported, which asks for a change of car, not the other, which it would find at
// once.
TEST_F(FinderInThisProcess, SearchesTheGameWhoseBuildTheMainWindowReports) {
    const StandInProcess reported("--build 0.7G-standin --car XRT");
    game_link::WindowsGamePlatform platform;
    car_editor::MainWindow main(platform);
    main.Show();
    SetWindowPos(reported.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    main.OnMonitorTick();
    const HWND findAddresses = main.Control(MainControl::FindAddressesButton);
    ASSERT_TRUE(IsWindowVisible(findAddresses));

    const StandInProcess other("--car FXO");
    SetWindowPos(other.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_EQ(FindWindowA(nullptr, "Live for Speed"), other.window());
    SendMessageA(findAddresses, BM_CLICK, 0, 0);
    ASSERT_TRUE(Finder());
    EXPECT_EQ(Text(FinderControl::Status), kSelectAnotherCar);
    EXPECT_EQ(Text(FinderControl::Summary), "");

    reported.selectCar("FXO");
    ASSERT_TRUE(PumpUntil(SaveOffered)) << Text(FinderControl::Status);
    const std::string summary = Text(FinderControl::Summary);
    EXPECT_NE(summary.find("The car values moved by +0x2340."), std::string::npos) << summary;
    EXPECT_NE(summary.find("The selected car's code is at 668D70."), std::string::npos) << summary;
}

// A 32-bit program has no room for a region of 1.75 GiB beside itself: the window says so.
TEST_F(FinderInThisProcess, ARegionTooLargeToHoldIsShownAsTheReason) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit program has room for any region of the game";
    const StandInProcess game("--car FXO");
    const HugeFirstRegion huge;
    address_finder::FinderWindow finder;
    finder.Show(game.processId());
    EXPECT_EQ(Text(FinderControl::Status), "The game's memory cannot be read: its region at 400000 "
                                           "of 1792 MiB is more than Pitwright can hold.");
    EXPECT_FALSE(SaveOffered());
}

// What fails unforeseen in a command of the window stops the search, and the window says why.
TEST_F(FinderInThisProcess, WhatStopsACommandIsShownInTheWindow) {
    const StandInProcess game("--car FXO");
    address_finder::FinderWindow finder;
    finder.Show(game.processId());
    ASSERT_TRUE(SaveOffered()) << Text(FinderControl::Status);
    ui::SetText(FindDescendant(Finder(), FinderControl::TitleBox), "0.7F-again");
    ui::g_fileDialog = [](HWND, ui::DialogKind, const std::string&, std::string&) -> bool {
        throw std::runtime_error("the dialog failed");
    };
    SendMessageA(FindDescendant(Finder(), FinderControl::SaveButton), BM_CLICK, 0, 0);
    EXPECT_EQ(Text(FinderControl::Status),
              "Finding addresses stopped: the dialog failed; no addresses were written.");
    EXPECT_FALSE(SaveOffered());
    EXPECT_TRUE(IsWindowEnabled(Finder()));
}

} // namespace
