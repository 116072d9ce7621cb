/*
 * Gives the car window and the rim window the same set of steps and expected results, so that a
 * shared test can show an editor, change it, save, load and compare. Each preset appears in up to
 * three notations: the record in the file, the values in the window and the numbers in the game's
 * memory. These are written out by hand and have to be changed together. The steps act on the
 * fixtures' simulated game and real controls, and those that check the game rely on what an
 * earlier step entered or applied.
 */
#include "tests/win/preset_editors.h"

#include "car_editor/car_preset.h"
#include "rim_editor/rim_preset.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <array>

using car_editor::MainControl;
using rim_editor::RimControl;

namespace {

// Two lines joined by CR LF, as a multi-line edit control holds them; 23 characters in all.
const std::string kEveryValueComment = "Wet track\r\nsoft springs";

// Every address of a car that Apply writes: the floats, then the byte codes.
const std::array<const char*, 5> kFloatKeys = {"Offset_EngineCC", "Offset_EngineMax", "Offset_HP",
                                               "Offset_Torque", "Offset_PB"};
// The order of both lists sets the order of GameValues, GameWrites and the expected numbers:
// position 6, for instance, is Offset_Turbo.
const std::array<const char*, 5> kByteKeys = {"Offset_DT", "Offset_Turbo", "Offset_Engine",
                                              "Offset_Cylinder", "Offset_CylinderMax"};

std::vector<double> RimValues(const fake::FakeGame& game, const fake::TestCar& car) {
    std::vector<double> values;
    // An element that cannot be read becomes -1, which no expected rim value equals, since those
    // run from 0 to 24.
    for (int index = 0; index < 29; ++index)
        values.push_back(game.GetFloat(car.Rim(index)).value_or(-1));
    return values;
}

std::vector<double> AsValues(const Rims& rims) {
    return {rims.begin(), rims.end()};
}

} // namespace

// Car presets.

car_editor::CarPreset CarPresetOf(const std::string& code) {
    // After the code come the drive train, engine size, power, torque, powerband, cylinders,
    // engine layout, turbo and comment. Cylinders stand before the layout here, but after it in
    // CarWindow. Lists are stored as indexes from zero, so 7 means eight cylinders.
    return {code, 0, 2000, 250, 300, 8000, 7, 1, 1, "from a file"};
}

std::ostream& operator<<(std::ostream& out, const CarWindow& w) {
    // Only the first 40 characters of the comment are printed, to keep failure messages readable;
    // the size shows whether there is more.
    return out << "{" << w.engine << ", " << w.hp << ", " << w.torque << ", " << w.powerband
               << ", comment of " << w.comment.size() << " '" << w.comment.substr(0, 40)
               << "', lists " << w.driveTrain << " " << w.engineLayout << " " << w.cylinders
               << ", turbo " << w.turbo << " '" << w.turboCaption << "', apply " << w.apply << "}";
}

void CarPresetEditor::ShowEditor() {
    Load(kXfg);
    // ShownRecord expects an empty comment, so any text left in the box is removed.
    driver::Type(Main(MainControl::CommentBox), "");
}

std::string CarPresetEditor::MovedValueShown() const {
    // Has to show the value that kMovedKey names, which is the power.
    return driver::Text(Main(MainControl::PowerBox));
}

bool CarPresetEditor::EditorShown() const {
    return driver::Visible(Main(MainControl::SettingsPanel));
}

HWND CarPresetEditor::Button(Command command) const {
    switch (command) {
    case Command::Save:
        return Main(MainControl::SaveButton);
    case Command::Load:
        return Main(MainControl::LoadButton);
    // Apply leaves the switch for the return below it, so that every path returns a button.
    case Command::Apply:
        break;
    }
    return Main(MainControl::ApplyButton);
}

CarWindow CarPresetEditor::Shown() const {
    // The values follow the member order of CarWindow, with the layout before the cylinders.
    return {driver::Text(Main(MainControl::EngineSizeBox)),
            driver::Text(Main(MainControl::PowerBox)),
            driver::Text(Main(MainControl::TorqueBox)),
            driver::Text(Main(MainControl::PowerbandBox)),
            ui::Text(Main(MainControl::CommentBox)),
            driver::Selection(Main(MainControl::DriveTrainList)),
            driver::Selection(Main(MainControl::EngineLayoutList)),
            driver::Selection(Main(MainControl::CylinderList)),
            driver::Checked(Main(MainControl::TurboBox)),
            driver::Text(Main(MainControl::TurboBox)),
            driver::Enabled(Main(MainControl::ApplyButton))};
}

void CarPresetEditor::Fill(const CarWindow& w) {
    driver::Type(Main(MainControl::EngineSizeBox), w.engine);
    driver::Type(Main(MainControl::PowerBox), w.hp);
    driver::Type(Main(MainControl::TorqueBox), w.torque);
    driver::Type(Main(MainControl::PowerbandBox), w.powerband);
    driver::Type(Main(MainControl::CommentBox), w.comment);
    driver::Choose(Main(MainControl::DriveTrainList), w.driveTrain);
    driver::Choose(Main(MainControl::EngineLayoutList), w.engineLayout);
    driver::Choose(Main(MainControl::CylinderList), w.cylinders);
    // A click toggles the box, so it is made only when the state differs from the wanted one.
    if (driver::Checked(Main(MainControl::TurboBox)) != w.turbo)
        driver::Click(Main(MainControl::TurboBox));
}

// XFG as fake::CarValues has it: drive train 2, turbo 12, layout 0, four cylinders.
Bytes CarPresetEditor::ShownRecord() {
    // In the record, drive train code 2 becomes index 1, four cylinders become index 3 and turbo
    // code 12 becomes 0.
    return car_editor::EncodeCarPreset({"XFG", 1, 1400, 150, 180, 7000, 3, 0, 0, ""});
}

void CarPresetEditor::Edit() {
    driver::Type(Main(MainControl::PowerBox), "165");
    driver::Type(Main(MainControl::CommentBox), "mine");
}

Bytes CarPresetEditor::EditedRecord() {
    // Differs from ShownRecord only in the power, 165 for 150, and in the comment, just as Edit
    // changes them.
    return car_editor::EncodeCarPreset({"XFG", 1, 1400, 165, 180, 7000, 3, 0, 0, "mine"});
}

Bytes CarPresetEditor::PresetFile() {
    return car_editor::EncodeCarPreset(CarPresetOf("XFG"));
}

CarWindow CarPresetEditor::WindowWithPreset() {
    // The values of CarPresetOf as the controls show them. The final false expects Apply to be
    // disabled after the load, which has already put the values into the game.
    return {"2000", "250", "300", "8000", "from a file", 0, 1, 7, true, "On", false};
}

// The game's codes: drive train index plus one, 13 for a turbo, the count of cylinders.
std::vector<double> CarPresetEditor::GameWithPreset() {
    // Engine size and cylinder count each go to two addresses, hence 2000 and 8 twice. Drive train
    // index 0 becomes 1, cylinder index 7 becomes 8, and layout 1 stays as it is.
    return {2000, 2000, 250, 300, 8000, 1, 13, 1, 8, 8};
}

Bytes CarPresetEditor::RefusedFile() {
    // A well-formed preset, so that only its car code, UF1 where XFG is shown, gives a reason to
    // refuse it.
    return car_editor::EncodeCarPreset(CarPresetOf("UF1"));
}

Bytes CarPresetEditor::OtherKindFile() {
    return RimFile(Ramp(3));
}

std::vector<double> CarPresetEditor::GameValues() const {
    std::vector<double> values;
    for (const char* key : kFloatKeys)
        values.push_back(game.GetFloat(kXfg.At(key)).value_or(-1));
    // A byte that cannot be read counts as 0. None of the byte codes expected in this file is 0,
    // so it cannot pass for a right one.
    for (const char* key : kByteKeys)
        values.push_back(game.GetByte(kXfg.At(key)).value_or(0));
    return values;
}

std::vector<bool> CarPresetEditor::GameWrites() const {
    std::vector<bool> written;
    // The braced list needs elements of one type, so both arrays must keep the same length.
    for (const auto& keys : {kFloatKeys, kByteKeys})
        for (const char* key : keys)
            written.push_back(game.Written(kXfg.At(key)));
    return written;
}

// The largest index of every list and a ticked turbo, so that none is refused as unfit.
void CarPresetEditor::EnterEveryValue() {
    // The power is typed with the decimal separator in use, so the test does not depend on
    // regional settings. A half is exact in binary, which lets 160.5 be compared for equality
    // later.
    Fill({.engine = "1600",
          .hp = "160" + ui::DecimalSeparator() + "5",
          .torque = "190",
          .powerband = "7100",
          .comment = kEveryValueComment,
          .driveTrain = 2,
          .engineLayout = 2,
          .cylinders = 11,
          .turbo = true,
          .turboCaption = "On",
          .apply = true});
}

void CarPresetEditor::ExpectFileOfEveryValue(const Bytes& file) const {
    // The record takes 27 bytes besides the comment, so 50 with the 23 characters of this one.
    EXPECT_EQ(file.size(), 27 + kEveryValueComment.size());
    EXPECT_EQ(file, car_editor::EncodeCarPreset(
                        {"XFG", 2, 1600, 160.5f, 190, 7100, 11, 2, 1, kEveryValueComment}));
}

void CarPresetEditor::ShowOtherValues() {
    // Every value differs from the one EnterEveryValue typed, so a control that a later load
    // leaves alone is noticed.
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
    // Puts these values into the game too; otherwise ExpectGameHoldsEveryValue could pass on
    // numbers that were there before the load.
    driver::Click(Main(MainControl::ApplyButton));
}

void CarPresetEditor::ExpectGameHoldsEveryValue() const {
    // Drive train index 2 is code 3, cylinder index 11 is 12 at both addresses, layout 2 is
    // unchanged and a ticked turbo is 13.
    EXPECT_EQ(GameValues(), (std::vector<double>{1600, 1600, 160.5, 190, 7100, 3, 13, 2, 12, 12}));
}

std::vector<Meanwhile> CarPresetEditor::WhileSaving() {
    // Builds a check for one expected text. The text is captured by value because the returned
    // function runs long after this call has ended.
    const auto shows = [this](const std::string& text) {
        return [this, text] {
            // The window shows either the error panel or the settings panel; the visible one
            // decides whose text is compared.
            const bool error = driver::Visible(Main(MainControl::ErrorPanel));
            EXPECT_EQ(
                driver::Text(Main(error ? MainControl::ErrorMessage : MainControl::SettingsPanel)),
                text);
        };
    };
    // After a restart the same car is expected again, so its settings are shown and not an error.
    return {
        {"another car", [this] { game.SelectCar(kUf1.code); }, shows("Settings - UF 1000")},
        {"no car", [this] { game.SelectCar(""); }, shows("Please select a car.")},
        {"the game closes", [this] { game.running = false; },
         shows("Live for Speed is not running.")},
        {"the game restarts", [this] { game.Restart(); }, shows("Settings - XF GTI")},
    };
}

// Rim presets.

std::ostream& operator<<(std::ostream& out, const RimWindow& w) {
    for (float value : w.sliders)
        out << value << " ";
    return out << "apply " << w.apply;
}

Rims Ramp(int start) {
    Rims values{};
    // Counts up from start + 1 and wraps after 24: Ramp(7) begins with 8, reaches 24 at index 16
    // and goes on with 1 at index 17. Starts that differ by a multiple of 24 would give the same
    // ramp.
    for (int index = 0; index < 29; ++index)
        values[static_cast<std::size_t>(index)] = static_cast<float>(1 + (start + index) % 24);
    return values;
}

Bytes RimFile(const Rims& values) {
    rim_editor::RimPreset preset;
    // The file holds 16-bit whole numbers, so a fraction would be cut off here; the ramps have
    // none.
    for (std::size_t index = 0; index < values.size(); ++index)
        preset.rims[index] = static_cast<std::int16_t>(values[index]);
    const auto bytes = rim_editor::EncodeRimPreset(preset);
    return Bytes(bytes.begin(), bytes.end());
}

namespace {

// What the user enters: 0 and 24 at the ends, so that both limits are saved and loaded.
Rims EveryValue() {
    Rims values = Ramp(0);
    // Replaces the 1 and the 5 that Ramp(0) has at its ends.
    values.front() = 0;
    values.back() = 24;
    return values;
}

} // namespace

void RimPresetEditor::ShowEditor() {
    // ShownRecord and EditedRecord build on this same ramp.
    ShowRims(kFzr, Ramp(7));
}

std::string RimPresetEditor::MovedValueShown() {
    // The first slider's label belongs to Offset_Rims1, the key in kMovedKey.
    return driver::Text(ValueLabel(0));
}

HWND RimPresetEditor::Button(Command command) {
    switch (command) {
    case Command::Save:
        return Rim(RimControl::SaveButton);
    case Command::Load:
        return Rim(RimControl::LoadButton);
    case Command::Apply:
        break;
    }
    return Rim(RimControl::ApplyButton);
}

RimWindow RimPresetEditor::Shown() {
    return {Sliders(), driver::Enabled(Rim(RimControl::ApplyButton))};
}

Bytes RimPresetEditor::ShownRecord() {
    return RimFile(Ramp(7));
}

void RimPresetEditor::Edit() {
    // One step to the right adds 1, so the first slider goes from 8 to 9, as EditedRecord expects.
    driver::Scroll(Slider(0), SB_LINERIGHT);
}

Bytes RimPresetEditor::EditedRecord() {
    Rims edited = Ramp(7);
    ++edited[0];
    return RimFile(edited);
}

Bytes RimPresetEditor::PresetFile() {
    return RimFile(Ramp(3));
}

RimWindow RimPresetEditor::WindowWithPreset() {
    // As in the car window, Apply is expected to be disabled once the preset is loaded.
    return {Ramp(3), false};
}

std::vector<double> RimPresetEditor::GameWithPreset() {
    // Rim values are the same numbers in the file, on the sliders and in the game, so nothing is
    // converted.
    return AsValues(Ramp(3));
}

// In the last element, so that no slider before it may have moved.
Bytes RimPresetEditor::RefusedFile() {
    Rims values = Ramp(3);
    // One above 24, the upper limit of a slider.
    values.back() = 25;
    return RimFile(values);
}

Bytes RimPresetEditor::OtherKindFile() {
    return car_editor::EncodeCarPreset(CarPresetOf("FZR"));
}

std::vector<double> RimPresetEditor::GameValues() const {
    return RimValues(game, kFzr);
}

std::vector<bool> RimPresetEditor::GameWrites() const {
    std::vector<bool> written;
    for (int index = 0; index < 29; ++index)
        written.push_back(game.Written(kFzr.Rim(index)));
    return written;
}

void RimPresetEditor::EnterEveryValue() {
    const Rims values = EveryValue();
    // A thumb position is absolute, so the result does not depend on where each slider stood
    // before.
    for (int index = 0; index < 29; ++index)
        driver::Scroll(Slider(index), SB_THUMBPOSITION,
                       static_cast<int>(values[static_cast<std::size_t>(index)]));
}

void RimPresetEditor::ExpectFileOfEveryValue(const Bytes& file) const {
    const Rims values = EveryValue();
    // 29 values of two bytes each. The assertion ends the check here, before a shorter file would
    // be read past its end.
    ASSERT_EQ(file.size(), 58u);
    for (std::size_t index = 0; index < 29; ++index) {
        // The low byte comes first; as no value exceeds 24, the high byte is 0.
        EXPECT_EQ(file[2 * index], static_cast<int>(values[index])) << "element " << index;
        EXPECT_EQ(file[2 * index + 1], 0) << "element " << index;
    }
}

void RimPresetEditor::ShowOtherValues() {
    // A rim preset names no car, so the file saved from FZR can be loaded onto RB4. Ramp(5)
    // differs from the saved values in every element, so the load has to change all of them.
    ShowRims(kRb4, Ramp(5));
}

void RimPresetEditor::ExpectGameHoldsEveryValue() const {
    EXPECT_EQ(RimValues(game, kRb4), AsValues(EveryValue()));
    // The sliders of FZR were only dragged and never applied, and the load belongs to the car
    // shown, so FZR must stay unwritten.
    for (int index = 0; index < 29; ++index)
        EXPECT_FALSE(game.Written(kFzr.Rim(index))) << "element " << index;
}

std::vector<Meanwhile> RimPresetEditor::WhileSaving() {
    // Without a car that has rims the editor is expected to be hidden, whatever the reason.
    const auto closes = [this] { EXPECT_FALSE(Editor().IsShown()); };
    return {
        {"the game closes", [this] { game.running = false; }, closes},
        {"a car without rims", [this] { game.SelectCar(kXfg.code); }, closes},
        {"no car", [this] { game.SelectCar(""); }, closes},
        {"another car with rims",
         [this] {
             // The rims are placed before the car is selected, so that they are there when the
             // editor first reads it. All are zero, a value that no slider of the FZR ramp has.
             game.PutRims(kRb4, Rims{});
             game.SelectCar(kRb4.code);
         },
         [this] {
             // Stops here if the editor is hidden, since its sliders would then say nothing about
             // the new car.
             ASSERT_TRUE(Editor().IsShown());
             EXPECT_EQ(Sliders(), Rims{});
         }},
    };
}
