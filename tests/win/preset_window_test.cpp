// The preset commands of the main window and the rim editor, driven through window messages, with
// the file dialog answered in advance and the game served by a fake. What both editors do alike
// runs as one typed test over their descriptions; what one does alone follows.
#include "car_editor/car_preset.h"
#include "car_editor/main_controls.h"
#include "platform/system_reason.h"
#include "settings/settings_file.h"
#include "tests/win/preset_editors.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;
using car_editor::MainControl;
using driver::Enabled;
using driver::Selection;
using driver::Text;
using Box = driver::MessageBoxes::Box;
using Name = std::optional<std::string>; // a dialog's answer: a name, or nullopt for a cancel

// The refusal for a preset whose car code differs from the shown car's. A file too short to hold a
// whole code gets this text too, not the one about damage.
constexpr const char* kMismatch = "Preset file does not match current Car";

// GetCurrentDirectoryA returns the length without the terminating null, which becomes the length
// of the string; a failed call returns 0 and gives an empty string.
std::string CurrentDirectory() {
    char path[MAX_PATH];
    return std::string(path, GetCurrentDirectoryA(MAX_PATH, path));
}

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The first length bytes; length must not exceed the size of bytes, as the end iterator is
// computed without a check.
Bytes Cut(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// Checks that each part occurs somewhere in the message, in any order. A missing part does not
// stop the loop, so one run reports all that are missing.
void ExpectNames(const std::string& message, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' in: " << message;
}

// The files of one test, in a folder under the test program's folder that is also the current
// directory while the test runs: a name without a folder would land there.
class PresetFolder {
  public:
    // Clears the folder first: create_directory accepts one that already exists, so files left by
    // a run that was broken off would otherwise show up in Contents.
    PresetFolder() {
        fs::remove_all(path_);
        fs::create_directory(path_);
        SetCurrentDirectoryA(path_.c_str());
    }
    // The current directory has to move away first, because Windows does not remove a folder that
    // is a process's current directory.
    ~PresetFolder() {
        SetCurrentDirectoryA(previous_.c_str());
        fs::remove_all(path_);
    }
    // A copy's destructor would delete the folder and reset the current directory while the other
    // object still uses both.
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    // Every file and folder below, with the bytes of each file.
    std::map<std::string, Bytes> Contents() const {
        // Keys are paths relative to the folder, so a test can write them as plain file names. A
        // folder is entered with empty bytes, so one that appears or vanishes also makes two maps
        // differ.
        std::map<std::string, Bytes> contents;
        for (const auto& entry : fs::recursive_directory_iterator(path_))
            contents[entry.path().lexically_relative(path_).string()] =
                entry.is_directory() ? Bytes{} : ReadBytes(entry.path().string());
        return contents;
    }

  private:
    // Initialized before the constructor's body runs, so it holds the directory from before the
    // change, which the destructor restores.
    std::string previous_ = CurrentDirectory();
    std::string path_ = settings::ProgramFolder() + "\\preset_files";
};

// Editor is both the base fixture, with the window, the game and the message boxes, and the
// description that supplies constants such as the extension. Because the base depends on the
// template parameter, its members are reached through this->.
template <typename Editor> class PresetTest : public Editor {
  protected:
    using Window = typename Editor::Window;

    // A file of the editor's kind in the test's folder.
    std::string File(const std::string& name) const { return folder / (name + Editor::kExtension); }

    // The answer is set before the click, since the command asks for it while the click is being
    // handled. When Press returns the command has finished, so callers can look at the file and
    // the messages at once.
    void Press(Command command, const Name& name) {
        name ? dialogs.Choose(*name) : dialogs.Cancel();
        driver::Click(this->Button(command));
    }
    void SaveAs(const Name& name) { Press(Command::Save, name); }
    void OpenPreset(const Name& name) { Press(Command::Load, name); }

    // Runs the command with the dialog answered by name. It must leave the window, the game and
    // the files as they were; returns the messages it showed.
    std::vector<Box> Refused(Command command, const Name& name) {
        // The state is taken before the command, and earlier writes and messages are dropped, so
        // that what is found afterwards comes from this command alone.
        const Window window = this->Shown();
        const auto files = folder.Contents();
        this->game.ForgetWrites();
        this->boxes.shown.clear();
        Press(command, name);
        EXPECT_EQ(this->Shown(), window);
        EXPECT_TRUE(this->game.NothingWritten());
        EXPECT_EQ(folder.Contents(), files);
        return this->boxes.shown;
    }

    // Declared before path, whose initializer calls File and so needs the folder already
    // constructed.
    PresetFolder folder;
    driver::FileDialogs dialogs;
    const std::string path = File("preset");
};

// Runs each TYPED_TEST below once for each type in Editors, with that type as TypeParam.
TYPED_TEST_SUITE(PresetTest, Editors, EditorNames);

TYPED_TEST(PresetTest, SaveThenLoadRestoresTheWindowAndWritesItToTheGame) {
    this->ShowEditor();
    this->EnterEveryValue();
    auto saved = this->Shown();
    this->SaveAs(this->path);
    this->ExpectFileOfEveryValue(ReadBytes(this->path));

    // Other values go into the window first, so the comparison after the load can only hold if the
    // load brought the saved ones back.
    this->ShowOtherValues();
    this->game.ForgetWrites();
    this->OpenPreset(this->path);
    // A load also writes the values to the game, so nothing is left to apply; this is the one
    // member of the window's state that is expected to differ from the moment of saving.
    saved.apply = false;
    EXPECT_EQ(this->Shown(), saved);
    this->ExpectGameHoldsEveryValue();
    EXPECT_TRUE(this->boxes.shown.empty());
}

TYPED_TEST(PresetTest, FileCutShortIsRefusedAndALongerOneLoadsItsRecord) {
    // The lengths below run from 0 to one byte less than the whole record, so each file lacks at
    // least its last byte.
    const Bytes record = this->PresetFile();
    this->ShowEditor();
    // Cut inside every member: before a car preset's code is whole, it matches no car.
    for (std::size_t length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        WriteBytes(this->path, Cut(record, length));
        const std::vector<Box> shown = this->Refused(Command::Load, this->path);
        ASSERT_EQ(shown.size(), 1u);
        // Below kCodeEnd the code itself is incomplete and the file counts as one for another car;
        // from kCodeEnd on, the message names the path and calls the file damaged.
        if (length < TypeParam::kCodeEnd)
            EXPECT_EQ(shown[0].text, kMismatch);
        else
            ExpectNames(shown[0].text, {this->path, "damaged"});
    }

    // Two bytes beyond the record must neither cause a refusal nor change what is loaded.
    WriteBytes(this->path, Join(record, {0xFF, 0xFF}));
    this->game.ForgetWrites();
    this->boxes.shown.clear();
    this->OpenPreset(this->path);
    EXPECT_EQ(this->Shown(), this->WindowWithPreset());
    EXPECT_EQ(this->GameValues(), this->GameWithPreset());
    EXPECT_TRUE(this->boxes.shown.empty());
}

TYPED_TEST(PresetTest, SavingOverALongerFileKeepsItsLengthAndTheNewRecordLoads) {
    // Must be longer than the record, since the expected tail below starts at the record's length.
    // A car preset without a comment takes 27 bytes, which leaves 73 of these 100 in the file.
    const Bytes old(100, 0xEE);
    WriteBytes(this->path, old);
    this->ShowEditor();
    // Applied, so that the game holds what the window shows, as it does after a load.
    driver::Click(this->Button(Command::Apply));
    const auto shown = this->Shown();
    const std::vector<double> applied = this->GameValues();
    this->SaveAs(this->path);
    // Taken from the window after the save, so it also relies on saving not changing what is
    // shown.
    const Bytes record = this->ShownRecord();
    EXPECT_EQ(ReadBytes(this->path),
              Join(record, Bytes(old.begin() + std::ssize(record), old.end())));

    // Moves the window away from the saved state; without this the load would have nothing to
    // restore.
    this->Edit();
    this->OpenPreset(this->path);
    EXPECT_EQ(this->Shown(), shown);
    EXPECT_EQ(this->GameValues(), applied);
    EXPECT_TRUE(this->boxes.shown.empty());
}

TYPED_TEST(PresetTest, CancelOrANameWithoutFolderTouchesNoFileAndChangesNothing) {
    // A file that the current directory holds under the typed name, and that would fill the
    // window if it were read.
    WriteBytes(this->path, this->PresetFile());
    this->ShowEditor();
    // No folder in the name, so it resolves against the current directory, where PresetFolder has
    // put the test. A save that accepted it would overwrite the preset written above, and Refused
    // would see the changed bytes.
    const std::string name = std::string("preset") + TypeParam::kExtension;
    const std::pair<Command, Name> commands[] = {
        {Command::Save, std::nullopt},
        {Command::Save, name},
        {Command::Load, std::nullopt},
        {Command::Load, name},
    };
    for (const auto& [command, answer] : commands) {
        SCOPED_TRACE((command == Command::Save ? "save " : "load ") + answer.value_or("cancelled"));
        // Both outcomes are silent: Refused checks that nothing changed, and the empty list shows
        // that no message box appeared.
        EXPECT_TRUE(this->Refused(command, answer).empty());
    }
}

TYPED_TEST(PresetTest, EveryDialogOpensEmptyWithTheFilterOfItsKind) {
    this->ShowEditor();
    const std::string saved = this->File("saved");
    WriteBytes(this->File("refused"), this->RefusedFile());
    // Twelve bytes are too few for a whole record of either editor, so loading this file fails
    // partway.
    const Bytes damaged = Cut(this->PresetFile(), 12);
    WriteBytes(this->File("damaged"), damaged);
    struct Step {
        const char* what;
        Command command;
        Name name;
    };
    // The order matters: each dialog is checked for what the step before it might leave behind, be
    // it an accepted name, a cancel, a refusal or a failure. The first save also creates the file
    // that the later loads open.
    const Step steps[] = {
        {"save", Command::Save, saved},
        {"load", Command::Load, saved},
        {"cancelled load", Command::Load, std::nullopt},
        {"save without a folder", Command::Save, std::string("bare") + TypeParam::kExtension},
        {"load of a file it refuses", Command::Load, this->File("refused")},
        {"load of a damaged file", Command::Load, this->File("damaged")},
        {"save into a missing folder", Command::Save, this->File("missing\\preset")},
        {"cancelled save", Command::Save, std::nullopt},
        {"load of a missing file", Command::Load, this->File("missing")},
        {"load without a folder", Command::Load, std::string("saved") + TypeParam::kExtension},
        {"save at the end", Command::Save, saved},
        {"load at the end", Command::Load, saved},
    };
    for (const Step& step : steps)
        this->Press(step.command, step.name);
    // One dialog for each step, also for those that end in a refusal. An ASSERT, because the loop
    // below indexes opened by step number.
    ASSERT_EQ(this->dialogs.opened.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Names the step and its predecessor, as in "load after save", since a leftover name would
        // come from the step before.
        SCOPED_TRACE(std::string(steps[i].what) +
                     (i ? std::string(" after ") + steps[i - 1].what : ""));
        const driver::FileDialogs::Opened& opened = this->dialogs.opened[i];
        const bool save = steps[i].command == Command::Save;
        EXPECT_EQ(opened.kind, save ? ui::DialogKind::Save : ui::DialogKind::Open);
        EXPECT_EQ(opened.filter, save ? TypeParam::kSaveFilter : TypeParam::kOpenFilter);
        EXPECT_EQ(opened.fileName, "");
    }
    // Cancels and names without a folder wrote nothing.
    const std::string extension = TypeParam::kExtension;
    // The comparison covers the whole folder: the missing subfolder was not created, the bare name
    // left no file, and the two files that were refused kept their bytes.
    EXPECT_EQ(this->folder.Contents(), (std::map<std::string, Bytes>{
                                           {"damaged" + extension, damaged},
                                           {"refused" + extension, this->RefusedFile()},
                                           {"saved" + extension, this->ShownRecord()},
                                       }));
}

TYPED_TEST(PresetTest, SaveKeepsWhatTheWindowShowedWhenPressed) {
    // Each case brings an event that happens while the dialog is open and a check of the state
    // once the save is over.
    for (const Meanwhile& meanwhile : this->WhileSaving()) {
        SCOPED_TRACE(meanwhile.what);
        this->ShowEditor();
        this->Edit();
        const auto pressed = this->Shown();
        // Runs while the dialog is open. The tick gives the editor its chance to react to the
        // event, yet the window must still show the values from when Save was pressed.
        this->dialogs.Choose(this->path, [&] {
            meanwhile.happen();
            this->Tick();
            EXPECT_TRUE(this->EditorShown());
            EXPECT_EQ(this->Shown(), pressed);
        });
        driver::Click(this->Button(Command::Save));
        // The file holds the edited values, not those that the event put into the game.
        EXPECT_EQ(ReadBytes(this->path), this->EditedRecord());
        meanwhile.expectAfter();
        EXPECT_TRUE(this->boxes.shown.empty());
        // The next case starts with a running game, whatever this one did to it.
        this->game.running = true;
    }
}

TYPED_TEST(PresetTest, LoadGoesOnOnlyOntoTheSameCarOfTheSameGame) {
    struct Case {
        std::string what;
        std::function<void()> happen; // what the game does while the dialog is open
        // Without a value the load goes through; otherwise this is the exact text of the one
        // message.
        std::optional<std::string> refusal;
    };
    fake::FakeGame& fakeGame = this->game;
    // A restarted game is refused like a closed one: it runs again, but it is no longer the game
    // for which the dialog was opened.
    const Case cases[] = {
        {"nothing but the tick", [] {}, std::nullopt},
        {"another car", [&] { fakeGame.SelectCar(TypeParam::OtherCar()); }, kCarChanged},
        {"a car that the editor does not show",
         [&] { fakeGame.SelectCar(TypeParam::CarNotShown()); }, kCarChanged},
        {"no car", [&] { fakeGame.SelectCar(""); }, kCarChanged},
        {"the game closes", [&] { fakeGame.running = false; }, kGameClosed},
        {"the game restarts", [&] { fakeGame.Restart(); }, kGameClosed},
    };
    WriteBytes(this->path, this->PresetFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->ShowEditor();
        fakeGame.ForgetWrites();
        this->boxes.shown.clear();
        // The event and the tick come before the dialog returns its name, so the load finds the
        // change already noticed when it goes on.
        this->dialogs.Choose(this->path, [&] {
            c.happen();
            this->Tick();
        });
        driver::Click(this->Button(Command::Load));
        if (!c.refusal) {
            EXPECT_EQ(this->GameValues(), this->GameWithPreset());
            EXPECT_TRUE(this->boxes.shown.empty());
        } else {
            EXPECT_TRUE(fakeGame.NothingWritten());
            // After some of these events the editor is no longer open and has no values to
            // compare. Where it is open, it must not show the preset.
            if (this->EditorOpen()) {
                EXPECT_NE(this->Shown(), this->WindowWithPreset());
            }
            ASSERT_EQ(this->boxes.shown.size(), 1u);
            EXPECT_EQ(this->boxes.shown[0].text, *c.refusal);
        }
        fakeGame.running = true;
    }
}

// Settings.ini replaced under the attached game by another build's file: no command writes at
// its addresses, each says why, and the version message shows until the right file is back.
TYPED_TEST(PresetTest, NothingIsWrittenOnceSettingsIniNoLongerDescribesTheGame) {
    const std::string versionMessage = "Invalid Live for Speed Version, Patch '0.7G' is required.";
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string refusal;
    };
    // Each act reaches the game by its own route, but the cause is the same. Only Load puts its
    // own words in front of the version message, as its user was waiting for a file to load.
    const Case cases[] = {
        {"Apply",
         [&] {
             this->Edit();
             driver::Click(this->Button(Command::Apply));
         },
         versionMessage},
        {"Load", [&] { this->OpenPreset(this->path); },
         "The preset was not loaded: " + versionMessage},
        {"a dropped preset", [&] { driver::DropFiles(this->EditorWindow(), {this->path}); },
         versionMessage},
    };
    WriteBytes(this->path, this->PresetFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The editor attaches with the right file first; the file is replaced afterwards, so the
        // command itself has to discover it.
        this->ShowEditor();
        // The title and the offset change together and reach the disk in one Write, as when a
        // whole file is replaced. The offset points 0x100 past the place where the fake game keeps
        // its version.
        this->settings.Set("Settings", "VersionTitle", "0.7G")
            .Set("Settings", "VersionOffset", fake::Hex(fake::kVersionOffset + 0x100))
            .Write();
        this->game.ForgetWrites();
        this->boxes.shown.clear();
        c.act();
        EXPECT_TRUE(this->game.NothingWritten());
        ASSERT_EQ(this->boxes.shown.size(), 1u);
        EXPECT_EQ(this->boxes.shown[0].text, c.refusal);
        EXPECT_EQ(Text(this->Main(MainControl::ErrorMessage)), versionMessage);
        EXPECT_FALSE(this->EditorShown());

        // Puts the right file back, and the tick must attach to the game again; the next case
        // depends on that.
        this->settings.Set("Settings", "VersionTitle", fake::kVersionTitle)
            .Set("Settings", "VersionOffset", fake::Hex(fake::kVersionOffset))
            .Write();
        this->Tick();
        EXPECT_NE(this->main.State().process, nullptr) << "the right file attaches again";
    }
}

// Settings.ini of the same build edited by hand under the attached game: one address of the shown
// car moved to a place that holds another value. The Apply or drop that finds it writes nothing,
// at either place, and says why; the editor shows what stands at the new place, and the next
// Apply writes there. Load's dialog closing lets the tick find it first: the car is read again
// before the preset goes to the new place.
TYPED_TEST(PresetTest, AddressMovedInSettingsIniReadsTheCarAgainBeforeAnythingIsWritten) {
    const std::string readAgain =
        "Settings.ini changed: the car was read again. Check the values and apply again.";
    struct Case {
        const char* what;
        std::function<void()> act;
        std::optional<std::string> message; // nullopt: the preset was loaded
    };
    const Case cases[] = {
        {"Apply",
         [&] {
             this->Edit();
             driver::Click(this->Button(Command::Apply));
         },
         readAgain},
        {"a dropped preset", [&] { driver::DropFiles(this->EditorWindow(), {this->path}); },
         readAgain},
        {"Load", [&] { this->OpenPreset(this->path); }, std::nullopt},
    };
    WriteBytes(this->path, this->PresetFile());
    const std::string section = TypeParam::MovedSection();
    const std::uint32_t from = TypeParam::MovedFrom();
    // Far enough from the old place that a write to one cannot be taken for a write to the other.
    const std::uint32_t to = from + 0x8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the address at its new place, so each pass starts by moving it back
        // before the car is shown.
        this->settings.Set(section, TypeParam::kMovedKey, fake::Hex(from)).Write();
        this->ShowEditor();
        // The value has to be in place before the file names the new address, since the car is
        // read from there as soon as the change is found. It is what MovedValueShown later reports
        // as "12".
        this->game.PutFloat(to, 12.0f);
        this->settings.Set(section, TypeParam::kMovedKey, fake::Hex(to)).Write();
        this->game.ForgetWrites();
        this->boxes.shown.clear();
        c.act();
        EXPECT_FALSE(this->game.Written(from));
        EXPECT_TRUE(this->EditorShown());
        if (c.message) {
            EXPECT_TRUE(this->game.NothingWritten());
            ASSERT_EQ(this->boxes.shown.size(), 1u);
            EXPECT_EQ(this->boxes.shown[0].text, *c.message);
            EXPECT_EQ(this->MovedValueShown(), "12");
            // The second Apply finds the file unchanged and writes. The value there stays 12, so
            // the check below asks whether the address was written, not whether its value changed.
            driver::Click(this->Button(Command::Apply));
            EXPECT_EQ(this->game.GetFloat(to), 12.0f);
        } else {
            EXPECT_TRUE(this->boxes.shown.empty());
        }
        EXPECT_TRUE(this->game.Written(to));
        // Asked again because the second Apply came after the first check.
        EXPECT_FALSE(this->game.Written(from));
    }
}

TYPED_TEST(PresetTest, FileThatCannotBeReadOrWrittenGivesThePathAndTheSystemsReason) {
    // A folder that bears a preset's name and extension: it exists, but cannot be opened as a
    // file, which Windows reports as access denied.
    fs::create_directory(this->File("folder"));
    struct Case {
        const char* what;
        Command command;
        std::string path;
        DWORD error;
    };
    // A missing file and a missing folder on the way to it are different errors in Windows, so
    // each case expects its own text.
    const Case cases[] = {
        {"load of a missing file", Command::Load, this->File("missing"), ERROR_FILE_NOT_FOUND},
        {"load of a folder", Command::Load, this->File("folder"), ERROR_ACCESS_DENIED},
        {"save into a missing folder", Command::Save, this->File("missing\\preset"),
         ERROR_PATH_NOT_FOUND},
    };
    this->ShowEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Box> shown = this->Refused(c.command, c.path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {c.path, platform::SystemReason(c.error)});
    }
}

// What the main window alone does with car presets.

class CarPresetTest : public PresetTest<CarPresetEditor> {};

// A zero in the game shows as "Unknown". The test follows each such box through the file and back,
// and checks that loading it leaves the game's value alone.
TEST_F(CarPresetTest, UnknownBoxIsStoredAsNaNAndLoadsBackWithoutReachingTheGame) {
    struct Case {
        MainControl box;
        float fake::CarValues::*value;
        // Where the value's four bytes start in the file. The four floats lie side by side, from
        // byte 6 up to byte 22.
        std::size_t offset;
        // The addresses that the box stands for. The engine size has two, and neither may be
        // written.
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
        // The mask covers the eight exponent bits and the top fraction bit. 0x7FC00000 and
        // 0xFFC00000 both pass, while infinity, 0x7F800000, lacks the fraction bit and fails.
        EXPECT_EQ(bits & 0x7FC00000u, 0x7FC00000u) << std::hex << bits << " is no quiet NaN";

        // A car whose values are all known, so that a write of the unknown one would replace a
        // real number in the game.
        const fake::CarValues known;
        Load(kXfg, known);
        game.ForgetWrites();
        OpenPreset(path);
        EXPECT_EQ(Text(Main(c.box)), "Unknown");
        EXPECT_TRUE(Enabled(Main(c.box)));
        for (const char* key : c.keys)
            EXPECT_FALSE(game.Written(kXfg.At(key))) << key;
        EXPECT_EQ(game.GetFloat(kXfg.At(c.keys[0])), known.*c.value);
        // Shows that the load did write the rest of the preset; without this, a load that did
        // nothing would pass the checks above.
        EXPECT_TRUE(game.Written(kXfg.At("Offset_Turbo")));
        EXPECT_FALSE(Enabled(Main(MainControl::ApplyButton)));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// A box stands for the float that it was filled with while it shows it: a preset saved from a car
// as read keeps the game's value, not its seven digits, and a preset's float goes to the game bit
// for bit.
TEST_F(CarPresetTest, AnUntouchedBoxIsSavedAndWrittenAsTheFloatItWasFilledWith) {
    // Floats of this size are 1/65536 apart, so the shown text 247.1234 would read back as
    // 0x43771F97, three steps lower. Comparing bits tells the two apart.
    constexpr std::uint32_t kPowerBits = 0x43771F9Au; // 247.12344..., shown as 247.1234
    constexpr std::size_t kPowerOffset = 10;
    Load(kXfg, {.hp = std::bit_cast<float>(kPowerBits)});
    SaveAs(path);
    const Bytes file = ReadBytes(path);
    ASSERT_GE(file.size(), kPowerOffset + 4);
    std::uint32_t saved = 0;
    std::memcpy(&saved, file.data() + kPowerOffset, sizeof saved);
    EXPECT_EQ(saved, kPowerBits);

    // Shows a car with default values again, so that the bits found after the load come from the
    // file.
    Load(kXfg, {});
    OpenPreset(path);
    const std::optional<float> written = game.GetFloat(kXfg.At("Offset_HP"));
    ASSERT_TRUE(written);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*written), kPowerBits);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CarPresetTest, FileOfAnotherCarCodeOrEmptyGivesTheErrorBoxAndChangesNothing) {
    // Codes are compared with regard to letter case, so "xfg" is not XFG. The empty file holds no
    // code at all and is answered in the same way.
    const std::pair<const char*, Bytes> files[] = {
        {"another car", car_editor::EncodeCarPreset(CarPresetOf("UF1"))},
        {"another letter case", car_editor::EncodeCarPreset(CarPresetOf("xfg"))},
        {"an empty file", {}},
    };
    ShowEditor();
    // An edit that has not been applied; Refused compares the window before and after, so a
    // refusal that dropped it would be noticed.
    driver::Type(Main(MainControl::PowerBox), "165");
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        WriteBytes(path, bytes);
        const std::vector<Box> shown = Refused(Command::Load, path);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kMismatch);
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].type, UINT{MB_OK}); // OK only, no icon
    }
}

TEST_F(CarPresetTest, LoadRefusesAStoredIndexOrStateThatItsControlCannotTake) {
    struct Case {
        std::uint8_t car_editor::CarPreset::*member;
        std::uint8_t value;
        const char* named;
    };
    // For each control, a value that it has no entry or state for. The message must give the value
    // and a word that tells which control is meant.
    const Case cases[] = {
        {&car_editor::CarPreset::driveTrainIndex, 3, "drive"},
        {&car_editor::CarPreset::cylinderIndex, 12, "cylinder"},
        {&car_editor::CarPreset::engineLayoutIndex, 3, "engine"},
        {&car_editor::CarPreset::turbo, 2, "turbo"},
    };
    ShowEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.named) + " " + std::to_string(c.value));
        car_editor::CarPreset preset = CarPresetOf("XFG");
        // Only one member is spoiled in a preset that would otherwise load, so the refusal can
        // have no other cause.
        preset.*c.member = c.value;
        WriteBytes(path, car_editor::EncodeCarPreset(preset));
        const std::vector<Box> shown = Refused(Command::Load, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {path, c.named, std::to_string(c.value)});
    }
}

TEST_F(CarPresetTest, SaveRefusesABoxThatIsNotANumberOrATooLongCommentNamingIt) {
    // Lines, so that the box wraps them; the lengths end inside a line.
    const auto comment = [](std::size_t bytes) {
        // Each line has 26 bytes with its line break. 2520 lines make 65520 bytes, so a length of
        // 65536 ends 16 bytes into the next line and 65535 ends 15 bytes into it.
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
    // The message gives the box's label and the rejected text in quotes, which is '' for an empty
    // box. For the comment it gives the limit of 65535 bytes instead of the text.
    const Case cases[] = {
        {"a word", MainControl::TorqueBox, "abc", {"Torque:", "'abc'"}},
        {"an empty box", MainControl::PowerbandBox, "", {"Powerband:", "''"}},
        {"a comment of 65536 bytes",
         MainControl::CommentBox,
         comment(65536),
         {"Comment (Preset):", "65535"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowEditor();
        driver::Type(Main(c.box), c.text);
        // A preset already stands at the chosen path, so a save that emptied or replaced it before
        // refusing would be caught by the comparison of the folder.
        WriteBytes(path, PresetFile());
        const std::vector<Box> shown = Refused(Command::Save, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, c.named);
    }

    // The longest comment that a record holds is saved whole.
    ShowEditor();
    driver::Type(Main(MainControl::CommentBox), comment(65535));
    SaveAs(path);
    const Bytes file = ReadBytes(path);
    // 27 bytes come before the comment. The last two of them, at 25 and 26, hold its length, and
    // 65535 fills both with 0xFF, which is why no longer comment fits.
    ASSERT_EQ(file.size(), 27u + 65535u);
    EXPECT_EQ(std::string(file.begin() + 27, file.end()), comment(65535));
    EXPECT_EQ(file[25], 0xFF);
    EXPECT_EQ(file[26], 0xFF);
}

TEST_F(CarPresetTest, SaveRefusesAListWithoutSelectionNamingIt) {
    // Numbers for which the lists have no entry, so all three start without a selection.
    Load(kXfg, {.driveTrain = 7, .engine = 7, .cylinders = 0});
    for (MainControl list :
         {MainControl::DriveTrainList, MainControl::EngineLayoutList, MainControl::CylinderList})
        ASSERT_EQ(Selection(Main(list)), -1) << "list " << ui::ControlId(list);
    struct Step {
        const char* what;
        std::function<void()> choose;
        std::vector<std::string> named, unnamed;
    };
    // The steps build on each other: a list chosen in one stays chosen in the next, so the message
    // gets shorter by one name each time.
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
    WriteBytes(path, PresetFile());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.choose();
        const std::vector<Box> shown = Refused(Command::Save, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, step.named);
        for (const std::string& part : step.unnamed)
            EXPECT_EQ(shown[0].text.find(part), std::string::npos) << part;
    }

    // With the last list chosen the save goes through. The record then holds index 1 for the drive
    // train and the engine layout, 5 for the cylinders, and the loaded car's values for the rest.
    driver::Choose(Main(MainControl::CylinderList), 5);
    const std::string chosen = File("chosen");
    SaveAs(chosen);
    EXPECT_EQ(ReadBytes(chosen),
              car_editor::EncodeCarPreset({"XFG", 1, 1400, 150, 180, 7000, 5, 1, 0, ""}));
}

// What the rim editor alone does with rim presets.

class RimPresetTest : public PresetTest<RimPresetEditor> {};

TEST_F(RimPresetTest, ValueOutsideTheSlidersRangeRefusesTheWholeFile) {
    ShowEditor();
    // In the last element, so that no slider before it may have moved.
    for (int value : {-1, 25, 256, -32768}) {
        SCOPED_TRACE(value);
        // The values are valid apart from the last. Index 28 appears in the message as "Option
        // 29", since rows are counted from 1 there. -1 and 25 lie just outside the range of 0 to
        // 24; 256 would look like a valid 0 if only its low byte were kept.
        Rims values = Ramp(3);
        values.back() = static_cast<float>(value);
        WriteBytes(path, RimFile(values));
        const std::vector<Box> shown = Refused(Command::Load, path);
        ASSERT_EQ(shown.size(), 1u);
        ExpectNames(shown[0].text, {path, "Option 29", std::to_string(value)});
    }
}

// A row that shows the game's value rather than its slider's holds nothing that a file could keep
// until the player sets it: Save names each such row before any dialog opens.
TEST_F(RimPresetTest, SaveRefusesWhileARowShowsTheGamesValueAndNamesEachSuchRow) {
    // The message writes 2.5 with the separator of the user's locale, so the expected text must do
    // the same.
    const std::string separator = ui::DecimalSeparator();
    const std::string heading =
        "The rim preset was not saved. Move these sliders to the values you want first:";
    Rims rims = Ramp(3);
    // The two ways in which a game value fails to fit a slider: 2.5 is not a whole number, and 30
    // lies above the limit of 24.
    rims[1] = 2.5f;
    rims[20] = 30.0f;
    ShowRims(kFzr, rims);
    // Where the sliders stand while those two rows show the game's values: 2 for 2.5 and 24 for
    // 30. The saved file is derived from these positions.
    const Rims sliders = [&] {
        Rims shown = rims;
        shown[1] = 2;
        shown[20] = 24;
        return shown;
    }();
    struct Step {
        const char* what;
        std::function<void()> set;
        std::string lines;
    };
    // The steps add up. Moving an unaffected row changes nothing in the message, while moving row
    // 2 removes its line and leaves that of row 21.
    const Step steps[] = {
        {"no row set", [] {},
         "\r\nOption 2: the game's value 2" + separator +
             "5 is not a whole number from 0 to 24.\r\nOption 21: the game's value 30 is not a "
             "whole number from 0 to 24."},
        {"another row moved", [&] { driver::Scroll(Slider(5), SB_LINELEFT); },
         "\r\nOption 2: the game's value 2" + separator +
             "5 is not a whole number from 0 to 24.\r\nOption 21: the game's value 30 is not a "
             "whole number from 0 to 24."},
        {"row 2 moved", [&] { driver::Scroll(Slider(1), SB_LINERIGHT); },
         "\r\nOption 21: the game's value 30 is not a whole number from 0 to 24."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.set();
        boxes.shown.clear();
        game.ForgetWrites();
        driver::Click(Button(Command::Save)); // a dialog would fail the test: none is answered
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, heading + step.lines);
        EXPECT_TRUE(dialogs.opened.empty());
        EXPECT_TRUE(folder.Contents().empty());
        EXPECT_TRUE(game.NothingWritten());
    }

    // Its thumb let go where it stood, the last row takes its slider's value.
    driver::Scroll(Slider(20), SB_THUMBPOSITION, 24);
    boxes.shown.clear();
    SaveAs(path);
    EXPECT_TRUE(boxes.shown.empty());
    // The sliders plus the moves made above: row 2 went right from 2 to 3, and the row at index 5
    // went one to the left. Row 21 was let go at 24, where it already stood.
    Rims saved = sliders;
    saved[1] = 3;
    --saved[5];
    EXPECT_EQ(ReadBytes(path), RimFile(saved));
}

// A preset sets every row, also one whose slider stood at the preset's value already.
TEST_F(RimPresetTest, LoadSetsAndWritesTheRowsThatShowedTheGamesValue) {
    // Three rows that show the game's value: 30 with its slider at 24, 2.5 with its slider at 2,
    // and -1, which lies below the range.
    Rims rims = Ramp(3);
    rims[0] = 30.0f;
    rims[1] = 2.5f;
    rims[2] = -1.0f;
    ShowRims(kFzr, rims);
    // The first two values equal the positions where those sliders already stand, so a load that
    // acted only on sliders that move would skip both rows.
    Rims preset = Ramp(3);
    preset[0] = 24;
    preset[1] = 2;
    preset[2] = 7;
    WriteBytes(path, RimFile(preset));
    game.ForgetWrites();
    OpenPreset(path);
    EXPECT_EQ(Shown(), (RimWindow{preset, false}));
    EXPECT_EQ(GameValues(), std::vector<double>(preset.begin(), preset.end()));
    // All 29 rows are written, also those where the game already held the preset's value.
    EXPECT_EQ(GameWrites(), std::vector<bool>(29, true));

    // Save refuses as long as a row shows the game's value, so a save without a message confirms
    // that the load has set each row.
    const std::string again = File("again");
    SaveAs(again);
    EXPECT_EQ(ReadBytes(again), RimFile(preset));
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
