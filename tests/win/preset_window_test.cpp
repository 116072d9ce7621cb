// The preset commands of the main window and the rim editor, driven through window messages, with
// the file dialog answered in advance and the game served by a fake.
#include "car_editor/car_preset.h"
#include "car_editor/main_controls.h"
#include "game_link/game_memory.h"
#include "platform/system_reason.h"
#include "rim_editor/rim_controls.h"
#include "rim_editor/rim_preset.h"
#include "tests/win/editor_fixture.h"
#include "tests/win/file_bytes.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace car_editor;
using driver::Enabled;
using driver::Selection;
using driver::Text;
using driver::Visible;
using Box = driver::MessageBoxes::Box;
using Name = std::optional<std::string>; // a dialog's answer: a name, or nullopt for a cancel

constexpr const char* kCarFilter = "Pitwright Car Preset (*.pwcp)|*.pwcp";
constexpr const char* kRimSaveFilter = "Pitwright Rim Preset(*.pwrp)|*.pwrp";
constexpr const char* kRimOpenFilter = "Pitwright Rim Preset (*.pwrp)|*.pwrp";
constexpr const char* kMismatch = "Preset file does not match current Car";
const std::string kGameClosed =
    "The preset was not loaded: Live for Speed closed while the dialog was open.";
const std::string kCarChanged = "The preset was not loaded: another car was selected in Live for "
                                "Speed while the dialog was open.";

std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string file(path, length);
    return file.substr(0, file.find_last_of('\\'));
}

std::string CurrentDirectory() {
    char path[MAX_PATH];
    return std::string(path, GetCurrentDirectoryA(MAX_PATH, path));
}

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void ExpectNames(const std::string& message, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' in: " << message;
}

// The files of one test, in a folder under the test program's folder that is also the current
// directory while the test runs: a name without a folder would land there.
class PresetFolder {
  public:
    PresetFolder() {
        fs::remove_all(path_);
        fs::create_directory(path_);
        SetCurrentDirectoryA(path_.c_str());
    }
    ~PresetFolder() {
        SetCurrentDirectoryA(previous_.c_str());
        fs::remove_all(path_);
    }
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    // Every file and folder below, with the bytes of each file.
    std::map<std::string, Bytes> Contents() const {
        std::map<std::string, Bytes> contents;
        for (const auto& entry : fs::recursive_directory_iterator(path_))
            contents[entry.path().lexically_relative(path_).string()] =
                entry.is_directory() ? Bytes{} : ReadBytes(entry.path().string());
        return contents;
    }

  private:
    std::string previous_ = CurrentDirectory();
    std::string path_ = ProgramFolder() + "\\preset_files";
};

class PresetTest : public EditorTest {
  protected:
    explicit PresetTest(bool newWindow = false) : EditorTest(newWindow) {}

    void Press(HWND button, const Name& name) {
        name ? dialogs.Choose(*name) : dialogs.Cancel();
        driver::Click(button);
    }

    // Runs the command of button with the dialog answered by name. It must leave the window (what
    // shown reads of it), the game and the files as they were; returns the messages it showed.
    template <typename Shown>
    std::vector<Box> WithoutChange(Shown shown, HWND button, const Name& name) {
        const auto window = shown();
        const auto files = folder.Contents();
        game.ForgetWrites();
        boxes.shown.clear();
        Press(button, name);
        EXPECT_EQ(shown(), window);
        EXPECT_TRUE(game.NothingWritten());
        EXPECT_EQ(folder.Contents(), files);
        return boxes.shown;
    }

    // One message naming the path and the system's reason for error.
    void ExpectFileError(const std::vector<Box>& shown, const std::string& path, DWORD error) {
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {path, platform::SystemReason(error)});
    }

    PresetFolder folder;
    driver::FileDialogs dialogs;
};

// Car presets.

// The main window's values as the user sees them.
struct CarWindow {
    std::string engine, hp, torque, powerband, comment;
    int driveTrain = -1, engineLayout = -1, cylinders = -1;
    bool turbo = false;
    std::string turboCaption;
    bool apply = false;
    bool operator==(const CarWindow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CarWindow& w) {
    return out << "{" << w.engine << ", " << w.hp << ", " << w.torque << ", " << w.powerband
               << ", comment of " << w.comment.size() << " '" << w.comment.substr(0, 40)
               << "', lists " << w.driveTrain << " " << w.engineLayout << " " << w.cylinders
               << ", turbo " << w.turbo << " '" << w.turboCaption << "', apply " << w.apply << "}";
}

// A record whose every member differs from what the fixture's cars show.
car_editor::CarPreset Preset(const std::string& code) {
    return {code, 0, 2000, 250, 300, 8000, 7, 1, 1, "from a file"};
}

class CarPresetTest : public PresetTest {
  protected:
    explicit CarPresetTest(bool newWindow = false) : PresetTest(newWindow) {}
    // The comment is no value of the game: nothing but this clears what a test before left.
    void SetUp() override {
        PresetTest::SetUp();
        driver::Type(Main(MainControl::CommentBox), "");
    }

    CarWindow Shown() const {
        return {Text(Main(MainControl::EngineSizeBox)),
                Text(Main(MainControl::PowerBox)),
                Text(Main(MainControl::TorqueBox)),
                Text(Main(MainControl::PowerbandBox)),
                ui::Text(Main(MainControl::CommentBox)),
                Selection(Main(MainControl::DriveTrainList)),
                Selection(Main(MainControl::EngineLayoutList)),
                Selection(Main(MainControl::CylinderList)),
                driver::Checked(Main(MainControl::TurboBox)),
                Text(Main(MainControl::TurboBox)),
                Enabled(Main(MainControl::ApplyButton))};
    }
    // Enters the values of w, as the user does; the caption and Apply follow by themselves.
    void Fill(const CarWindow& w) {
        driver::Type(Main(MainControl::EngineSizeBox), w.engine);
        driver::Type(Main(MainControl::PowerBox), w.hp);
        driver::Type(Main(MainControl::TorqueBox), w.torque);
        driver::Type(Main(MainControl::PowerbandBox), w.powerband);
        driver::Type(Main(MainControl::CommentBox), w.comment);
        driver::Choose(Main(MainControl::DriveTrainList), w.driveTrain);
        driver::Choose(Main(MainControl::EngineLayoutList), w.engineLayout);
        driver::Choose(Main(MainControl::CylinderList), w.cylinders);
        if (driver::Checked(Main(MainControl::TurboBox)) != w.turbo)
            driver::Click(Main(MainControl::TurboBox));
    }
    void SaveAs(const Name& name) { Press(Main(MainControl::SaveButton), name); }
    void OpenPreset(const Name& name) { Press(Main(MainControl::LoadButton), name); }
    std::vector<Box> Refused(MainControl button, const Name& name) {
        return WithoutChange([this] { return Shown(); }, Main(button), name);
    }

    const std::string path = folder / "preset.pwcp";
};

class CarPresetAtStartTest : public CarPresetTest {
  protected:
    CarPresetAtStartTest() : CarPresetTest(true) {}
};

TEST_F(CarPresetTest, SaveThenLoadRestoresEveryControlAndAppliesIt) {
    const std::string comment = "Wet track\r\nsoft springs";
    Load(kXfg);
    // The largest index of every list and a ticked turbo, so that none is refused as unfit.
    Fill({.engine = "1600",
          .hp = "160" + ui::DecimalSeparator() + "5",
          .torque = "190",
          .powerband = "7100",
          .comment = comment,
          .driveTrain = 2,
          .engineLayout = 2,
          .cylinders = 11,
          .turbo = true,
          .turboCaption = "On",
          .apply = true});
    CarWindow saved = Shown();
    SaveAs(path);
    const Bytes file = ReadBytes(path);
    EXPECT_EQ(file.size(), 27 + comment.size());
    EXPECT_EQ(file,
              car_editor::EncodeCarPreset({"XFG", 2, 1600, 160.5f, 190, 7100, 11, 2, 1, comment}));

    Fill({.engine = "1800",
          .hp = "170",
          .torque = "200",
          .powerband = "7500",
          .comment = "other",
          .driveTrain = 0,
          .engineLayout = 0,
          .cylinders = 0,
          .turbo = false,
          .turboCaption = "Off",
          .apply = true});
    driver::Click(Main(MainControl::ApplyButton));
    game.ForgetWrites();
    OpenPreset(path);
    saved.apply = false;
    EXPECT_EQ(Shown(), saved);
    const std::pair<const char*, float> floats[] = {{"Offset_EngineCC", 1600},
                                                    {"Offset_EngineMax", 1600},
                                                    {"Offset_HP", 160.5f},
                                                    {"Offset_Torque", 190},
                                                    {"Offset_PB", 7100}};
    for (const auto& [key, value] : floats)
        EXPECT_EQ(game.GetFloat(kXfg.At(key)), value) << key;
    const std::pair<const char*, std::uint8_t> bytes[] = {{"Offset_DT", 3},
                                                          {"Offset_Turbo", 13},
                                                          {"Offset_Engine", 2},
                                                          {"Offset_Cylinder", 12},
                                                          {"Offset_CylinderMax", 12}};
    for (const auto& [key, value] : bytes)
        EXPECT_EQ(game.GetByte(kXfg.At(key)), value) << key;
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CarPresetTest, UnknownBoxIsStoredAsNaNAndLoadsBackWithoutReachingTheGame) {
    struct Case {
        MainControl box;
        float fake::CarValues::*value;
        std::size_t offset;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {MainControl::EngineSizeBox,
         &fake::CarValues::engineCC,
         6,
         {"Offset_EngineCC", "Offset_EngineMax"}},
        {MainControl::PowerBox, &fake::CarValues::hp, 10, {"Offset_HP"}},
        {MainControl::TorqueBox, &fake::CarValues::torque, 14, {"Offset_Torque"}},
        {MainControl::PowerbandBox, &fake::CarValues::powerband, 18, {"Offset_PB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        fake::CarValues unknown;
        unknown.*c.value = 0;
        Load(kXfg, unknown);
        ASSERT_EQ(Text(Main(c.box)), "Unknown");
        SaveAs(path);
        const Bytes file = ReadBytes(path);
        ASSERT_GE(file.size(), c.offset + 4);
        std::uint32_t bits = 0;
        std::memcpy(&bits, file.data() + c.offset, sizeof bits);
        EXPECT_EQ(bits & 0x7FC00000u, 0x7FC00000u) << std::hex << bits << " is no quiet NaN";

        const fake::CarValues known;
        Load(kXfg, known);
        game.ForgetWrites();
        OpenPreset(path);
        EXPECT_EQ(Text(Main(c.box)), "Unknown");
        EXPECT_TRUE(Enabled(Main(c.box)));
        for (const char* key : c.keys)
            EXPECT_FALSE(game.Written(kXfg.At(key))) << key;
        EXPECT_EQ(game.GetFloat(kXfg.At(c.keys[0])), known.*c.value);
        EXPECT_TRUE(game.Written(kXfg.At("Offset_Turbo")));
        EXPECT_FALSE(Enabled(Main(MainControl::ApplyButton)));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CarPresetTest, FileOfAnotherCarCodeOrEmptyGivesTheErrorBoxAndChangesNothing) {
    const std::pair<const char*, Bytes> files[] = {
        {"another car", car_editor::EncodeCarPreset(Preset("UF1"))},
        {"another letter case", car_editor::EncodeCarPreset(Preset("xfg"))},
        {"an empty file", {}},
    };
    Load(kXfg);
    driver::Type(Main(MainControl::PowerBox), "165");
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        WriteBytes(path, bytes);
        const std::vector<Box> shown = Refused(MainControl::LoadButton, path);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kMismatch);
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].type, UINT{MB_OK}); // OK only, no icon
    }
}

TEST_F(CarPresetTest, SavingOverALongerFileKeepsItsLengthAndTheNewRecordLoads) {
    const Bytes old(100, 0xEE);
    WriteBytes(path, old);
    Load(kXfg);
    driver::Type(Main(MainControl::CommentBox), "x");
    SaveAs(path);
    const Bytes record =
        car_editor::EncodeCarPreset({"XFG", 1, 1400, 150, 180, 7000, 3, 0, 0, "x"});
    EXPECT_EQ(ReadBytes(path), Join(record, Bytes(old.begin() + 28, old.end())));

    driver::Type(Main(MainControl::PowerBox), "999");
    driver::Type(Main(MainControl::CommentBox), "changed");
    OpenPreset(path);
    EXPECT_EQ(Text(Main(MainControl::PowerBox)), "150");
    EXPECT_EQ(ui::Text(Main(MainControl::CommentBox)), "x");
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 150.0f);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CarPresetTest, CancelOrANameWithoutFolderTouchesNoFileAndChangesNothing) {
    // A file that the current directory holds under the typed name, and that would fill the
    // window if it were read.
    WriteBytes(path, car_editor::EncodeCarPreset(Preset("XFG")));
    Load(kXfg);
    const std::pair<MainControl, Name> commands[] = {
        {MainControl::SaveButton, std::nullopt},
        {MainControl::SaveButton, "preset.pwcp"},
        {MainControl::LoadButton, std::nullopt},
        {MainControl::LoadButton, "preset.pwcp"},
    };
    for (const auto& [button, name] : commands) {
        SCOPED_TRACE((button == MainControl::SaveButton ? "save " : "load ") +
                     name.value_or("cancelled"));
        EXPECT_TRUE(Refused(button, name).empty());
    }
}

TEST_F(CarPresetTest, EveryDialogOpensEmptyWithTheCarFilterAndItsKind) {
    Load(kXfg);
    const std::string saved = folder / "saved.pwcp";
    WriteBytes(folder / "other.pwcp", car_editor::EncodeCarPreset(Preset("UF1")));
    Bytes damaged = car_editor::EncodeCarPreset(Preset("XFG"));
    damaged.resize(12);
    WriteBytes(folder / "damaged.pwcp", damaged);
    struct Step {
        const char* what;
        MainControl button;
        Name name;
    };
    const Step steps[] = {
        {"save", MainControl::SaveButton, saved},
        {"load", MainControl::LoadButton, saved},
        {"cancelled load", MainControl::LoadButton, std::nullopt},
        {"save without a folder", MainControl::SaveButton, "bare.pwcp"},
        {"load of another car", MainControl::LoadButton, folder / "other.pwcp"},
        {"load of a damaged file", MainControl::LoadButton, folder / "damaged.pwcp"},
        {"save into a missing folder", MainControl::SaveButton, folder / "missing\\preset.pwcp"},
        {"cancelled save", MainControl::SaveButton, std::nullopt},
        {"load at the end", MainControl::LoadButton, saved},
    };
    for (const Step& step : steps)
        Press(Main(step.button), step.name);
    ASSERT_EQ(dialogs.opened.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::string(steps[i].what) +
                     (i ? std::string(" after ") + steps[i - 1].what : ""));
        const driver::FileDialogs::Opened& opened = dialogs.opened[i];
        EXPECT_EQ(opened.kind, steps[i].button == MainControl::SaveButton ? ui::DialogKind::Save
                                                                          : ui::DialogKind::Open);
        EXPECT_EQ(opened.filter, kCarFilter);
        EXPECT_EQ(opened.fileName, "");
    }
}

TEST_F(CarPresetTest, SaveRefusesABoxThatIsNotANumberOrATooLongCommentNamingIt) {
    // Lines, so that the box wraps them; the lengths end inside a line.
    const auto comment = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes)
            text += "Soft springs, wet track.\r\n";
        return text.substr(0, bytes);
    };
    struct Case {
        const char* what;
        MainControl box;
        std::string text;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"a word", MainControl::TorqueBox, "abc", {"Torque:", "'abc'"}},
        {"an empty box", MainControl::PowerbandBox, "", {"Powerband:", "''"}},
        {"a comment of 65536 bytes",
         MainControl::CommentBox,
         comment(65536),
         {"Comment (Preset):", "65535"}},
    };
    const Bytes old = car_editor::EncodeCarPreset(Preset("XFG"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(kXfg);
        driver::Type(Main(MainControl::CommentBox), "");
        driver::Type(Main(c.box), c.text);
        WriteBytes(path, old);
        const std::vector<Box> shown = Refused(MainControl::SaveButton, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, c.named);
    }

    // The longest comment that a record holds is saved whole.
    Load(kXfg);
    driver::Type(Main(MainControl::CommentBox), comment(65535));
    SaveAs(path);
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 27u + 65535u);
    EXPECT_EQ(std::string(file.begin() + 27, file.end()), comment(65535));
    EXPECT_EQ(file[25], 0xFF);
    EXPECT_EQ(file[26], 0xFF);
}

TEST_F(CarPresetAtStartTest, SaveRefusesAListWithoutSelectionNamingIt) {
    Load(kXfg, {.driveTrain = 7, .engine = 7, .cylinders = 0});
    for (MainControl list :
         {MainControl::DriveTrainList, MainControl::EngineLayoutList, MainControl::CylinderList})
        ASSERT_EQ(Selection(Main(list)), -1) << "list " << ui::ControlId(list);
    struct Step {
        const char* what;
        std::function<void()> choose;
        std::vector<std::string> named, unnamed;
    };
    const Step steps[] = {
        {"no list chosen", [] {}, {"Drive Train:", "engine layout", "cylinder"}, {}},
        {"drive train chosen",
         [&] { driver::Choose(Main(MainControl::DriveTrainList), 1); },
         {"engine layout", "cylinder"},
         {"Drive Train:"}},
        {"engine layout chosen",
         [&] { driver::Choose(Main(MainControl::EngineLayoutList), 1); },
         {"cylinder"},
         {"Drive Train:", "engine layout"}},
    };
    WriteBytes(path, car_editor::EncodeCarPreset(Preset("XFG")));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.choose();
        const std::vector<Box> shown = Refused(MainControl::SaveButton, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, step.named);
        for (const std::string& part : step.unnamed)
            EXPECT_EQ(shown[0].text.find(part), std::string::npos) << part;
    }

    driver::Choose(Main(MainControl::CylinderList), 5);
    const std::string chosen = folder / "chosen.pwcp";
    SaveAs(chosen);
    EXPECT_EQ(ReadBytes(chosen),
              car_editor::EncodeCarPreset({"XFG", 1, 1400, 150, 180, 7000, 5, 1, 0,
                                           ui::Text(Main(MainControl::CommentBox))}));
}

TEST_F(CarPresetTest, SaveKeepsWhatTheWindowShowedWhenPressedUnderItsCar) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile; // what the game does while the dialog is open
        std::string shownAfter; // the visible panel's caption or message once the dialog closed
    };
    const Case cases[] = {
        {"another car", [&] { game.SelectCar(kUf1.code); }, "Settings - UF 1000"},
        {"no car", [&] { game.SelectCar(""); }, "Please select a car."},
        {"the game closes", [&] { game.running = false; }, "Live for Speed is not running."},
        {"the game restarts", [&] { game.Restart(); }, "Settings - XF GTI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(kXfg);
        driver::Type(Main(MainControl::PowerBox), "165");
        driver::Type(Main(MainControl::CommentBox), "mine");
        const CarWindow pressed = Shown();
        dialogs.Choose(path, [&] {
            c.meanwhile();
            Tick();
            EXPECT_EQ(Shown(), pressed);
            EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
        });
        driver::Click(Main(MainControl::SaveButton));
        EXPECT_EQ(ReadBytes(path),
                  car_editor::EncodeCarPreset({"XFG", 1, 1400, 165, 180, 7000, 3, 0, 0, "mine"}));
        const bool error = Visible(Main(MainControl::ErrorPanel));
        EXPECT_EQ(Text(Main(error ? MainControl::ErrorMessage : MainControl::SettingsPanel)),
                  c.shownAfter);
        EXPECT_TRUE(boxes.shown.empty());
        game.running = true;
    }
}

TEST_F(CarPresetTest, LoadGoesOnOnlyOntoTheSameCarOfTheSameGame) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile; // what the game does while the dialog is open
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"nothing but the tick", [] {}, std::nullopt},
        {"another car", [&] { game.SelectCar(kUf1.code); }, kCarChanged},
        {"no car", [&] { game.SelectCar(""); }, kCarChanged},
        {"the game closes", [&] { game.running = false; }, kGameClosed},
        {"the game restarts", [&] { game.Restart(); }, kGameClosed},
    };
    WriteBytes(path, car_editor::EncodeCarPreset(Preset("XFG")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(kXfg);
        game.ForgetWrites();
        boxes.shown.clear();
        dialogs.Choose(path, [&] {
            c.meanwhile();
            Tick();
        });
        driver::Click(Main(MainControl::LoadButton));
        if (!c.refusal) {
            EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 250.0f);
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            EXPECT_TRUE(game.NothingWritten());
            EXPECT_NE(Text(Main(MainControl::PowerBox)), "250");
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, *c.refusal);
        }
        game.running = true;
    }
}

TEST_F(CarPresetTest, LoadRefusesAFileThatEndsInsideItsRecord) {
    const Bytes record = car_editor::EncodeCarPreset(Preset("XFG"));
    Load(kXfg);
    // Cut inside the code length, the code, the drive train, a float, the three bytes, the
    // comment length or the comment: before the code is whole, it matches no car.
    for (std::size_t length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        WriteBytes(path,
                   Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length)));
        const std::vector<Box> shown = Refused(MainControl::LoadButton, path);
        ASSERT_EQ(shown.size(), 1u);
        if (length < 5)
            EXPECT_EQ(shown[0].text, kMismatch);
        else
            ExpectNames(shown[0].text, {path, "damaged"});
    }
}

TEST_F(CarPresetTest, LoadRefusesAStoredIndexOrStateThatItsControlCannotTake) {
    struct Case {
        std::uint8_t car_editor::CarPreset::*member;
        std::uint8_t value;
        const char* named;
    };
    const Case cases[] = {
        {&car_editor::CarPreset::driveTrainIndex, 3, "drive"},
        {&car_editor::CarPreset::cylinderIndex, 12, "cylinder"},
        {&car_editor::CarPreset::engineLayoutIndex, 3, "engine"},
        {&car_editor::CarPreset::turbo, 2, "turbo"},
    };
    Load(kXfg);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.named) + " " + std::to_string(c.value));
        car_editor::CarPreset preset = Preset("XFG");
        preset.*c.member = c.value;
        WriteBytes(path, car_editor::EncodeCarPreset(preset));
        const std::vector<Box> shown = Refused(MainControl::LoadButton, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {path, c.named, std::to_string(c.value)});
    }
}

TEST_F(CarPresetTest, FileThatCannotBeReadOrWrittenGivesThePathAndTheSystemsReason) {
    fs::create_directory(folder / "folder.pwcp");
    struct Case {
        const char* what;
        MainControl button;
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {"load of a missing file", MainControl::LoadButton, folder / "missing.pwcp",
         ERROR_FILE_NOT_FOUND},
        {"load of a folder", MainControl::LoadButton, folder / "folder.pwcp", ERROR_ACCESS_DENIED},
        {"save into a missing folder", MainControl::SaveButton, folder / "missing\\preset.pwcp",
         ERROR_PATH_NOT_FOUND},
    };
    Load(kXfg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFileError(Refused(c.button, c.path), c.path, c.error);
    }
}

// Rim presets.

using Values = std::array<int, 29>;

// Every element from 1 to 24 and none 0; ramps of different starts differ in every element.
Values Ramp(int start) {
    Values values{};
    for (int index = 0; index < 29; ++index)
        values[static_cast<std::size_t>(index)] = 1 + (start + index) % 24;
    return values;
}

Bytes RimFile(const Values& values) {
    rim_editor::RimPreset preset;
    for (std::size_t index = 0; index < values.size(); ++index)
        preset.rims[index] = static_cast<std::int16_t>(values[index]);
    const auto bytes = rim_editor::EncodeRimPreset(preset);
    return Bytes(bytes.begin(), bytes.end());
}

struct RimWindow {
    Values sliders;
    bool apply;
    bool operator==(const RimWindow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RimWindow& w) {
    for (int value : w.sliders)
        out << value << " ";
    return out << "apply " << w.apply;
}

class RimPresetTest : public PresetTest {
  protected:
    RimWindow Shown() {
        RimWindow shown{{}, Enabled(Rim(rim_editor::RimControl::ApplyButton))};
        for (int index = 0; index < 29; ++index) {
            const int value = driver::SliderValue(Rim(rim_editor::Slider(index)));
            shown.sliders[static_cast<std::size_t>(index)] = value;
            EXPECT_EQ(Text(Rim(rim_editor::ValueLabel(index))), std::to_string(value))
                << "row " << index + 1;
        }
        return shown;
    }
    // The rim editor shown for car, which the game gives these rim values.
    void ShowRims(const fake::TestCar& car, const Values& values) {
        std::array<float, 29> rims{};
        std::copy(values.begin(), values.end(), rims.begin());
        game.PutRims(car, rims);
        Load(car);
        driver::Click(Main(MainControl::RimEditorButton));
    }
    // The game's rim values of car; -1 for one it does not have or that is no whole number.
    Values GameRims(const fake::TestCar& car) const {
        Values values{};
        for (int index = 0; index < 29; ++index) {
            const float value = game.GetFloat(car.Rim(index)).value_or(-1.0f);
            values[static_cast<std::size_t>(index)] =
                value == static_cast<int>(value) ? static_cast<int>(value) : -1;
        }
        return values;
    }
    void SaveAs(const Name& name) { Press(Rim(rim_editor::RimControl::SaveButton), name); }
    void OpenPreset(const Name& name) { Press(Rim(rim_editor::RimControl::LoadButton), name); }
    std::vector<Box> Refused(rim_editor::RimControl button, const Name& name) {
        return WithoutChange([this] { return Shown(); }, Rim(button), name);
    }

    const std::string path = folder / "rims.pwrp";
};

TEST_F(RimPresetTest, SaveStoresEachSliderAtTwiceItsIndexAndLoadsOntoAnotherCar) {
    Values values = Ramp(0);
    values[0] = 0;
    values[28] = 24;
    ShowRims(kFzr, values);
    SaveAs(path);
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 58u);
    for (std::size_t index = 0; index < 29; ++index) {
        EXPECT_EQ(file[2 * index], values[index]) << "element " << index;
        EXPECT_EQ(file[2 * index + 1], 0) << "element " << index;
    }

    ShowRims(kRb4, Ramp(5));
    game.ForgetWrites();
    OpenPreset(path);
    EXPECT_EQ(Shown(), (RimWindow{values, false}));
    EXPECT_EQ(GameRims(kRb4), values);
    for (int index = 0; index < 29; ++index)
        EXPECT_FALSE(game.Written(kFzr.Rim(index))) << "element " << index;
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RimPresetTest, FileCutShortIsRefusedAsDamagedAndALongerOneLoadsItsRecord) {
    const Bytes record = RimFile(Ramp(3));
    for (std::size_t length : {0u, 1u, 11u, 56u, 57u}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        ShowRims(kFzr, Ramp(7));
        WriteBytes(path,
                   Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length)));
        const std::vector<Box> shown = Refused(rim_editor::RimControl::LoadButton, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {path, "damaged"});
    }

    ShowRims(kFzr, Ramp(7));
    WriteBytes(path, Join(record, {0xFF, 0xFF}));
    game.ForgetWrites();
    boxes.shown.clear();
    OpenPreset(path);
    EXPECT_EQ(Shown(), (RimWindow{Ramp(3), false}));
    EXPECT_EQ(GameRims(kFzr), Ramp(3));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RimPresetTest, SaveKeepsWhatTheWindowShowedWhenPressed) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile; // what the game does while the dialog is open
        bool windowStays;
    };
    const Case cases[] = {
        {"the game closes", [&] { game.running = false; }, false},
        {"a car without rims", [&] { game.SelectCar(kXfg.code); }, false},
        {"no car", [&] { game.SelectCar(""); }, false},
        {"another car with rims", [&] { game.SelectCar(kRb4.code); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowRims(kFzr, Ramp(3));
        game.PutRims(kRb4, std::array<float, 29>{});
        const RimWindow pressed = Shown();
        dialogs.Choose(path, [&] {
            c.meanwhile();
            Tick();
            ASSERT_TRUE(main.RimEditor().IsShown());
            EXPECT_EQ(Shown(), pressed);
        });
        driver::Click(Rim(rim_editor::RimControl::SaveButton));
        EXPECT_EQ(ReadBytes(path), RimFile(Ramp(3)));
        ASSERT_EQ(main.RimEditor().IsShown(), c.windowStays);
        if (c.windowStays) {
            EXPECT_EQ(Shown().sliders, Values{});
        }
        EXPECT_TRUE(boxes.shown.empty());
        game.running = true;
    }
}

TEST_F(RimPresetTest, LoadGoesOnOnlyOntoTheSameCarOfTheSameGame) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile; // what the game does while the dialog is open
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"nothing but the tick", [] {}, std::nullopt},
        {"another car with rims", [&] { game.SelectCar(kRb4.code); }, kCarChanged},
        {"a car without rims", [&] { game.SelectCar(kXfg.code); }, kCarChanged},
        {"the game closes", [&] { game.running = false; }, kGameClosed},
    };
    WriteBytes(path, RimFile(Ramp(5)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowRims(kFzr, Ramp(3));
        game.ForgetWrites();
        boxes.shown.clear();
        dialogs.Choose(path, [&] {
            c.meanwhile();
            Tick();
        });
        driver::Click(Rim(rim_editor::RimControl::LoadButton));
        if (!c.refusal) {
            EXPECT_EQ(GameRims(kFzr), Ramp(5));
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            EXPECT_TRUE(game.NothingWritten());
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, *c.refusal);
        }
        game.running = true;
    }
}

TEST_F(RimPresetTest, ValueOutsideTheSlidersRangeRefusesTheWholeFile) {
    ShowRims(kFzr, Ramp(7));
    // In the last element, so that no slider before it may have moved.
    for (int value : {-1, 25, 256, -32768}) {
        SCOPED_TRACE(value);
        Values values = Ramp(3);
        values[28] = value;
        WriteBytes(path, RimFile(values));
        const std::vector<Box> shown = Refused(rim_editor::RimControl::LoadButton, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {path, "Option 29", std::to_string(value)});
    }
}

TEST_F(RimPresetTest, SavingOverALongerFileKeepsItsLength) {
    const Bytes old(100, 0xEE);
    WriteBytes(path, old);
    ShowRims(kFzr, Ramp(2));
    SaveAs(path);
    EXPECT_EQ(ReadBytes(path), Join(RimFile(Ramp(2)), Bytes(old.begin() + 58, old.end())));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RimPresetTest, EveryDialogOpensEmptyWithTheFilterOfItsKind) {
    ShowRims(kFzr, Ramp(2));
    const std::string saved = folder / "saved.pwrp";
    struct Step {
        const char* what;
        rim_editor::RimControl button;
        Name name;
    };
    const Step steps[] = {
        {"save", rim_editor::RimControl::SaveButton, saved},
        {"load", rim_editor::RimControl::LoadButton, saved},
        {"cancelled load", rim_editor::RimControl::LoadButton, std::nullopt},
        {"cancelled save", rim_editor::RimControl::SaveButton, std::nullopt},
        {"save without a folder", rim_editor::RimControl::SaveButton, "bare.pwrp"},
        {"load of a missing file", rim_editor::RimControl::LoadButton, folder / "missing.pwrp"},
        {"load without a folder", rim_editor::RimControl::LoadButton, "saved.pwrp"},
        {"save at the end", rim_editor::RimControl::SaveButton, saved},
    };
    for (const Step& step : steps)
        Press(Rim(step.button), step.name);
    ASSERT_EQ(dialogs.opened.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::string(steps[i].what) +
                     (i ? std::string(" after ") + steps[i - 1].what : ""));
        const driver::FileDialogs::Opened& opened = dialogs.opened[i];
        const bool save = steps[i].button == rim_editor::RimControl::SaveButton;
        EXPECT_EQ(opened.kind, save ? ui::DialogKind::Save : ui::DialogKind::Open);
        EXPECT_EQ(opened.filter, save ? kRimSaveFilter : kRimOpenFilter);
        EXPECT_EQ(opened.fileName, "");
    }
    // Cancels and names without a folder wrote nothing.
    EXPECT_EQ(folder.Contents(), (std::map<std::string, Bytes>{{"saved.pwrp", RimFile(Ramp(2))}}));
}

TEST_F(RimPresetTest, FileThatCannotBeReadOrWrittenGivesThePathAndTheSystemsReason) {
    struct Case {
        const char* what;
        rim_editor::RimControl button;
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {"load of a missing file", rim_editor::RimControl::LoadButton, folder / "missing.pwrp",
         ERROR_FILE_NOT_FOUND},
        {"save into a missing folder", rim_editor::RimControl::SaveButton,
         folder / "missing\\rims.pwrp", ERROR_PATH_NOT_FOUND},
    };
    ShowRims(kFzr, Ramp(7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFileError(Refused(c.button, c.path), c.path, c.error);
    }
}

} // namespace
