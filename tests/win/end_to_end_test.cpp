// The real pitwright.exe against the real game stand-in: two processes of one Wine prefix (or one
// Windows session), the test driving Pitwright's windows as a player does and looking into the
// stand-in's memory to see what Pitwright read and wrote.
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "game_link/game_memory.h"
#include "game_link/hex_address.h"
#include "platform/system_reason.h"
#include "platform/text.h"
#include "rim_editor/rim_controls.h"
#include "rim_editor/rim_values.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace car_editor;

// The entries that the game's codes of the stand-in's cars show.
const std::map<int, std::string> kDriveTrains = {{1, "RWD"}, {2, "FWD"}, {3, "AWD"}};
const std::map<int, std::string> kEngineLayouts = {{0, "In-Line"}, {1, "Flat"}, {2, "V"}};
const std::string kNotRunning = "Live for Speed is not running.";
using rim_editor::kRimCount;

// The game code of a section: a two-letter code ends in a NUL.
std::string CarCode(std::string section) {
    section.resize(3, '\0');
    return section;
}

std::optional<float> BoxValue(const PitwrightProcess& app, MainControl box) {
    return ReadValueText(app.text(app.control(box)), ui::DecimalSeparator());
}

bool ShowsError(const PitwrightProcess& app, const std::string& message) {
    return PitwrightProcess::isVisible(app.control(MainControl::ErrorPanel)) &&
           !PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::ErrorMessage)) == message;
}

// The monitor titles the panel right after it has read the car, in the same tick.
bool ShowsCar(const PitwrightProcess& app, const std::string& car) {
    return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           !PitwrightProcess::isVisible(app.control(MainControl::ErrorPanel)) &&
           app.text(app.control(MainControl::SettingsPanel)) ==
               "Settings - " + Setting(car, "Name");
}

const char* RimEditorState(const PitwrightProcess& app) {
    const HWND rim = app.rimEditor();
    if (!rim) return "absent";
    return PitwrightProcess::isVisible(rim) ? "shown" : "hidden";
}

std::string Situation(const PitwrightProcess& app) {
    const bool error = PitwrightProcess::isVisible(app.control(MainControl::ErrorPanel));
    return std::string(error ? "error" : "settings") + " state; error panel: '" +
           app.text(app.control(MainControl::ErrorMessage)) + "', settings panel: '" +
           app.text(app.control(MainControl::SettingsPanel)) + "', rim editor " +
           RimEditorState(app);
}

// Every value control against the game's memory; returns how many boxes showed "Unknown".
int ExpectShowsValuesOf(const PitwrightProcess& app, const GameMemory& game,
                        const std::string& car) {
    SCOPED_TRACE(car);
    int unknown = 0;
    const std::pair<MainControl, const char*> floats[] = {
        {MainControl::EngineSizeBox, "Offset_EngineCC"},
        {MainControl::PowerBox, "Offset_HP"},
        {MainControl::TorqueBox, "Offset_Torque"},
        {MainControl::PowerbandBox, "Offset_PB"}};
    for (const auto& [box, key] : floats) {
        const bool known = Setting(car, key) != "0";
        if (known)
            EXPECT_EQ(BoxValue(app, box), game.single(car, key)) << key;
        else
            EXPECT_EQ(app.text(app.control(box)), kUnknown) << key;
        EXPECT_EQ(PitwrightProcess::isEnabled(app.control(box)), known) << key;
        unknown += !known;
    }
    EXPECT_EQ(app.text(app.control(MainControl::DriveTrainList)),
              kDriveTrains.at(game.byte(car, "Offset_DT")));
    const bool turbo = game.byte(car, "Offset_Turbo") == 13;
    EXPECT_EQ(app.isChecked(app.control(MainControl::TurboBox)), turbo);
    EXPECT_EQ(app.text(app.control(MainControl::TurboBox)), turbo ? "On" : "Off");
    EXPECT_EQ(app.text(app.control(MainControl::EngineLayoutList)),
              kEngineLayouts.at(game.byte(car, "Offset_Engine")));
    EXPECT_EQ(app.text(app.control(MainControl::CylinderList)),
              std::to_string(game.byte(car, "Offset_Cylinder")));
    EXPECT_EQ(PitwrightProcess::isEnabled(app.control(MainControl::RimEditorButton)),
              Setting(car, "RimEditor") == "1");
    return unknown;
}

TEST(EndToEnd, FollowsTheGameStartingAndClosing) {
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsError(app, kNotRunning); })) << Situation(app);
    EXPECT_EQ(app.rimEditor(), nullptr);

    std::optional<StandInProcess> game(std::in_place, "--car FZR");
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FZR"); })) << Situation(app);
    EXPECT_EQ(BoxValue(app, MainControl::PowerBox), GameMemory(*game).single("FZR", "Offset_HP"));

    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_STREQ(RimEditorState(app), "shown");

    game.reset();
    EXPECT_TRUE(app.waitUntil([&] { return ShowsError(app, kNotRunning) && !app.rimEditor(); }))
        << Situation(app);
}

// Two games at once: when the one that Pitwright holds quits, it follows the other.
TEST(EndToEnd, FollowsTheGameThatRemainsWhenTheHeldOneQuits) {
    std::optional<StandInProcess> first(std::in_place, "--car XRT");
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "XRT"); })) << Situation(app);

    const StandInProcess second("--car FXO");
    const GameMemory memory(second);
    first.reset();
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); })) << Situation(app);
    EXPECT_EQ(BoxValue(app, MainControl::PowerBox), memory.single("FXO", "Offset_HP"));

    app.setText(app.control(MainControl::PowerBox), Number("321", "5"));
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(memory.single("FXO", "Offset_HP"), 321.5f);
}

TEST(EndToEnd, ShowsEverySupportedCarAndSaysWhyItCannotShowOne) {
    const StandInProcess game("--car BF1");
    const GameMemory memory(game);
    PitwrightProcess app;
    const std::string unsupported = "The Car 'BF1' is not supported yet.";
    ASSERT_TRUE(app.waitUntil([&] { return ShowsError(app, unsupported); })) << Situation(app);

    game.selectCar(std::string(3, '\0'));
    ASSERT_TRUE(app.waitUntil([&] { return ShowsError(app, "Please select a car."); }))
        << Situation(app);

    const std::vector<std::string> cars = SupportedCars();
    ASSERT_GE(cars.size(), 2u);
    int unknownBoxes = 0;
    for (const std::string& car : cars) {
        game.selectCar(CarCode(car));
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, car); })) << Situation(app);
        unknownBoxes += ExpectShowsValuesOf(app, memory, car);
    }
    EXPECT_GT(unknownBoxes, 0) << "no car of the default Settings.ini lacks a value";

    // Coming back to a car reads the game again: what it holds now, not what was shown before.
    const std::string& first = cars.front();
    memory.writeSingle(first, "Offset_HP", 301.25f);
    game.selectCar(CarCode(first));
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, first); })) << Situation(app);
    EXPECT_EQ(app.text(app.control(MainControl::PowerBox)), Number("301", "25"));
}

TEST(EndToEnd, ApplyWritesTheEditedValuesIntoTheGame) {
    const StandInProcess game("--car FXO");
    const GameMemory memory(game);
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); })) << Situation(app);
    const float torque = memory.single("FXO", "Offset_Torque");
    ASSERT_NE(memory.byte("FXO", "Offset_Cylinder"), 8);
    ASSERT_EQ(memory.byte("FXO", "Offset_Turbo"), 13);

    app.setText(app.control(MainControl::EngineSizeBox), Number("2", "5"));
    app.setText(app.control(MainControl::PowerBox), Number("333", "5"));
    app.select(app.control(MainControl::EngineLayoutList), 2);
    app.select(app.control(MainControl::CylinderList), 7);
    app.select(app.control(MainControl::DriveTrainList), 2);
    app.click(app.control(MainControl::TurboBox));
    EXPECT_EQ(app.text(app.control(MainControl::TurboBox)), "Off");
    ASSERT_TRUE(PitwrightProcess::isEnabled(app.control(MainControl::ApplyButton)));
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.control(MainControl::ApplyButton)));

    EXPECT_EQ(memory.single("FXO", "Offset_EngineCC"), 2.5f);
    EXPECT_EQ(memory.single("FXO", "Offset_EngineMax"), 2.5f);
    EXPECT_EQ(memory.single("FXO", "Offset_HP"), 333.5f);
    EXPECT_EQ(memory.single("FXO", "Offset_Torque"), torque);
    EXPECT_EQ(memory.byte("FXO", "Offset_Engine"), 2);
    EXPECT_EQ(memory.byte("FXO", "Offset_Cylinder"), 8);
    EXPECT_EQ(memory.byte("FXO", "Offset_CylinderMax"), 8);
    EXPECT_EQ(memory.byte("FXO", "Offset_DT"), 3);
    EXPECT_EQ(memory.byte("FXO", "Offset_Turbo"), 12);
}

bool IsWhole(float value) {
    return std::floor(value) == value;
}

TEST(EndToEnd, RimEditorShowsAndWritesTheRimValues) {
    const StandInProcess game("--car XFG");
    const GameMemory memory(game);
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "XFG"); })) << Situation(app);
    EXPECT_STRNE(RimEditorState(app), "shown");

    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_STREQ(RimEditorState(app), "shown");
    EXPECT_EQ(app.text(app.rimControl(rim_editor::RimControl::Panel)), "Rim Editor - XF GTI");
    // The stand-in's XFG holds halfway values too: their sliders stand at the even neighbour,
    // and their labels show the game's value.
    std::vector<float> read;
    for (int i = 0; i < kRimCount; ++i) {
        const float value = memory.single("XFG", rim_editor::RimKey(i));
        read.push_back(value);
        const int expected = static_cast<int>(std::nearbyint(value));
        EXPECT_EQ(PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(i))), expected)
            << rim_editor::RimKey(i) << " holds " << value;
        EXPECT_EQ(app.text(app.rimControl(rim_editor::ValueLabel(i))),
                  IsWhole(value) ? std::to_string(expected)
                                 : ValueText(value, ui::DecimalSeparator()))
            << rim_editor::RimKey(i);
    }
    const auto halfway = std::ranges::find_if_not(read, IsWhole);
    ASSERT_NE(halfway, read.end()) << "the stand-in's XFG has no halfway rim value";

    constexpr int moved = 4;
    ASSERT_TRUE(IsWhole(read[moved]));
    const int before = PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(moved)));
    ASSERT_LT(before, 24);
    app.stepSliderRight(app.rimControl(rim_editor::Slider(moved)));
    EXPECT_EQ(app.text(app.rimControl(rim_editor::ValueLabel(moved))), std::to_string(before + 1));
    app.click(app.rimControl(rim_editor::RimControl::ApplyButton));
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.rimControl(rim_editor::RimControl::ApplyButton)));

    // The whole numbers that the sliders hold are written; the halfway values stay as they were.
    EXPECT_EQ(memory.single("XFG", rim_editor::RimKey(moved)), static_cast<float>(before + 1));
    for (int i = 0; i < kRimCount; ++i) {
        const float value = read[static_cast<std::size_t>(i)];
        const int slider = PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(i)));
        EXPECT_EQ(memory.single("XFG", rim_editor::RimKey(i)),
                  IsWhole(value) ? static_cast<float>(slider) : value)
            << rim_editor::RimKey(i);
    }

    // A halfway row that the player moves is written as its slider shows it.
    const int halfwayRow = static_cast<int>(halfway - read.begin());
    app.stepSliderRight(app.rimControl(rim_editor::Slider(halfwayRow)));
    const int chosen =
        PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(halfwayRow)));
    EXPECT_EQ(app.text(app.rimControl(rim_editor::ValueLabel(halfwayRow))), std::to_string(chosen));
    app.click(app.rimControl(rim_editor::RimControl::ApplyButton));
    EXPECT_EQ(memory.single("XFG", rim_editor::RimKey(halfwayRow)), static_cast<float>(chosen));

    EXPECT_TRUE(app.close()) << "the open rim editor kept the program from ending";
}

// A player corrects addresses of the shown car in Settings.ini by hand, for the same build: XRT's
// power and first rim moved to where FZR keeps its own. The Apply that finds the change writes at
// none of the four places and says why; both windows show the car as it stands at the new
// addresses, and the Apply after that writes there.
TEST(EndToEnd, AddressesEditedByHandForTheSameBuildAreReadBeforeAnythingIsWritten) {
    namespace dialogs = file_dialog_driver;
    const OwnPitwrightFolder folder;
    const StandInProcess game("--car XRT");
    const RawMemory memory(game);
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "XRT"); })) << Situation(app);
    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_STREQ(RimEditorState(app), "shown");

    const auto address = [](const char* car, const char* key) {
        return game_link::ParseHexAddress(Setting(car, key));
    };
    const char* const keys[] = {"Offset_HP", "Offset_Rims1"};
    const auto everyPlace = [&] {
        std::vector<std::string> bytes;
        for (const char* key : keys)
            for (const char* car : {"XRT", "FZR"})
                bytes.push_back(memory.bytes(address(car, key), 4));
        return bytes;
    };
    const std::vector<std::string> before = everyPlace();
    const std::string readAgain =
        "Settings.ini changed: the car was read again. Check the values and apply again.";

    // Apply is posted right after the edit: no tick runs before a posted message, but one that
    // was running as the file changed finds the change itself and reads the car again, and Apply
    // then finds nothing to say. The edit is then made once more, back to the other place.
    const char* movedTo = "XRT";
    const char* movedFrom = nullptr;
    std::optional<dialogs::MessageBoxView> box;
    for (int attempt = 0; attempt < 3 && !box; ++attempt) {
        movedFrom = std::exchange(movedTo, attempt % 2 == 0 ? "FZR" : "XRT");
        app.setText(app.control(MainControl::PowerBox), Number("333", "5"));
        for (const char* key : keys)
            folder.set("XRT", key, Setting(movedTo, key));
        PostMessageA(app.control(MainControl::ApplyButton), BM_CLICK, 0, 0);
        box = dialogs::WaitForMessageBox(app.processId(), app.window());
    }
    ASSERT_TRUE(box) << dialogs::DescribeWindows(app.processId());
    EXPECT_EQ(box->text, readAgain);
    dialogs::Press(box->window, IDOK);
    ASSERT_TRUE(dialogs::WaitUntilClosed(box->window));
    EXPECT_EQ(everyPlace(), before);
    EXPECT_EQ(BoxValue(app, MainControl::PowerBox), memory.single(address(movedTo, "Offset_HP")));
    EXPECT_EQ(PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(0))),
              rim_editor::SliderValue(memory.single(address(movedTo, "Offset_Rims1"))));
    EXPECT_STREQ(RimEditorState(app), "shown");

    const std::string left = memory.bytes(address(movedFrom, "Offset_HP"), 4);
    app.setText(app.control(MainControl::PowerBox), Number("333", "5"));
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(memory.single(address(movedTo, "Offset_HP")), 333.5f);
    EXPECT_EQ(memory.bytes(address(movedFrom, "Offset_HP"), 4), left);
}

TEST(EndToEnd, WrongGameBuildNamesTheRequiredVersion) {
    const std::string title = Setting("Settings", "VersionTitle");
    ASSERT_NE(title, "0");
    const StandInProcess game("--wrong-build");
    PitwrightProcess app;
    EXPECT_TRUE(app.waitUntil([&] {
        return ShowsError(app,
                          "Invalid Live for Speed Version, Patch '" + title + "' is required.");
    })) << Situation(app);
}

// A Polish or Japanese player's folder on an English Windows: Ł and 東 are outside code page 1252.
// Pitwright finds its Settings.ini there and edits the car; a Settings.ini that is missing or
// cannot be read is named with the folder, not taken for another game build (Patch '0').
TEST(EndToEnd, FolderOutsideTheCodePageHoldsTheSettingsAndIsNamedWhenTheyCannotBeRead) {
    const OwnPitwrightFolder folder("Pitwright Łódź 東京");
    ASSERT_FALSE(platform::FitsAnsi(folder.path())) << "the code page has every character of it";
    const std::string settings = folder.path() + "\\Settings.ini";
    const std::string aside = folder.path() + "\\Settings.kept";
    std::optional<StandInProcess> game(std::in_place, "--car FXO");
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); })) << Situation(app);
    app.setText(app.control(MainControl::PowerBox), Number("321", "5"));
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(GameMemory(*game).single("FXO", "Offset_HP"), 321.5f);

    struct Case {
        const char* what;
        std::function<void()> make;
        std::string message;
    };
    const Case cases[] = {
        {"missing", [&] { std::filesystem::rename(FsPath(settings), FsPath(aside)); },
         "Settings.ini was not found in '" + folder.path() + "'."},
        {"a folder",
         [&] {
             std::filesystem::rename(FsPath(settings), FsPath(aside));
             std::filesystem::create_directory(FsPath(settings));
         },
         "Settings.ini in '" + folder.path() +
             "' cannot be read: " + platform::SystemReason(ERROR_ACCESS_DENIED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is looked at when Pitwright attaches to a game.
        game.reset();
        c.make();
        game.emplace("--car FXO");
        EXPECT_TRUE(app.waitUntil([&] { return ShowsError(app, c.message); })) << Situation(app);
        EXPECT_FALSE(PitwrightProcess::isVisible(app.control(MainControl::FindAddressesButton)));
        std::filesystem::remove(FsPath(settings));
        std::filesystem::rename(FsPath(aside), FsPath(settings));
        EXPECT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); })) << Situation(app);
    }
}

// Presses a button whose command may show a message box (a sent click would wait for it to
// close), and returns the message box that owner shows, closed again; "" when none shows.
std::string MessageOfClick(const PitwrightProcess& app, HWND button, HWND owner) {
    PostMessageA(button, BM_CLICK, 0, 0);
    const auto box = file_dialog_driver::WaitForMessageBox(app.processId(), owner);
    if (!box) return "";
    file_dialog_driver::Press(box->window, IDOK);
    EXPECT_TRUE(file_dialog_driver::WaitUntilClosed(box->window));
    return box->text;
}

// FF00 lies in memory that no process maps: the game refuses a write there.
TEST(EndToEnd, ApplyNamesTheValuesThatTheGameRefusedAndStaysEnabled) {
    const OwnPitwrightFolder folder;
    folder.set("XFG", "Offset_EngineMax", "FF00");
    folder.set("XFG", "Offset_Rims5", "FF00");
    const StandInProcess game("--car XFG");
    const GameMemory memory(game);
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "XFG"); })) << Situation(app);
    const std::string refused =
        "(Offset_EngineMax at FF00): " + platform::SystemReason(ERROR_ACCESS_DENIED);

    const float engineMax = memory.single("XFG", "Offset_EngineMax");
    app.setText(app.control(MainControl::PowerBox), Number("201", "5"));
    app.setText(app.control(MainControl::EngineSizeBox), Number("1", "75"));
    EXPECT_EQ(MessageOfClick(app, app.control(MainControl::ApplyButton), app.window()),
              "These values were not applied:\r\nEngine Size " + refused);
    EXPECT_TRUE(PitwrightProcess::isEnabled(app.control(MainControl::ApplyButton)));
    EXPECT_EQ(memory.single("XFG", "Offset_HP"), 201.5f);
    EXPECT_EQ(memory.single("XFG", "Offset_EngineCC"), 1.75f);
    EXPECT_EQ(memory.single("XFG", "Offset_EngineMax"), engineMax) << "not Pitwright's address";

    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_STREQ(RimEditorState(app), "shown");
    app.stepSliderRight(app.rimControl(rim_editor::Slider(6)));
    const int moved = PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(6)));
    EXPECT_EQ(
        MessageOfClick(app, app.rimControl(rim_editor::RimControl::ApplyButton), app.rimEditor()),
        "These values were not applied:\r\nOption 5 (Offset_Rims5 at FF00): " +
            platform::SystemReason(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(PitwrightProcess::isEnabled(app.rimControl(rim_editor::RimControl::ApplyButton)));
    EXPECT_EQ(memory.single("XFG", rim_editor::RimKey(6)), static_cast<float>(moved));
}

} // namespace
