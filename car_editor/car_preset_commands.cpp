// The main window's preset commands: Save, Load and a preset dropped on the window.
#include "car_editor/car_preset_file.h"
#include "car_editor/main_window.h"
#include "car_editor/value_text.h"
#include "settings/settings_file.h"
#include "ui/dropped_file.h"
#include "ui/file_dialog.h"
#include "ui/locale.h"
#include "ui/message_box.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace car_editor {

namespace {

constexpr const char* kCarPresetFilter = "Pitwright Car Preset (*.pwcp)|*.pwcp";

const char* WhatIsSelected(ValueKind kind) {
    switch (kind) {
    case ValueKind::EngineLayout:
        return "no engine layout is selected.";
    case ValueKind::Cylinders:
        return "no cylinder count is selected.";
    case ValueKind::Turbo:
        return "neither on nor off is chosen.";
    default:
        return "nothing is selected.";
    }
}

} // namespace

// The window may show another car once the dialog has closed: what it shows now is saved.
void MainWindow::OnSave() {
    const PresetToSave shown = ShownPreset();
    if (auto path = ui::AskForPath(hwnd(), ui::DialogKind::Save, kCarPresetFilter))
        SaveCarPresetTo(shown, *path);
}

void MainWindow::OnLoad() {
    if (const auto attached = game_link::GameAttached(state_); !attached)
        return ui::ShowWarning(hwnd(), attached.Reason());
    const game_link::Selection pressed = game_link::SelectionOf(state_);
    const auto path = ui::AskForPath(hwnd(), ui::DialogKind::Open, kCarPresetFilter);
    if (!path) return;
    const settings::HeldSettings held;
    if (const auto kept = game_link::SelectionKept(pressed, state_, MayWrite()); !kept)
        return ui::ShowWarning(hwnd(), kept.Reason());
    LoadCarPresetFrom(*path);
}

// A box that shows "Unknown" is kept as a NaN, which loads back as "Unknown" and is never
// written to the game. A box that still shows what the program put there keeps the float that it
// stands for, not its seven digits.
float MainWindow::PresetFloat(MainControl box, std::vector<std::string>& problems) const {
    const std::string text = ui::Text(Control(box));
    if (text == kUnknown) return std::numeric_limits<float>::quiet_NaN();
    if (const std::vector<std::uint8_t>* untouched = Untouched(RowOf(box)))
        return FloatOf(*untouched);
    if (auto value = ReadValueText(text, ui::DecimalSeparator())) return *value;
    problems.push_back(NotANumber(RowOf(box), text));
    return 0.0f;
}

std::string MainWindow::NothingSelected(const ValueRow& row) const {
    return ui::Text(Control(row.label)) + " " + WhatIsSelected(row.kind);
}

std::uint8_t MainWindow::PresetIndex(MainControl list, std::vector<std::string>& problems) const {
    const int index = ui::SelectedIndex(Control(list));
    if (index < 0) problems.push_back(NothingSelected(RowOf(list)));
    return static_cast<std::uint8_t>(index < 0 ? 0 : index);
}

// A disabled box is kept as it shows: it is never written to the game.
std::uint8_t MainWindow::PresetTurbo(std::vector<std::string>& problems) const {
    HWND box = Control(MainControl::TurboBox);
    const ui::Tick tick = ui::TickOf(box);
    if (tick == ui::Tick::None && IsWindowEnabled(box))
        problems.push_back(NothingSelected(RowOf(MainControl::TurboBox)));
    return tick == ui::Tick::On ? 1 : 0;
}

MainWindow::PresetToSave MainWindow::ShownPreset() const {
    PresetToSave shown;
    std::vector<std::string>& problems = shown.problems;
    CarPreset& preset = shown.preset;
    preset.carCode = state_.carCode;
    preset.engineLayoutIndex = PresetIndex(MainControl::EngineLayoutList, problems);
    preset.turbo = PresetTurbo(problems);
    preset.cylinderIndex = PresetIndex(MainControl::CylinderList, problems);
    preset.engineSize = PresetFloat(MainControl::EngineSizeBox, problems);
    preset.power = PresetFloat(MainControl::PowerBox, problems);
    preset.torque = PresetFloat(MainControl::TorqueBox, problems);
    preset.powerband = PresetFloat(MainControl::PowerbandBox, problems);
    preset.driveTrainIndex = PresetIndex(MainControl::DriveTrainList, problems);
    preset.comment = ui::Text(Control(MainControl::CommentBox));
    if (preset.comment.size() > kMaxTextBytes)
        problems.push_back(ui::Text(Control(MainControl::CommentLabel)) +
                           " longer than 65535 characters.");
    return shown;
}

void MainWindow::SaveCarPresetTo(const PresetToSave& shown, const std::string& path) {
    if (!shown.problems.empty())
        return ui::ReportProblems(hwnd(), "The preset was not saved:", shown.problems);
    try {
        SaveCarPreset(shown.preset, path);
    } catch (const files::FileError& error) {
        ui::ShowWarning(hwnd(), error.what());
    }
}

void MainWindow::PutNumber(MainControl box, float value) {
    ui::SetText(Control(box), std::isnan(value) ? std::string(kUnknown)
                                                : ValueText(value, ui::DecimalSeparator()));
    KeepFilled(RowOf(box), std::bit_cast<std::array<std::uint8_t, sizeof value>>(value));
}

// Whether a preset file that names the current car may reach the window; else why not.
platform::Result<void> MainWindow::Loadable(const CarPresetFile& file,
                                            const std::string& path) const {
    if (!file.complete)
        return platform::Failure{"The preset file '" + path +
                                 "' is damaged: it ends inside its record."};
    if (const auto fit = MembersFit(file.preset); !fit)
        return platform::Failure{"The preset file '" + path +
                                 "' cannot be loaded: " + fit.Reason() + " does not fit."};
    return {};
}

void MainWindow::LoadCarPresetFrom(const std::string& path) {
    const settings::HeldSettings held;
    if (const auto writable = MayWrite(); !writable)
        return ui::ShowWarning(hwnd(), writable.Reason());
    CarPresetFile file;
    try {
        file = LoadCarPreset(path);
    } catch (const files::FileError& error) {
        ui::ShowWarning(hwnd(), error.what());
        return;
    }
    const CarPreset& preset = file.preset;
    if (preset.carCode != state_.carCode) {
        ui::ShowMessage(hwnd(), "Preset file does not match current Car", "Error", MB_OK);
        return;
    }
    if (const auto loadable = Loadable(file, path); !loadable)
        return ui::ShowWarning(hwnd(), loadable.Reason());
    // The lists and the turbo box, changed, stand for what they show; the boxes for the preset's
    // floats, bit for bit.
    PutNumber(MainControl::PowerBox, preset.power);
    PutNumber(MainControl::TorqueBox, preset.torque);
    PutNumber(MainControl::PowerbandBox, preset.powerband);
    ui::SetText(Control(MainControl::CommentBox), preset.comment);
    PutNumber(MainControl::EngineSizeBox, preset.engineSize);
    ui::SelectIndex(Control(MainControl::DriveTrainList), preset.driveTrainIndex);
    ui::SelectIndex(Control(MainControl::EngineLayoutList), preset.engineLayoutIndex);
    ui::SelectIndex(Control(MainControl::CylinderList), preset.cylinderIndex);
    SetTurbo(preset.turbo == 1 ? ui::Tick::On : ui::Tick::Off);
    ApplyCarValues();
}

// A preset dropped on the window loads as one chosen in Load's dialog. Load sits on the settings
// panel: without a car's settings shown there is nothing to load onto.
void MainWindow::OnDropFiles(HDROP drop) {
    const std::optional<std::string> path = ui::OneDroppedFile(drop, ".pwcp");
    if (!IsWindowVisible(settingsPanel_))
        return ui::ShowWarning(hwnd(), "A car preset loads only while a car's settings are shown.");
    if (!path)
        return ui::ShowWarning(hwnd(), "This window takes one car preset file (*.pwcp) at a time.");
    LoadCarPresetFrom(*path);
}

} // namespace car_editor
