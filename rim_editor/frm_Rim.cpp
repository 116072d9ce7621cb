/*
 * Shows the selected car's rim values as sliders and moves them between the game, the window and
 * preset files. Reading fills the sliders from the addresses that the settings hold for the
 * current car; Apply writes the slider positions back to the same addresses. A preset is checked,
 * put into the sliders and applied at once. Position changes go through SetSlider, which keeps the
 * value label and the Apply button in step. The controls exist only between Form_Load and
 * WM_DESTROY.
 */
#include "rim_editor/frm_Rim.h"

#include "game_link/mod_LFS.h"
#include "rim_editor/rim_controls.h"
#include "rim_editor/rim_preset_file.h"
#include "rim_editor/rim_values.h"
#include "ui/controls.h"
#include "ui/message_box.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace rim_editor;
using ui::Kind;

namespace {

constexpr int kClientWidth = 6975;
constexpr int kClientHeight = 6135;
constexpr int kRowHeight = 360;
constexpr int kRowsInLeftColumn = 15;

struct Column {
    int captionLeft, sliderLeft, valueLeft;
};
constexpr Column kLeftColumn{120, 1200, 2880};
constexpr Column kRightColumn{3480, 4560, 6240};

// Places one row from its index, which counts from 0, while the caption and the layout count from
// 1. Index 14 is row 15, the last on the left, at 360 * 15 = 5400; index 15 is row 16, first on
// the right, at 360 * (16 - 15) = 360.
void CreateRow(HWND panel, int index) {
    const int row = index + 1;
    const bool left = row <= kRowsInLeftColumn;
    const Column column = left ? kLeftColumn : kRightColumn;
    const int top = kRowHeight * (left ? row : row - kRowsInLeftColumn);
    const std::string caption = "Option " + std::to_string(row) + ":";
    // The caption's id is offset by the row from 1, unlike the slider's and the value's, which are
    // offset by the index from 0.
    ui::CreateControl(
        panel,
        {RowCaption + row, Kind::Label, caption.c_str(), {column.captionLeft, top, 1095, 255}});
    HWND slider = ui::CreateControl(
        panel, {Opt1 + index, Kind::HorizontalSlider, "", {column.sliderLeft, top, 1575, 255}});
    SetScrollRange(slider, SB_CTL, kSliderMin, kSliderMax, FALSE);
    ui::CreateControl(
        panel,
        {lbl_Val + index, Kind::Label, "0", {column.valueLeft, top, row == 1 ? 495 : 735, 255}});
}

} // namespace

// Both arguments are kept as references, so they must outlive this object. The car and the process
// are read from the state at each use and follow the selection without being passed in again.
frm_Rim::frm_Rim(const game_link::AttachmentState& state, game_link::MonitorPlatform& settings)
    : state_(state), settings_(settings) {}

void frm_Rim::Show() {
    if (!hwnd()) {
        Form_Load();
        // Nothing else titles a window made again for the car already loaded.
        const std::string name = settings_.ReadCarSetting(state_.strCurrentCar, "Name");
        // A name of "0" counts as none, and the title from Form_Load stays.
        if (name != "0") ui::SetText(panel_, "Rim Editor - " + name);
    }
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
}

void frm_Rim::SetCarCaption(const std::string& caption) {
    // An existing window reads the new car's values: its Apply writes to the current car.
    if (hwnd())
        ReadRimValues();
    else
        Form_Load();
    // Comes last because panel_ is null until Form_Load has made the panel.
    ui::SetText(panel_, caption);
}

bool frm_Rim::IsShown() const {
    return hwnd() && IsWindowVisible(hwnd());
}

void frm_Rim::Close() {
    if (hwnd()) DestroyWindow(hwnd());
}

HWND frm_Rim::Control(int id) const {
    return controls_.Find({panel_}, id);
}

// Builds the frame, the panel and the controls, and reads the game's values last, as that needs
// the sliders and labels in place. The window is not shown here; Show does that.
void frm_Rim::Form_Load() {
    CreateFrame({"PitwrightRimEditor", " Rim Editor", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                 WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, 0},
                kClientWidth, kClientHeight);
    panel_ =
        ui::CreatePanel(hwnd(), frame_Settings, "Rim Editor - XR GT Turbo", {120, 120, 6735, 5895});
    // Created in tab order: the first slider, then the buttons from the right, then the others.
    CreateRow(panel_, 0);
    ui::CreateControl(panel_, {cmd_Load, Kind::Button, "Load", {5880, 5520, 735, 255}});
    ui::CreateControl(panel_, {cmd_Save, Kind::Button, "Save", {5040, 5520, 735, 255}});
    ui::CreateControl(panel_, {cmd_Apply, Kind::DefaultButton, "Apply", {3600, 5520, 1335, 255}});
    for (int index = 1; index < kRimCount; ++index)
        CreateRow(panel_, index);
    ui::CentreOnScreen(hwnd());
    ReadRimValues();
}

std::string frm_Rim::RimAddress(int index) {
    return settings_.ReadCarSetting(state_.strCurrentCar, RimKey(index));
}

// Without a process the sliders stay as they are. Each value has its own try, so one bad address
// in the settings does not keep the other rows from being read.
void frm_Rim::ReadRimValues() {
    if (!state_.hProcess) return;
    for (int index = 0; index < kRimCount; ++index) {
        float value = 0.0f;
        try {
            value = mod_LFS::ReadSingle(RimAddress(index), state_.hProcess);
        } catch (const mod_LFS::AddressError&) {
            // Read as 0; Apply names the key.
        }
        SetSlider(index, SliderValue(value));
        // SetSlider leaves the label alone when the position is already right, so the label is set
        // here in either case.
        ui::SetCaption(Control(lbl_Val + index),
                       std::to_string(GetScrollPos(Control(Opt1 + index), SB_CTL)));
    }
}

// The one place that moves a slider. An unchanged position returns early and so does not enable
// Apply.
void frm_Rim::SetSlider(int index, int value) {
    HWND slider = Control(Opt1 + index);
    if (GetScrollPos(slider, SB_CTL) == value) return;
    SetScrollPos(slider, SB_CTL, value, TRUE);
    // SetScrollPos sends no scroll message, so the change is passed on by hand.
    Opt1_Change(index);
}

// Runs after any move made by SetSlider, be it from the player, a preset or a read of the game, so
// each of these enables Apply.
void frm_Rim::Opt1_Change(int index) {
    ui::SetText(Control(lbl_Val + index),
                std::to_string(GetScrollPos(Control(Opt1 + index), SB_CTL)));
    ui::Enable(Control(cmd_Apply), true);
}

// A value that the game refused may be taken on a second try: Apply stays one click away.
void frm_Rim::cmd_Apply_Click() {
    std::vector<std::string> lines;
    std::vector<std::string> refused;
    // One row's failure does not stop the rest: a bad address and a refused write are gathered
    // apart, and the loop goes on.
    for (int index = 0; index < kRimCount; ++index) {
        const std::string address = RimAddress(index);
        const auto value = static_cast<float>(GetScrollPos(Control(Opt1 + index), SB_CTL));
        try {
            const mod_LFS::WriteResult result =
                mod_LFS::WriteSingle(address, value, state_.hProcess);
            if (!result.written)
                refused.push_back(mod_LFS::RefusedWrite("Option " + std::to_string(index + 1),
                                                        RimKey(index), address, result));
        } catch (const mod_LFS::AddressError&) {
            lines.push_back(game_link::BadAddressMessage(RimKey(index), address));
        }
    }
    refused = mod_LFS::RefusedWritesReport(std::move(refused), state_.hProcess);
    lines.insert(lines.end(), refused.begin(), refused.end());
    // Only refused writes keep Apply enabled. A bad address alone disables it, since pressing
    // again would meet the same text in the settings.
    ui::Enable(Control(cmd_Apply), !refused.empty());
    ui::ReportProblems(hwnd(), "These values were not applied:", lines);
}

// Once the dialog has closed, the window may hold another car's rims or be gone: what it shows
// now is saved.
void frm_Rim::cmd_Save_Click() {
    const mod_LFS::RimPreset shown = ShownRims();
    CMD.Run(hwnd(), ui::DialogKind::Save, "Pitwright Rim Preset(*.pwrp)|*.pwrp",
            [&](const std::string& path) { SaveRimPresetTo(shown, path); });
}

void frm_Rim::cmd_Load_Click() {
    // Taken before the dialog opens, as the car or the game may change while it is up. A preset
    // chosen for one car must not be written into another.
    const game_link::Selection pressed = game_link::SelectionOf(state_);
    CMD.Run(hwnd(), ui::DialogKind::Open, "Pitwright Rim Preset (*.pwrp)|*.pwrp",
            [&](const std::string& path) {
                if (auto change = game_link::SelectionChange(pressed, state_))
                    return ui::ShowWarning(hwnd(), *change);
                LoadRimPresetFrom(path);
            });
}

// Takes the positions from the sliders and not from the game, so changes not yet applied are saved
// too.
mod_LFS::RimPreset frm_Rim::ShownRims() const {
    mod_LFS::RimPreset shown;
    for (int index = 0; index < kRimCount; ++index)
        shown.intRims[static_cast<std::size_t>(index)] =
            static_cast<std::int16_t>(GetScrollPos(Control(Opt1 + index), SB_CTL));
    return shown;
}

void frm_Rim::SaveRimPresetTo(const mod_LFS::RimPreset& shown, const std::string& path) {
    try {
        mod_LFS::SaveRimPreset(shown, path);
    } catch (const mod_LFS::PresetFileError& error) {
        ui::ShowWarning(hwnd(), error.what());
    }
}

// Every check comes before the first slider moves: a file that cannot be read, ends early or holds
// a value out of range leaves both window and game as they were.
void frm_Rim::LoadRimPresetFrom(const std::string& path) {
    mod_LFS::RimPresetFile file;
    try {
        file = mod_LFS::LoadRimPreset(path);
    } catch (const mod_LFS::PresetFileError& error) {
        ui::ShowWarning(hwnd(), error.what());
        return;
    }
    if (!file.complete) {
        ui::ShowWarning(hwnd(), "The rim preset file '" + path +
                                    "' is damaged: it ends inside its record.");
        return;
    }
    const mod_LFS::RimPreset& preset = file.preset;
    if (auto index = mod_LFS::FirstOutOfRange(preset)) {
        // The index counts from 0 and the captions from 1, so index 3 is reported as Option 4.
        ui::ShowWarning(hwnd(),
                        "The rim preset file '" + path + "' cannot be loaded: Option " +
                            std::to_string(*index + 1) + " holds " +
                            std::to_string(preset.intRims[static_cast<std::size_t>(*index)]) +
                            ", outside 0 to 24.");
        return;
    }
    for (int index = 0; index < kRimCount; ++index)
        SetSlider(index, preset.intRims[static_cast<std::size_t>(index)]);
    // Writes all rows, also those whose slider did not move.
    cmd_Apply_Click();
}

// A preset dropped on the window loads as one chosen in Load's dialog.
void frm_Rim::Form_DropFiles(HDROP drop) {
    if (auto path = ui::OneDroppedFile(drop, ".pwrp")) return LoadRimPresetFrom(*path);
    ui::ShowWarning(hwnd(), "This window takes one rim preset file (*.pwrp) at a time.");
}

void frm_Rim::OnClick(int id) {
    switch (id) {
    case cmd_Apply:
        return cmd_Apply_Click();
    case cmd_Save:
        return cmd_Save_Click();
    case cmd_Load:
        return cmd_Load_Click();
    default:
        return;
    }
}

// A scroll bar control does not move its own thumb, so the new position is worked out from the
// present one. Line and page steps both count as 1.
void frm_Rim::OnScroll(HWND slider, int code, int thumb) {
    int value = GetScrollPos(slider, SB_CTL);
    switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        --value;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        ++value;
        break;
    case SB_LEFT:
        value = kSliderMin;
        break;
    case SB_RIGHT:
        value = kSliderMax;
        break;
    // The value follows the thumb when it is let go, not while it is dragged.
    case SB_THUMBPOSITION:
        value = thumb;
        break;
    default:
        return;
    }
    // A step past an end is clamped back: at kSliderMax, a step right gives kSliderMax + 1, which
    // becomes kSliderMax again, and SetSlider finds nothing to change.
    SetSlider(GetDlgCtrlID(slider) - Opt1, std::clamp(value, kSliderMin, kSliderMax));
}

LRESULT frm_Rim::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) OnClick(LOWORD(wParam));
        return 0;
    // The dialog manager asks this to learn which button the Enter key presses.
    case DM_GETDEFID:
        return ui::DefaultButtonId(hwnd(), cmd_Apply);
    case WM_DROPFILES:
        Form_DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_DESTROY:
        // The panel and its controls go with the window, so their handles are dropped here and
        // Control cannot return a dead one.
        panel_ = nullptr;
        controls_.Clear();
        return 0;
    default:
        return Window::HandleMessage(message, wParam, lParam);
    }
}
