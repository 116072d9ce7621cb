#pragma once

// The two windows that keep their values in preset files: the main window with car presets, the
// rim editor with rim presets. Their preset commands and drops work alike. Each description here
// says how a test shows its window, reads it, changes it and what its files hold, so that one
// typed test runs over both; what one of them does alone is tested on its own description.
#include "car_editor/car_preset.h"
#include "tests/win/editor_fixture.h"
#include "tests/win/file_bytes.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

enum class Command { Save, Load, Apply };

const std::string kGameClosed =
    "The preset was not loaded: Live for Speed closed while the dialog was open.";
const std::string kCarChanged = "The preset was not loaded: another car was selected in Live for "
                                "Speed while the dialog was open.";

// What the game does while a dialog of the editor is open, and what the editor shows once the
// command that opened the dialog has run.
struct Meanwhile {
    const char* what;
    std::function<void()> happen;
    std::function<void()> expectAfter;
};

// A record whose every member differs from what the fixture's cars show.
car_editor::CarPreset CarPresetOf(const std::string& code);

// The main window's values as the user sees them.
struct CarWindow {
    std::string engine, hp, torque, powerband, comment;
    int driveTrain = -1, engineLayout = -1, cylinders = -1;
    bool turbo = false;
    std::string turboCaption;
    bool apply = false;
    bool operator==(const CarWindow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CarWindow& window);

class CarPresetEditor : public MainWindowFixture {
  protected:
    using Window = CarWindow;
    static constexpr const char* kExtension = ".pwcp";
    static constexpr const char* kSaveFilter = "Pitwright Car Preset (*.pwcp)|*.pwcp";
    static constexpr const char* kOpenFilter = "Pitwright Car Preset (*.pwcp)|*.pwcp";
    static constexpr const char* kTakesOneFile =
        "This window takes one car preset file (*.pwcp) at a time.";
    // A file that ends before this ends inside the car code, and so matches no car.
    static constexpr std::size_t kCodeEnd = 5;

    // The main window with the values that the game holds for XFG, and an empty comment.
    void ShowEditor();
    HWND EditorWindow() const { return main.hwnd(); }
    // Whether the editor's window is there, and whether it shows the values.
    static bool EditorOpen() { return true; }
    bool EditorShown() const;
    HWND Button(Command command) const;
    Window Shown() const;
    // Enters the values of window, as the user does; the caption and Apply follow by themselves.
    void Fill(const Window& window);

    // The record of what ShowEditor shows, and of the same after Edit.
    static Bytes ShownRecord();
    void Edit();
    static Bytes EditedRecord();

    // A preset of the shown car whose every value differs from what ShowEditor shows, and what
    // the editor shows and the game holds once it has loaded it.
    static Bytes PresetFile();
    static Window WindowWithPreset();
    static std::vector<double> GameWithPreset();
    // A whole preset file that the editor refuses, and a preset of the other editor.
    static Bytes RefusedFile();
    static Bytes OtherKindFile();
    static constexpr const char* kOtherExtension = ".pwrp";

    // The game's values of the editor's car, and whether each was written.
    std::vector<double> GameValues() const;
    std::vector<bool> GameWrites() const;

    // The user enters a value of every control, the extremes of each list among them; the file
    // holds them all; then the user enters others and applies them.
    void EnterEveryValue();
    void ExpectFileOfEveryValue(const Bytes& file) const;
    void ShowOtherValues();
    void ExpectGameHoldsEveryValue() const;

    // A value of the shown car whose address a hand edit of Settings.ini moves: its section and
    // key, where the game keeps it, and what the editor shows of it.
    static constexpr const char* kMovedKey = "Offset_HP";
    static std::string MovedSection() { return kXfg.code; }
    static std::uint32_t MovedFrom() { return kXfg.At(kMovedKey); }
    std::string MovedValueShown() const;

    // Another car that the editor shows, and one that it does not.
    static std::string OtherCar() { return kUf1.code; }
    static std::string CarNotShown() { return "XRT"; }
    std::vector<Meanwhile> WhileSaving();
};

// The 29 sliders as the user sees them, and Apply.
struct RimWindow {
    Rims sliders;
    bool apply;
    bool operator==(const RimWindow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RimWindow& window);

// Every element a whole number from 1 to 24; ramps of different starts differ in every element.
Rims Ramp(int start);

class RimPresetEditor : public RimEditorFixture {
  protected:
    using Window = RimWindow;
    static constexpr const char* kExtension = ".pwrp";
    static constexpr const char* kSaveFilter = "Pitwright Rim Preset(*.pwrp)|*.pwrp";
    static constexpr const char* kOpenFilter = "Pitwright Rim Preset (*.pwrp)|*.pwrp";
    static constexpr const char* kTakesOneFile =
        "This window takes one rim preset file (*.pwrp) at a time.";
    static constexpr std::size_t kCodeEnd = 0; // a rim preset names no car

    // The rim editor of FZR, shown with the rim values that the game holds.
    void ShowEditor();
    HWND EditorWindow() { return Editor().hwnd(); }
    bool EditorOpen() { return Editor().hwnd() != nullptr; }
    bool EditorShown() { return Editor().IsShown(); }
    HWND Button(Command command);
    Window Shown();

    static Bytes ShownRecord();
    void Edit();
    static Bytes EditedRecord();

    static Bytes PresetFile();
    static Window WindowWithPreset();
    static std::vector<double> GameWithPreset();
    static Bytes RefusedFile();
    static Bytes OtherKindFile();
    static constexpr const char* kOtherExtension = ".pwcp";

    std::vector<double> GameValues() const;
    std::vector<bool> GameWrites() const;

    // Every slider dragged to a value, 0 and 24 among them; the file holds each at twice its
    // index; then another car with rims is shown, onto which the file loads.
    void EnterEveryValue();
    void ExpectFileOfEveryValue(const Bytes& file) const;
    void ShowOtherValues();
    void ExpectGameHoldsEveryValue() const;

    static constexpr const char* kMovedKey = "Offset_Rims1";
    static std::string MovedSection() { return kFzr.code; }
    static std::uint32_t MovedFrom() { return kFzr.Rim(0); }
    std::string MovedValueShown();

    static std::string OtherCar() { return kRb4.code; }
    static std::string CarNotShown() { return kXfg.code; }
    std::vector<Meanwhile> WhileSaving();
};

// A rim preset file of these values.
Bytes RimFile(const Rims& values);

// The typed tests run over both editors, named for their windows.
using Editors = testing::Types<CarPresetEditor, RimPresetEditor>;

class EditorNames {
  public:
    template <typename Editor> static std::string GetName(int) {
        return std::is_same_v<Editor, CarPresetEditor> ? "MainWindow" : "RimEditor";
    }
};
