// Preset files dropped on the windows as the shell drops them, over a fake game: a drop loads as
// Load does after its dialog, and anything else changes nothing and says what the window takes.
#include "car_editor/car_preset.h"
#include "car_editor/main_controls.h"
#include "rim_editor/rim_controls.h"
#include "rim_editor/rim_preset.h"
#include "tests/win/editor_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using namespace car_editor;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

constexpr const char* kTakesCarPreset = "This window takes one car preset file (*.pwcp) at a time.";
constexpr const char* kTakesRimPreset = "This window takes one rim preset file (*.pwrp) at a time.";
constexpr const char* kNoCarShown = "A car preset loads only while a car's settings are shown.";

std::string ProgramFolder() {
    char path[MAX_PATH];
    const std::string file(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return file.substr(0, file.find_last_of('\\'));
}

template <typename Container> void WriteFile(const std::string& path, const Container& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// What a command left behind: the window as the player sees it, the game's values (a star marks
// one that was written) and the message boxes.
struct Outcome {
    Strings window, game, messages;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    for (const Strings* part : {&outcome.window, &outcome.game, &outcome.messages}) {
        out << "{";
        for (const std::string& item : *part)
            out << " '" << item << "'";
        out << " } ";
    }
    return out;
}

class DropTest : public EditorTest {
  protected:
    DropTest() { fs::create_directories(folder); }
    ~DropTest() override { fs::remove_all(folder); }

    std::string File(const std::string& name) const { return folder + "\\" + name; }

    Strings Messages() const {
        Strings messages;
        for (const auto& box : boxes.shown)
            messages.push_back(box.text + " | " + box.title + " | " + std::to_string(box.type));
        return messages;
    }

    const std::string folder = ProgramFolder() + "\\dropped";
    driver::FileDialogs dialogs;
};

class CarDropTest : public DropTest {
  protected:
    // The car as the game has it, freshly read, with an empty comment.
    void Start() {
        Load(kXfg);
        driver::Type(Main(MainControl::CommentBox), "");
        game.ForgetWrites();
        boxes.shown.clear();
    }
    Outcome Now() const {
        Outcome now;
        for (MainControl box :
             {MainControl::EngineSizeBox, MainControl::PowerBox, MainControl::TorqueBox,
              MainControl::PowerbandBox, MainControl::CommentBox, MainControl::TurboBox})
            now.window.push_back(driver::Text(Main(box)));
        for (MainControl list : {MainControl::DriveTrainList, MainControl::EngineLayoutList,
                                 MainControl::CylinderList})
            now.window.push_back(std::to_string(driver::Selection(Main(list))));
        now.window.push_back(driver::Enabled(Main(MainControl::ApplyButton)) ? "Apply enabled"
                                                                             : "Apply disabled");
        for (const char* key : {"Offset_EngineCC", "Offset_HP", "Offset_Torque", "Offset_PB"})
            now.game.push_back(std::to_string(game.GetFloat(kXfg.At(key)).value_or(-1)) +
                               (game.Written(kXfg.At(key)) ? "*" : ""));
        for (const char* key : {"Offset_DT", "Offset_Turbo", "Offset_Engine", "Offset_Cylinder"})
            now.game.push_back(std::to_string(game.GetByte(kXfg.At(key)).value_or(0)) +
                               (game.Written(kXfg.At(key)) ? "*" : ""));
        now.messages = Messages();
        return now;
    }
    Outcome After(const std::function<void()>& command) {
        Start();
        command();
        return Now();
    }
};

TEST_F(CarDropTest, MainWindowAcceptsDroppedFiles) {
    EXPECT_TRUE(GetWindowLongPtrA(main.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(CarDropTest, DroppedCarPresetDoesWhatLoadDoesAfterItsDialog) {
    const car_editor::CarPreset preset{"XFG", 0, 2000, 250, 300, 8000, 7, 1, 1, "from a file"};
    car_editor::CarPreset otherCar = preset;
    otherCar.carCode = "UF1";
    const Bytes whole = car_editor::EncodeCarPreset(preset);
    struct Case {
        const char* what;
        std::string name;
        Bytes bytes;
        bool loads;
    };
    const Case cases[] = {
        {"a preset of this car", "preset.pwcp", whole, true},
        {"an extension in capitals", "PRESET.PWCP", whole, true},
        {"a preset of another car", "other.pwcp", car_editor::EncodeCarPreset(otherCar), false},
        {"a damaged file", "damaged.pwcp", Bytes(whole.begin(), whole.end() - 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = File(c.name);
        WriteFile(path, c.bytes);
        const Outcome loaded = After([&] {
            dialogs.Choose(path);
            driver::Click(Main(MainControl::LoadButton));
        });
        const Outcome dropped = After([&] { driver::DropFiles(main.hwnd(), {path}); });
        EXPECT_EQ(dropped, loaded);
        EXPECT_EQ(dropped.window[1], c.loads ? "250" : "150");
        EXPECT_EQ(dropped.messages.empty(), c.loads);
        fs::remove(path);
    }
}

TEST_F(CarDropTest, SeveralFilesOrAnotherKindChangeNothingAndSayWhatTheWindowTakes) {
    const std::string car = File("car.pwcp");
    const std::string rims = File("rims.pwrp");
    WriteFile(car, car_editor::EncodeCarPreset({"XFG", 0, 2000, 250, 300, 8000, 7, 1, 1, ""}));
    WriteFile(rims, rim_editor::EncodeRimPreset({}));
    WriteFile(File("notes.txt"), std::string("XFG"));
    const std::pair<const char*, Strings> drops[] = {
        {"two car presets", {car, car}},
        {"a rim preset", {rims}},
        {"a car preset and a rim preset", {car, rims}},
        {"a text file", {File("notes.txt")}},
    };
    for (const auto& [what, files] : drops) {
        SCOPED_TRACE(what);
        Start();
        Outcome expected = Now();
        expected.messages = {std::string(kTakesCarPreset) + " | Pitwright v2 | " +
                             std::to_string(MB_OK | MB_ICONWARNING)};
        driver::DropFiles(main.hwnd(), files);
        EXPECT_EQ(Now(), expected);
    }
}

TEST_F(CarDropTest, PresetDroppedWithoutACarShownChangesNothingAndSaysWhy) {
    const std::string car = File("car.pwcp");
    WriteFile(car, car_editor::EncodeCarPreset({"XFG", 0, 2000, 250, 300, 8000, 7, 1, 1, ""}));
    Start();
    game.SelectCar("");
    Tick();
    ASSERT_EQ(driver::Text(Main(MainControl::ErrorMessage)), "Please select a car.");
    Outcome expected = Now();
    expected.messages = {std::string(kNoCarShown) + " | Pitwright v2 | " +
                         std::to_string(MB_OK | MB_ICONWARNING)};
    driver::DropFiles(main.hwnd(), {car});
    EXPECT_EQ(Now(), expected);
}

class RimDropTest : public DropTest {
  protected:
    // The rim editor of a car whose rims the game has at 7, 8, 9, ...
    void Start() {
        std::array<float, 29> rims{};
        for (std::size_t index = 0; index < rims.size(); ++index)
            rims[index] = static_cast<float>(7 + index % 10);
        game.PutRims(kFzr, rims);
        Load(kFzr);
        driver::Click(Main(MainControl::RimEditorButton));
        game.ForgetWrites();
        boxes.shown.clear();
    }
    Outcome Now() {
        Outcome now;
        for (int index = 0; index < 29; ++index) {
            now.window.push_back(
                std::to_string(driver::SliderValue(Rim(rim_editor::Slider(index)))));
            now.game.push_back(std::to_string(game.GetFloat(kFzr.Rim(index)).value_or(-1)) +
                               (game.Written(kFzr.Rim(index)) ? "*" : ""));
        }
        now.window.push_back(driver::Enabled(Rim(rim_editor::RimControl::ApplyButton))
                                 ? "Apply enabled"
                                 : "Apply disabled");
        now.messages = Messages();
        return now;
    }
    Outcome After(const std::function<void()>& command) {
        Start();
        command();
        return Now();
    }
};

rim_editor::RimPreset Rims(std::int16_t first, std::int16_t last) {
    rim_editor::RimPreset preset;
    preset.rims.fill(first);
    preset.rims.back() = last;
    return preset;
}

TEST_F(RimDropTest, RimEditorAcceptsDroppedFiles) {
    Start();
    EXPECT_TRUE(GetWindowLongPtrA(main.RimEditor().hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(RimDropTest, DroppedRimPresetDoesWhatLoadDoesAfterItsDialog) {
    struct Case {
        const char* what;
        std::string name;
        rim_editor::RimPreset preset;
        bool loads;
    };
    const Case cases[] = {
        {"a rim preset", "rims.pwrp", Rims(3, 20), true},
        {"an extension in capitals", "RIMS.PWRP", Rims(2, 24), true},
        {"a value outside the sliders' range", "outside.pwrp", Rims(3, 25), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = File(c.name);
        WriteFile(path, rim_editor::EncodeRimPreset(c.preset));
        const Outcome loaded = After([&] {
            dialogs.Choose(path);
            driver::Click(Rim(rim_editor::RimControl::LoadButton));
        });
        const Outcome dropped = After([&] { driver::DropFiles(main.RimEditor().hwnd(), {path}); });
        EXPECT_EQ(dropped, loaded);
        EXPECT_EQ(dropped.window[0], c.loads ? std::to_string(c.preset.rims[0]) : "7");
        EXPECT_EQ(dropped.messages.empty(), c.loads);
        fs::remove(path);
    }
}

TEST_F(RimDropTest, SeveralFilesOrAnotherKindChangeNothingAndSayWhatTheWindowTakes) {
    const std::string rims = File("rims.pwrp");
    const std::string car = File("car.pwcp");
    WriteFile(rims, rim_editor::EncodeRimPreset(Rims(3, 20)));
    WriteFile(car, car_editor::EncodeCarPreset({"FZR", 0, 2000, 250, 300, 8000, 7, 1, 1, ""}));
    const std::pair<const char*, Strings> drops[] = {
        {"two rim presets", {rims, rims}},
        {"a car preset", {car}},
        {"a rim preset and a car preset", {rims, car}},
    };
    for (const auto& [what, files] : drops) {
        SCOPED_TRACE(what);
        Start();
        Outcome expected = Now();
        expected.messages = {std::string(kTakesRimPreset) + " | Pitwright v2 | " +
                             std::to_string(MB_OK | MB_ICONWARNING)};
        driver::DropFiles(main.RimEditor().hwnd(), files);
        EXPECT_EQ(Now(), expected);
    }
}

} // namespace
