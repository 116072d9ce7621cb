// Preset files dropped on the windows as the shell drops them, over a fake game: a drop loads as
// Load does after its dialog, and anything else changes nothing and says what the window takes.
#include "car_editor/main_controls.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/preset_editors.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr const char* kNoCarShown = "A car preset loads only while a car's settings are shown.";

// What a command left behind: the window as the player sees it, the game's values of the editor's
// car and which of them were written, and the message boxes.
template <typename Window> struct Outcome {
    Window window;
    std::vector<double> game;
    std::vector<bool> written;
    Strings messages;
    bool operator==(const Outcome&) const = default;
};

template <typename Window>
std::ostream& operator<<(std::ostream& out, const Outcome<Window>& outcome) {
    out << "window " << outcome.window << "; game";
    for (std::size_t i = 0; i < outcome.game.size(); ++i)
        out << " " << outcome.game[i] << (outcome.written[i] ? "*" : "");
    out << "; messages";
    for (const std::string& message : outcome.messages)
        out << " '" << message << "'";
    return out;
}

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

Strings Warning(const std::string& text) {
    return {text + " | Pitwright v2 | " + std::to_string(MB_OK | MB_ICONWARNING)};
}

template <typename Editor> class DropTest : public Editor {
  protected:
    using Window = typename Editor::Window;

    DropTest() { fs::create_directories(FsPath(folder)); }
    ~DropTest() override { fs::remove_all(FsPath(folder)); }

    std::string File(const std::string& name) const { return folder + "\\" + name; }

    // The editor shown anew, with its car's values as the game has them.
    void Start() {
        this->ShowEditor();
        this->game.ForgetWrites();
        this->boxes.shown.clear();
    }
    Outcome<Window> Now() {
        Strings messages;
        for (const auto& box : this->boxes.shown)
            messages.push_back(box.text + " | " + box.title + " | " + std::to_string(box.type));
        return {this->Shown(), this->GameValues(), this->GameWrites(), messages};
    }
    Outcome<Window> After(const std::function<void()>& command) {
        Start();
        command();
        return Now();
    }
    void Drop(const Strings& paths) { driver::DropFiles(this->EditorWindow(), paths); }

    // The shell gives the names wide: a folder outside the system's code page comes through.
    const std::string folder = settings::ProgramFolder() + "\\dropped Łódź 東京";
    driver::FileDialogs dialogs;
};

TYPED_TEST_SUITE(DropTest, Editors, EditorNames);

TYPED_TEST(DropTest, WindowAcceptsDroppedFiles) {
    this->Start();
    EXPECT_TRUE(GetWindowLongPtrA(this->EditorWindow(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TYPED_TEST(DropTest, DroppedPresetDoesWhatLoadDoesAfterItsDialog) {
    const Bytes whole = this->PresetFile();
    const std::string extension = TypeParam::kExtension;
    struct Case {
        const char* what;
        std::string name;
        Bytes bytes;
        bool loads;
    };
    const Case cases[] = {
        {"a preset", "preset" + extension, whole, true},
        {"an extension in capitals", "PRESET" + UpperCase(extension), whole, true},
        {"a preset that the editor refuses", "refused" + extension, this->RefusedFile(), false},
        {"a damaged file", "damaged" + extension, Bytes(whole.begin(), whole.end() - 3), false},
    };
    this->Start();
    const auto before = this->Shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = this->File(c.name);
        WriteBytes(path, c.bytes);
        const auto loaded = this->After([&] {
            this->dialogs.Choose(path);
            driver::Click(this->Button(Command::Load));
        });
        const auto dropped = this->After([&] { this->Drop({path}); });
        EXPECT_EQ(dropped, loaded);
        EXPECT_EQ(dropped.window, c.loads ? this->WindowWithPreset() : before);
        EXPECT_EQ(dropped.messages.empty(), c.loads);
        fs::remove(FsPath(path));
    }
}

TYPED_TEST(DropTest, SeveralFilesOrAnotherKindChangeNothingAndSayWhatTheWindowTakes) {
    const std::string own = this->File(std::string("own") + TypeParam::kExtension);
    const std::string other = this->File(std::string("other") + TypeParam::kOtherExtension);
    const std::string text = this->File("notes.txt");
    WriteBytes(own, this->PresetFile());
    WriteBytes(other, this->OtherKindFile());
    WriteText(text, "XFG");
    const std::pair<const char*, Strings> drops[] = {
        {"two presets of its kind", {own, own}},
        {"a preset of the other kind", {other}},
        {"a preset of each kind", {own, other}},
        {"a text file", {text}},
    };
    for (const auto& [what, files] : drops) {
        SCOPED_TRACE(what);
        this->Start();
        auto expected = this->Now();
        expected.messages = Warning(TypeParam::kTakesOneFile);
        this->Drop(files);
        EXPECT_EQ(this->Now(), expected);
    }
}

// The main window alone can show no values to load a preset onto.
class CarDropTest : public DropTest<CarPresetEditor> {};

TEST_F(CarDropTest, PresetDroppedWithoutACarShownChangesNothingAndSaysWhy) {
    const std::string car = File("car.pwcp");
    WriteBytes(car, PresetFile());
    Start();
    game.SelectCar("");
    Tick();
    ASSERT_EQ(driver::Text(Main(car_editor::MainControl::ErrorMessage)), "Please select a car.");
    auto expected = Now();
    expected.messages = Warning(kNoCarShown);
    Drop({car});
    EXPECT_EQ(Now(), expected);
}

} // namespace
