// Preset files end to end: the real pitwright.exe saves and loads them through the system's own
// open and save dialogs, which the test drives as a player does, while the real game stand-in
// shows whether a load reached the game.
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "game_link/game_memory.h"
#include "game_link/hex_address.h"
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

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace car_editor;
namespace dialogs = file_dialog_driver;

using rim_editor::kRimCount;
constexpr std::size_t kRimFileBytes = 58;
// What the file-type list of each dialog offers.
const std::string kCarPresetType = "Pitwright Car Preset (*.pwcp)";
const std::string kRimSaveType = "Pitwright Rim Preset(*.pwrp)";
const std::string kRimOpenType = "Pitwright Rim Preset (*.pwrp)";
constexpr UINT kSettleTimeoutMs = 10000;

// Every engine and drivetrain value of the car in the game: the floats, then the byte codes.
std::vector<double> CarInGame(const GameMemory& game, const std::string& car) {
    std::vector<double> values;
    for (const char* key :
         {"Offset_EngineCC", "Offset_EngineMax", "Offset_HP", "Offset_Torque", "Offset_PB"})
        values.push_back(game.single(car, key));
    for (const char* key :
         {"Offset_DT", "Offset_Turbo", "Offset_Engine", "Offset_Cylinder", "Offset_CylinderMax"})
        values.push_back(game.byte(car, key));
    return values;
}

std::vector<float> RimsInGame(const GameMemory& game, const std::string& car) {
    std::vector<float> values;
    for (int i = 0; i < kRimCount; ++i)
        values.push_back(game.single(car, rim_editor::RimKey(i)));
    return values;
}

// The panel's caption alone does not tell: it names a car before any has been read.
bool ShowsCar(const PitwrightProcess& app, const GameMemory& game, const std::string& car) {
    return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::SettingsPanel)) ==
               "Settings - " + Setting(car, "Name") &&
           ReadValueText(app.text(app.control(MainControl::PowerBox)), ui::DecimalSeparator()) ==
               game.single(car, "Offset_HP");
}

// Everything of the main window that a car preset holds, as the window shows it.
std::vector<std::string> CarWindow(const PitwrightProcess& app) {
    std::vector<std::string> shown;
    for (MainControl control :
         {MainControl::EngineSizeBox, MainControl::PowerBox, MainControl::TorqueBox,
          MainControl::PowerbandBox, MainControl::CommentBox, MainControl::DriveTrainList,
          MainControl::EngineLayoutList, MainControl::CylinderList, MainControl::TurboBox})
        shown.push_back(app.text(app.control(control)));
    shown.push_back(app.isChecked(app.control(MainControl::TurboBox)) ? "ticked" : "not ticked");
    return shown;
}

std::vector<int> Sliders(const PitwrightProcess& app) {
    std::vector<int> values;
    for (int i = 0; i < kRimCount; ++i)
        values.push_back(PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(i))));
    return values;
}

std::vector<float> AsFloats(const std::vector<int>& values) {
    return {values.begin(), values.end()};
}

std::string Slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

// The files hold their numbers little-endian, as this machine does.
float FloatAt(const Bytes& bytes, std::size_t offset) {
    float value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The rows whose label shows the game's value, which the slider cannot show: their numbers.
std::vector<int> RowsShowingTheGamesValue(const PitwrightProcess& app) {
    std::vector<int> rows;
    for (int i = 0; i < kRimCount; ++i)
        if (app.text(app.rimControl(rim_editor::ValueLabel(i))) !=
            std::to_string(PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(i)))))
            rows.push_back(i + 1);
    return rows;
}

// The player moves the slider of each row that shows the game's value, which Save asks for.
void SetEveryRowShowingTheGamesValue(const PitwrightProcess& app) {
    for (int row : RowsShowingTheGamesValue(app))
        app.stepSliderRight(app.rimControl(rim_editor::Slider(row - 1)));
    ASSERT_TRUE(RowsShowingTheGamesValue(app).empty());
}

// Element i of a rim preset file: the 16-bit two's complement at offset 2 * i, low byte first.
std::vector<int> RimFileValues(const Bytes& bytes) {
    std::vector<int> values;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        values.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
    return values;
}

// A folder of the test's own beside the test program, for the files that it saves; it goes with
// them when the test ends. Its name is outside the system's code page, as a player's may be.
class PresetFolder {
  public:
    PresetFolder() : path_(settings::ProgramFolder() + "\\" + CurrentTestName() + " Łódź 東京") {
        std::filesystem::remove_all(FsPath(path_));
        std::filesystem::create_directory(FsPath(path_));
    }
    ~PresetFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FsPath(path_), ignored);
    }
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FsPath(path_)))
            names.push_back(Utf8Path(entry.path().filename()));
        return names;
    }

  private:
    static std::string CurrentTestName() {
        return testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    std::string path_;
};

// Pitwright runs a command on its window's thread, so a message sent to the window is answered
// once the command has run, or from inside a message box that the command shows.
void Settle(const PitwrightProcess& app) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(app.window(), WM_NULL, 0, 0, SMTO_NORMAL, kSettleTimeoutMs, &ignored))
        throw std::runtime_error("pitwright.exe did not finish the command");
}

// A command that did its work says nothing; a message box that it showed anyway is reported and
// closed, so that the test goes on.
void ExpectNoMessageBox(const PitwrightProcess& app) {
    for (const dialogs::MessageBoxView& box : dialogs::MessageBoxes(app.processId())) {
        ADD_FAILURE() << "message box '" << box.title << "': " << box.text;
        dialogs::Press(box.window, IDOK);
        dialogs::WaitUntilClosed(box.window);
    }
}

enum class Replace { NotAsked, Yes };

// Presses a preset button of Pitwright and goes through the dialog it opens as a player does:
// types the path, presses OK, and answers Yes when asked whether to replace the file. Returns
// once the command has run or shows a message box.
// Presses a preset button of Pitwright and, in the dialog it opens, types the path and presses
// OK as a player does; returns the dialog.
HWND ChooseInDialog(const PitwrightProcess& app, HWND button, const std::string& path,
                    const std::string& fileType) {
    // Posted: the dialog runs inside the click, and a sent click would wait for it to close.
    PostMessageA(button, BM_CLICK, 0, 0);
    const HWND dialog = dialogs::WaitForFileDialog(app.processId());
    if (!dialog)
        throw std::runtime_error("the button opened no file dialog; shown:\n" +
                                 dialogs::DescribeWindows(app.processId()));
    // Every command leaves the name empty, and offers its own single file type.
    const dialogs::FileDialogView shown = dialogs::ReadFileDialog(dialog);
    EXPECT_EQ(shown.fileName, "");
    EXPECT_EQ(shown.fileType, fileType);
    EXPECT_EQ(shown.fileTypeCount, 1);
    dialogs::ChooseFile(dialog, path);
    return dialog;
}

dialogs::MessageBoxView ReplaceQuestion(const PitwrightProcess& app, HWND dialog,
                                        const std::string& path) {
    const auto question = dialogs::WaitForMessageBox(app.processId(), dialog);
    if (!question) throw std::runtime_error("the dialog did not ask before replacing " + path);
    return *question;
}

void WaitUntilDialogClosed(HWND dialog, const std::string& path) {
    if (!dialogs::WaitUntilClosed(dialog))
        throw std::runtime_error("the file dialog stayed open for " + path);
}

// Goes through a preset command as a player does, answering Yes when asked whether to replace
// the file. Returns once the command has run or shows a message box.
void RunPresetCommand(const PitwrightProcess& app, HWND button, const std::string& path,
                      const std::string& fileType, Replace replace = Replace::NotAsked) {
    SCOPED_TRACE(app.text(button) + " " + path);
    const HWND dialog = ChooseInDialog(app, button, path, fileType);
    if (replace == Replace::Yes) dialogs::Press(ReplaceQuestion(app, dialog, path).window, IDYES);
    WaitUntilDialogClosed(dialog, path);
    Settle(app);
}

TEST(PresetEndToEnd, CarPresetThroughTheSystemDialogsComesBackOntoItsOwnCarOnly) {
    const PresetFolder folder;
    const StandInProcess game("--car XRT");
    const GameMemory memory(game);
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "XRT"); }));
    ASSERT_TRUE(PitwrightProcess::isEnabled(app.control(MainControl::TurboBox)))
        << "XRT has a turbo";

    // The comment goes into the file in the system's code page, as presets shared between players
    // expect: é is E9 in code page 1252.
    const std::string comment = "Dry track\r\nshort gears, café";
    const std::string commentInTheFile = "Dry track\r\nshort gears, caf\xE9";
    app.setText(app.control(MainControl::EngineSizeBox), Number("2", "25"));
    app.setText(app.control(MainControl::PowerBox), Number("301", "5"));
    app.setText(app.control(MainControl::TorqueBox), Number("298", "75"));
    app.setText(app.control(MainControl::PowerbandBox), "7250");
    app.select(app.control(MainControl::DriveTrainList), 2);
    app.select(app.control(MainControl::EngineLayoutList), 2);
    app.select(app.control(MainControl::CylinderList), 5);
    app.click(app.control(MainControl::TurboBox));
    app.setText(app.control(MainControl::CommentBox), comment);
    const std::vector<std::string> saved = CarWindow(app);
    ASSERT_EQ(saved.back(), "not ticked");

    const std::string path = folder.file("XR GT Turbo 東京.pwcp");
    RunPresetCommand(app, app.control(MainControl::SaveButton), path, kCarPresetType);
    ExpectNoMessageBox(app);
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 27 + commentInTheFile.size());
    EXPECT_EQ(Slice(file, 0, 5), std::string("\x03\x00XRT", 5));
    EXPECT_EQ(file[5], 2) << "drive-train index";
    for (const auto& [offset, value] :
         {std::pair{6u, 2.25f}, {10u, 301.5f}, {14u, 298.75f}, {18u, 7250.0f}})
        EXPECT_EQ(FloatAt(file, offset), value) << "the float at " << offset;
    EXPECT_EQ(std::vector<int>(file.begin() + 22, file.begin() + 25), (std::vector<int>{5, 2, 0}))
        << "cylinder index, engine-layout index, turbo";
    EXPECT_EQ(file[25] | file[26] << 8, static_cast<int>(commentInTheFile.size()));
    EXPECT_EQ(Slice(file, 27, commentInTheFile.size()), commentInTheFile);

    app.setText(app.control(MainControl::EngineSizeBox), Number("1", "5"));
    app.setText(app.control(MainControl::PowerBox), "200");
    app.setText(app.control(MainControl::TorqueBox), "250");
    app.setText(app.control(MainControl::PowerbandBox), "5000");
    app.select(app.control(MainControl::DriveTrainList), 1);
    app.select(app.control(MainControl::EngineLayoutList), 1);
    app.select(app.control(MainControl::CylinderList), 2);
    app.click(app.control(MainControl::TurboBox));
    app.setText(app.control(MainControl::CommentBox), "another setup");
    RunPresetCommand(app, app.control(MainControl::LoadButton), path, kCarPresetType);
    ExpectNoMessageBox(app);
    EXPECT_EQ(CarWindow(app), saved);
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.control(MainControl::ApplyButton)));
    // The game had its own values until now: only the load's Apply can have put these there.
    EXPECT_EQ(CarInGame(memory, "XRT"),
              (std::vector<double>{2.25, 2.25, 301.5, 298.75, 7250, 3, 12, 2, 6, 6}));

    // The same file while another car is selected: refused, and an edit not yet applied stays.
    game.selectCar("FXO");
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "FXO"); }));
    app.setText(app.control(MainControl::PowerBox), Number("199", "5"));
    const std::vector<std::string> window = CarWindow(app);
    const std::vector<double> fxo = CarInGame(memory, "FXO");
    const std::vector<double> xrt = CarInGame(memory, "XRT");
    RunPresetCommand(app, app.control(MainControl::LoadButton), path, kCarPresetType);
    const auto box = dialogs::WaitForMessageBox(app.processId(), app.window());
    ASSERT_TRUE(box) << "no message box over the main window";
    EXPECT_EQ(box->text, "Preset file does not match current Car");
    EXPECT_EQ(box->title, "Error");
    EXPECT_EQ(box->buttons, std::vector<int>{IDOK});
    EXPECT_FALSE(box->icon);
    dialogs::Press(box->window, IDOK);
    ASSERT_TRUE(dialogs::WaitUntilClosed(box->window));
    Settle(app);
    EXPECT_EQ(CarWindow(app), window);
    EXPECT_TRUE(PitwrightProcess::isEnabled(app.control(MainControl::ApplyButton)));
    EXPECT_EQ(CarInGame(memory, "FXO"), fxo);
    EXPECT_EQ(CarInGame(memory, "XRT"), xrt);
}

TEST(PresetEndToEnd, RimPresetSavedOnOneCarLoadsOntoAnotherAndSavingOverItAsksFirst) {
    const PresetFolder folder;
    const StandInProcess game("--car XFG");
    const GameMemory memory(game);
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "XFG"); }));
    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_TRUE(app.rimEditor() && PitwrightProcess::isVisible(app.rimEditor()));

    // The stand-in's XFG holds halfway values: Save names their rows and opens no dialog until
    // the player has set them.
    const std::vector<int> halfway = RowsShowingTheGamesValue(app);
    ASSERT_FALSE(halfway.empty());
    PostMessageA(app.rimControl(rim_editor::RimControl::SaveButton), BM_CLICK, 0, 0);
    const auto refusal = dialogs::WaitForMessageBox(app.processId(), app.rimEditor());
    ASSERT_TRUE(refusal) << "Save opened no message box; shown:\n"
                         << dialogs::DescribeWindows(app.processId());
    const std::string first =
        "Option " + std::to_string(halfway.front()) + ": the game's value " +
        ValueText(memory.single("XFG", rim_editor::RimKey(halfway.front() - 1)),
                  ui::DecimalSeparator()) +
        " is not a whole number from 0 to 24.";
    EXPECT_NE(refusal->text.find(first), std::string::npos) << refusal->text;
    dialogs::Press(refusal->window, IDOK);
    ASSERT_TRUE(dialogs::WaitUntilClosed(refusal->window));
    EXPECT_TRUE(folder.names().empty());
    SetEveryRowShowingTheGamesValue(app);

    constexpr int moved = 4;
    const HWND slider = app.rimControl(rim_editor::Slider(moved));
    const int before = PitwrightProcess::sliderPosition(slider);
    ASSERT_LT(before, 24);
    app.stepSliderRight(slider);
    const std::vector<int> saved = Sliders(app);
    ASSERT_EQ(saved[moved], before + 1);

    // Typed without an extension, the name is used as typed.
    const std::string path = folder.file("XF GTI rims Łódź");
    RunPresetCommand(app, app.rimControl(rim_editor::RimControl::SaveButton), path, kRimSaveType);
    ExpectNoMessageBox(app);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"XF GTI rims Łódź"});
    const Bytes file = ReadBytes(path);
    EXPECT_EQ(file.size(), kRimFileBytes);
    EXPECT_EQ(RimFileValues(file), saved);

    game.selectCar("XRT");
    ASSERT_TRUE(app.waitUntil([&] {
        return ShowsCar(app, memory, "XRT") &&
               app.text(app.rimControl(rim_editor::RimControl::Panel)) ==
                   "Rim Editor - XR GT Turbo";
    }));
    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_NE(Sliders(app), saved) << "the two cars' rims must differ";
    RunPresetCommand(app, app.rimControl(rim_editor::RimControl::LoadButton), path, kRimOpenType);
    ExpectNoMessageBox(app);
    EXPECT_EQ(Sliders(app), saved);
    EXPECT_FALSE(PitwrightProcess::isEnabled(app.rimControl(rim_editor::RimControl::ApplyButton)));
    EXPECT_EQ(RimsInGame(memory, "XRT"), AsFloats(saved));

    // Saving over the file asks first; answered Yes, the file holds the sliders' new values.
    app.stepSliderRight(app.rimControl(rim_editor::Slider(moved)));
    const std::vector<int> changed = Sliders(app);
    RunPresetCommand(app, app.rimControl(rim_editor::RimControl::SaveButton), path, kRimSaveType,
                     Replace::Yes);
    ExpectNoMessageBox(app);
    EXPECT_EQ(RimFileValues(ReadBytes(path)), changed);
}

// The main window's close box, as the window manager presses it.
void CloseMainWindow(const PitwrightProcess& app) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(app.window(), WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL,
                             kSettleTimeoutMs, &ignored))
        throw std::runtime_error("pitwright.exe did not answer its close box");
}

struct UnderTheQuestion {
    const char* what;
    std::function<void(std::optional<StandInProcess>& game, const PitwrightProcess& app)> happen;
    // What Pitwright shows once the question is answered.
    std::function<void(const PitwrightProcess& app, const std::optional<StandInProcess>& game)>
        after;
};

// While the rim editor's save dialog asks whether to replace the file, the game goes away under
// it, or the main window is closed, and the timer ticks: the editor, its dialog and the question
// stay until the player answers, and the file gets what the editor showed when Save was pressed.
TEST(PresetEndToEnd, RimEditorSaveOutlivesWhatHappensUnderItsReplaceQuestion) {
    const PresetFolder folder;
    const UnderTheQuestion cases[] = {
        {"the game closes", [](auto& game, auto&) { game.reset(); },
         [](const PitwrightProcess& app, auto&) {
             Settle(app);
             EXPECT_EQ(app.text(app.control(MainControl::ErrorMessage)),
                       "Live for Speed is not running.");
             EXPECT_EQ(app.rimEditor(), nullptr);
             ExpectNoMessageBox(app);
         }},
        {"a car without rims is selected", [](auto& game, auto&) { game->selectCar("FXO"); },
         [](const PitwrightProcess& app, const std::optional<StandInProcess>& game) {
             Settle(app);
             EXPECT_TRUE(ShowsCar(app, GameMemory(*game), "FXO"));
             EXPECT_EQ(app.rimEditor(), nullptr);
             ExpectNoMessageBox(app);
         }},
        // Both windows are disabled while a dialog is open, as under an application-modal one:
        // the close box does nothing until the dialog has closed.
        {"the main window's close box is pressed",
         [](auto&, const PitwrightProcess& app) { CloseMainWindow(app); },
         [](const PitwrightProcess& app, auto&) {
             EXPECT_TRUE(app.running());
             CloseMainWindow(app);
             EXPECT_TRUE(app.waitForEnd());
         }},
    };
    for (const UnderTheQuestion& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<StandInProcess> game(std::in_place, "--car XFG");
        PitwrightProcess app;
        {
            const GameMemory memory(*game);
            ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "XFG"); }));
        }
        ASSERT_EQ(Setting("FXO", "RimEditor"), "0");
        app.click(app.control(MainControl::RimEditorButton));
        SetEveryRowShowingTheGamesValue(app);
        app.stepSliderRight(app.rimControl(rim_editor::Slider(4)));
        const std::vector<int> pressed = Sliders(app);
        const std::string path = folder.file(std::string(c.what) + ".pwrp");
        WriteText(path, "older rims");

        const HWND dialog = ChooseInDialog(app, app.rimControl(rim_editor::RimControl::SaveButton),
                                           path, kRimSaveType);
        const dialogs::MessageBoxView question = ReplaceQuestion(app, dialog, path);
        c.happen(game, app);
        app.tick();
        ASSERT_TRUE(app.running());
        ASSERT_TRUE(IsWindow(question.window) && IsWindow(dialog));
        ASSERT_TRUE(app.rimEditor() && PitwrightProcess::isVisible(app.rimEditor()));
        EXPECT_EQ(Sliders(app), pressed);

        dialogs::Press(question.window, IDYES);
        WaitUntilDialogClosed(dialog, path);
        c.after(app, game);
        EXPECT_EQ(RimFileValues(ReadBytes(path)), pressed);
    }
}

// Stock: values kept as on an earlier run

// A float's bits as the file and the game's memory hold them, low byte first.
std::vector<std::uint8_t> LowFirst(std::uint32_t bits) {
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::uint32_t Address(const std::string& car, const std::string& key) {
    return game_link::ParseHexAddress(Setting(car, key));
}

// XRT's values as an earlier run kept them, several as no control shows them: a signalling NaN,
// a negative zero, a drive-train code without an entry, rims between the slider's steps.
address_finder::KnownCar KeptXrt() {
    const auto key = [](std::string_view name) {
        return address_finder::FindAddressKey(name).value();
    };
    address_finder::KnownCar car{"XRT",
                                 {{key("Offset_EngineCC"), LowFirst(0x40000000)}, // 2
                                  {key("Offset_HP"), LowFirst(0x7F800001)},
                                  {key("Offset_Torque"), LowFirst(0x43A20000)}, // 324
                                  {key("Offset_PB"), LowFirst(0x80000000)},
                                  {key("Offset_DT"), {7}},
                                  {key("Offset_Turbo"), {13}},
                                  {key("Offset_Engine"), {0}},
                                  {key("Offset_Cylinder"), {4}}}};
    for (int i = 0; i < kRimCount; ++i) {
        const std::uint32_t bits = i == 0   ? 0x7F800001 // a signalling NaN
                                   : i == 1 ? 0x40200000 // 2.5
                                            : std::bit_cast<std::uint32_t>(float(i % 25));
        car.values.push_back({key(rim_editor::RimKey(i)), LowFirst(bits)});
    }
    return car;
}

// Where the value of a key is written: both addresses of a value written twice.
std::vector<std::string> AddressKeysOf(const std::string& key) {
    if (key == "Offset_EngineCC") return {key, "Offset_EngineMax"};
    if (key == "Offset_Cylinder") return {key, "Offset_CylinderMax"};
    return {key};
}

void ExpectKeptInGame(const RawMemory& raw, const address_finder::KnownCar& kept, bool rims) {
    for (const address_finder::KnownValue& value : kept.values) {
        const std::string_view key = address_finder::AddressKeys()[value.key].name;
        if (key.starts_with("Offset_Rims") != rims) continue;
        for (const std::string& address : AddressKeysOf(std::string(key)))
            EXPECT_EQ(raw.bytes(Address("XRT", address), value.bytes.size()),
                      std::string(value.bytes.begin(), value.bytes.end()))
                << address;
    }
}

// Edited and applied, then Stock: the game holds the kept bytes again, in both windows. A car
// whose values cannot be kept offers no Stock.
TEST(PresetEndToEnd, StockPutsTheKeptBytesBackIntoTheGame) {
    const OwnPitwrightFolder folder("stock");
    const address_finder::KnownCar kept = KeptXrt();
    const address_finder::BuildName build{
        Setting("Settings", "VersionTitle"),
        game_link::ParseHexAddress(Setting("Settings", "VersionOffset"))};
    WriteText(
        folder.path() + "\\KnownValues.ini",
        address_finder::FormatKnownValues(std::vector{address_finder::KnownBuildCar{build, kept}}));
    const StandInProcess game("--car XRT");
    const GameMemory memory(game);
    const RawMemory raw(game);
    PitwrightProcess app(folder.path());
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "XRT"); }));
    const HWND stock = app.control(MainControl::StockButton);
    ASSERT_TRUE(PitwrightProcess::isEnabled(stock));

    app.setText(app.control(MainControl::PowerBox), "300");
    app.select(app.control(MainControl::DriveTrainList), 2);
    app.click(app.control(MainControl::ApplyButton));
    Settle(app);
    ASSERT_EQ(memory.single("XRT", "Offset_HP"), 300.0f);
    app.click(stock);
    Settle(app);
    ExpectNoMessageBox(app);
    ExpectKeptInGame(raw, kept, false);
    EXPECT_EQ(app.text(app.control(MainControl::PowerBox)), "Unknown");
    EXPECT_EQ(app.selectedIndex(app.control(MainControl::DriveTrainList)), -1);

    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_TRUE(app.waitUntil([&] { return app.rimEditor() && IsWindowVisible(app.rimEditor()); }));
    for (int i : {0, 1, 5})
        app.stepSliderRight(app.rimControl(rim_editor::Slider(i)));
    app.click(app.rimControl(rim_editor::RimControl::ApplyButton));
    Settle(app);
    ASSERT_EQ(memory.single("XRT", rim_editor::RimKey(5)),
              PitwrightProcess::sliderPosition(app.rimControl(rim_editor::Slider(5))));
    app.click(app.rimControl(rim_editor::RimControl::StockButton));
    Settle(app);
    ExpectNoMessageBox(app);
    ExpectKeptInGame(raw, kept, true);

    // A file that cannot be written keeps no new car: FXO offers no Stock.
    std::filesystem::remove(FsPath(folder.path() + "\\KnownValues.ini"));
    std::filesystem::create_directory(FsPath(folder.path() + "\\KnownValues.ini"));
    game.selectCar("FXO");
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "FXO"); }));
    EXPECT_FALSE(PitwrightProcess::isEnabled(stock));
}

// The dots per inch of the screen for the programs started while it lives, as the display's
// scale setting of the user gives it; the setting before comes back when it goes.
class ScreenDpiSetting {
  public:
    explicit ScreenDpiSetting(DWORD dpi) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open the display settings");
        DWORD size = sizeof previous_;
        had_ = RegQueryValueExW(key_, kName, nullptr, nullptr, reinterpret_cast<BYTE*>(&previous_),
                                &size) == ERROR_SUCCESS;
        Set(dpi);
    }
    ~ScreenDpiSetting() {
        if (had_)
            Set(previous_);
        else
            RegDeleteValueW(key_, kName);
        RegCloseKey(key_);
    }
    ScreenDpiSetting(const ScreenDpiSetting&) = delete;
    ScreenDpiSetting& operator=(const ScreenDpiSetting&) = delete;

  private:
    static constexpr const wchar_t* kName = L"LogPixels";
    void Set(DWORD dpi) {
        if (RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                           sizeof dpi) != ERROR_SUCCESS)
            throw std::runtime_error("cannot set the screen's dots per inch");
    }
    HKEY key_ = nullptr;
    DWORD previous_ = 0;
    bool had_ = false;
};

RECT PlaceIn(HWND container, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// How wide "Stock" is in the windows' font, Verdana 8.25 point, at dpi.
int CaptionWidth(int dpi) {
    HFONT font = CreateFontA(-MulDiv(825, dpi, 7200), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, "Verdana");
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, "Stock", 5, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return size.cx;
}

// At a scale of 150 % (144 dots per inch) each Stock button lies where its twips say, as every
// control does, and its caption fits.
TEST(PresetEndToEnd, StockButtonsScaleAt150Percent) {
    constexpr int kDpi = 144;
    const auto pixels = [](int twips) { return MulDiv(twips, kDpi, 1440); };
    const ScreenDpiSetting scale(kDpi);
    const StandInProcess game("--car XRT");
    const GameMemory memory(game);
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, memory, "XRT"); }));
    RECT client{};
    GetClientRect(app.window(), &client);
    ASSERT_EQ(client.right, pixels(3495)) << "the program did not start at " << kDpi << " dpi";
    EXPECT_EQ(client.bottom, pixels(5040));
    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_TRUE(app.waitUntil([&] { return app.rimEditor() && IsWindowVisible(app.rimEditor()); }));

    struct Button {
        const char* window;
        HWND panel, stock;
        RECT twips; // left, top, width, height
    };
    const Button buttons[] = {
        {"main window",
         app.control(MainControl::SettingsPanel),
         app.control(MainControl::StockButton),
         {2280, 4440, 855, 255}},
        {"rim editor",
         app.rimControl(rim_editor::RimControl::Panel),
         app.rimControl(rim_editor::RimControl::StockButton),
         {5880, 5880, 735, 255}},
    };
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.window);
        const RECT place = PlaceIn(button.panel, button.stock);
        EXPECT_EQ(place.left, pixels(button.twips.left));
        EXPECT_EQ(place.top, pixels(button.twips.top));
        EXPECT_EQ(place.right - place.left, pixels(button.twips.right));
        EXPECT_EQ(place.bottom - place.top, pixels(button.twips.bottom));
        EXPECT_LT(CaptionWidth(kDpi), place.right - place.left - pixels(120));
        RECT inside{};
        GetClientRect(button.panel, &inside);
        EXPECT_LT(place.bottom, inside.bottom);
    }
}

} // namespace
