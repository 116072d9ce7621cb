#include "rim_editor/rim_editor_window.h"

#include "car_editor/value_text.h"
#include "game_link/game_memory.h"
#include "platform/text.h"
#include "rim_editor/rim_controls.h"
#include "rim_editor/rim_preset_file.h"
#include "rim_editor/rim_values.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/locale.h"
#include "ui/message_box.h"
#include "ui/panel.h"
#include "ui/tips.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

namespace rim_editor {

using ui::Kind;

namespace {

constexpr int kClientWidth = 6975;
// One row more than the rows and buttons of 6135 need: the Stock button's, below Load.
constexpr int kClientHeight = 6495;
constexpr int kRowHeight = 360;
constexpr int kRowsInLeftColumn = 15;
constexpr int kPanelWidth = 6735;
constexpr int kFrameWidth = 30; // the etched frame's two pixels

struct Column {
    int captionLeft, sliderLeft, valueLeft;
};
constexpr Column kLeftColumn{120, 1200, 2880};
constexpr Column kRightColumn{3480, 4560, 6240};

// A value label reaches no further than the next column's captions or the panel's frame, and
// ends a game's value that it cannot hold with "...": the row's tip shows it whole.
int ValueLabelWidth(int row) {
    if (row == 1) return 495;
    return row <= kRowsInLeftColumn ? kRightColumn.captionLeft - kLeftColumn.valueLeft
                                    : kPanelWidth - kFrameWidth - kRightColumn.valueLeft;
}

void CreateRow(HWND panel, int index) {
    const int row = index + 1;
    const bool left = row <= kRowsInLeftColumn;
    const Column column = left ? kLeftColumn : kRightColumn;
    const int top = kRowHeight * (left ? row : row - kRowsInLeftColumn);
    const std::string caption = "Option " + std::to_string(row) + ":";
    ui::CreateControl(
        panel,
        {RowLabel(index), Kind::Label, caption.c_str(), {column.captionLeft, top, 1095, 255}});
    HWND slider = ui::CreateControl(
        panel, {Slider(index), Kind::HorizontalSlider, "", {column.sliderLeft, top, 1575, 255}});
    SetScrollRange(slider, SB_CTL, kSliderMin, kSliderMax, FALSE);
    HWND value = ui::CreateControl(
        panel,
        {ValueLabel(index), Kind::Label, "0", {column.valueLeft, top, ValueLabelWidth(row), 255}});
    SetWindowLongPtrA(value, GWL_STYLE, GetWindowLongPtrA(value, GWL_STYLE) | SS_ENDELLIPSIS);
}

// The tip of row index's value label; the row captions' and Stock's go by their control ids.
UINT_PTR ValueTipId(int index) {
    return static_cast<UINT_PTR>(index);
}

UINT_PTR TipId(RimControl control) {
    return static_cast<UINT_PTR>(ui::ControlId(control));
}

} // namespace

RimEditorWindow::RimEditorWindow(const game_link::AttachmentState& state,
                                 game_link::MonitorPlatform& settings, WriteCheck mayWrite)
    : state_(state), settings_(settings), mayWrite_(std::move(mayWrite)) {}

void RimEditorWindow::Show() {
    const settings::HeldSettings held;
    if (!hwnd()) {
        CreateControls();
        // Nothing else titles a window made again for the car already loaded.
        const std::string name = settings_.LookupCarSetting(state_.carCode, "Name");
        if (name != "0") ui::SetText(panel_, "Rim Editor - " + name);
    }
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
}

void RimEditorWindow::SetCarCaption(const std::string& caption) {
    // An existing window reads the new car's values: its Apply writes to the current car.
    if (hwnd())
        ReadRimValues();
    else
        CreateControls();
    ui::SetText(panel_, caption);
}

bool RimEditorWindow::IsShown() const {
    return hwnd() && IsWindowVisible(hwnd());
}

void RimEditorWindow::Close() {
    if (hwnd()) DestroyWindow(hwnd());
}

HWND RimEditorWindow::Control(RimControl control) const {
    return controls_.Find({panel_}, control);
}

void RimEditorWindow::CreateControls() {
    CreateFrame({"PitwrightRimEditor", " Rim Editor", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                 WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, 0},
                kClientWidth, kClientHeight);
    panel_ = ui::CreatePanel(hwnd(), ui::ControlId(RimControl::Panel), "Rim Editor - XR GT Turbo",
                             {120, 120, kPanelWidth, kClientHeight - 240});
    // Created in tab order: the first slider, then the buttons from the right, then the others.
    CreateRow(panel_, 0);
    ui::CreateControl(panel_,
                      {RimControl::LoadButton, Kind::Button, "Load", {5880, 5520, 735, 255}});
    ui::CreateControl(panel_,
                      {RimControl::SaveButton, Kind::Button, "Save", {5040, 5520, 735, 255}});
    ui::CreateControl(
        panel_, {RimControl::ApplyButton, Kind::DefaultButton, "Apply", {3600, 5520, 1335, 255}});
    for (int index = 1; index < kRimCount; ++index)
        CreateRow(panel_, index);
    ui::CreateControl(panel_,
                      {RimControl::StockButton, Kind::Button, "&Stock", {5880, 5880, 735, 255}});
    CreateTips();
    ui::CentreOnScreen(hwnd());
    ReadRimValues();
}

// A label lets the mouse through to the panel, whose messages the tips follow: the label's own
// messages, which every read sends, stay as they were.
void RimEditorWindow::CreateTips() {
    tips_ = ui::CreateTips(hwnd(), kClientWidth / 2);
    for (int index = 0; index < kRimCount; ++index) {
        ui::AddTip(tips_, panel_, ValueTipId(index), Control(ValueLabel(index)));
        ui::AddTip(tips_, panel_, TipId(RowLabel(index)), Control(RowLabel(index)));
    }
    ui::AddTip(tips_, panel_, TipId(RimControl::StockButton), Control(RimControl::StockButton));
}

std::string RimEditorWindow::RimAddress(int index) {
    return settings_.LookupCarSetting(state_.carCode, RimKey(index));
}

void RimEditorWindow::ReadRimValues() {
    unshownGameValues_.fill(std::nullopt);
    LoadStockRims();
    if (!state_.process) return;
    for (int index = 0; index < kRimCount; ++index) {
        float value = 0.0f;
        try {
            value = game_memory::ReadSingle(RimAddress(index), state_.process);
        } catch (const game_link::AddressError&) {
            // Read as 0; Apply names the key.
        }
        ShowGameValue(index, value);
    }
}

void RimEditorWindow::ShowGameValue(int index, float gameValue) {
    if (!SliderShowsExactly(gameValue))
        unshownGameValues_[static_cast<std::size_t>(index)] = gameValue;
    SetSlider(index, SliderValue(gameValue));
}

// The player or a preset chose the position: from now on the row stands for its slider, also
// where the slider stood there already, and Apply writes it.
void RimEditorWindow::ChooseSlider(int index, int value) {
    if (std::exchange(unshownGameValues_[static_cast<std::size_t>(index)], std::nullopt))
        OnSliderMoved(index);
    SetSlider(index, value);
}

void RimEditorWindow::SetSlider(int index, int value) {
    HWND slider = Control(Slider(index));
    if (GetScrollPos(slider, SB_CTL) == value) return ShowValueLabel(index);
    SetScrollPos(slider, SB_CTL, value, TRUE);
    OnSliderMoved(index);
}

void RimEditorWindow::OnSliderMoved(int index) {
    ShowValueLabel(index);
    ui::Enable(Control(RimControl::ApplyButton), true);
}

// A value that the slider cannot show is shown as the main window shows its floats, and whole in
// the label's tip.
void RimEditorWindow::ShowValueLabel(int index) {
    ShowStockMark(index);
    HWND label = Control(ValueLabel(index));
    const std::optional<float>& unshown = unshownGameValues_[static_cast<std::size_t>(index)];
    if (!unshown) {
        ui::SetCaption(label, std::to_string(GetScrollPos(Control(Slider(index)), SB_CTL)));
        return ui::SetTip(tips_, panel_, ValueTipId(index), "");
    }
    const std::string separator = ui::DecimalSeparator();
    ui::SetCaption(label, car_editor::ValueText(*unshown, separator));
    ui::SetTip(tips_, panel_, ValueTipId(index), UnshownValueProblem(index, *unshown, separator));
}

std::vector<std::string> RimEditorWindow::UnshownValueProblems() const {
    std::vector<std::string> problems;
    for (int index = 0; index < kRimCount; ++index)
        if (auto unshown = unshownGameValues_[static_cast<std::size_t>(index)])
            problems.push_back(UnshownValueProblem(index, *unshown, ui::DecimalSeparator()));
    return problems;
}

// A value that the game refused may be taken on a second try: Apply stays one click away.
void RimEditorWindow::OnApply() {
    const settings::HeldSettings held;
    if (const auto writable = mayWrite_(); !writable)
        return ui::ShowWarning(hwnd(), writable.Reason());
    ApplyProblems problems;
    for (int index = 0; index < kRimCount; ++index) {
        if (unshownGameValues_[static_cast<std::size_t>(index)]) continue;
        const auto value = static_cast<float>(GetScrollPos(Control(Slider(index)), SB_CTL));
        WriteRim(index, std::bit_cast<std::array<std::uint8_t, sizeof value>>(value), problems);
    }
    ReportApply(std::move(problems), false);
}

void RimEditorWindow::WriteRim(int index, std::span<const std::uint8_t> bytes,
                               ApplyProblems& problems) {
    const std::string address = RimAddress(index);
    try {
        const platform::Result<void> written =
            game_memory::WriteBytes(address, bytes, state_.process);
        if (!written)
            problems.refused.push_back(game_memory::RefusedWrite(
                "Option " + std::to_string(index + 1), RimKey(index), address, written));
    } catch (const game_link::AddressError&) {
        problems.skipped.push_back(
            platform::Utf8FromAnsi(game_link::BadAddressMessage(RimKey(index), address)));
    }
}

// keepApply: something that the window shows may not be in the game, whatever was written.
void RimEditorWindow::ReportApply(ApplyProblems problems, bool keepApply) {
    std::vector<std::string> lines = std::move(problems.skipped);
    const std::vector<std::string> refused =
        game_memory::RefusedWritesReport(std::move(problems.refused), state_.process);
    lines.insert(lines.end(), refused.begin(), refused.end());
    ui::Enable(Control(RimControl::ApplyButton), keepApply || !refused.empty());
    ui::ReportProblems(hwnd(), "These values were not applied:", lines);
}

// Once the dialog has closed, the window may hold another car's rims or be gone: what it shows
// now is saved.
void RimEditorWindow::OnSave() {
    if (auto unshown = UnshownValueProblems(); !unshown.empty())
        return ui::ReportProblems(hwnd(),
                                  "The rim preset was not saved. Move these sliders to the values "
                                  "you want first:",
                                  unshown);
    const RimPreset shown = ShownRims();
    if (auto path =
            ui::AskForPath(hwnd(), ui::DialogKind::Save, "Pitwright Rim Preset(*.pwrp)|*.pwrp"))
        SaveRimPresetTo(shown, *path);
}

void RimEditorWindow::OnLoad() {
    if (const auto attached = game_link::GameAttached(state_); !attached)
        return ui::ShowWarning(hwnd(), attached.Reason());
    const game_link::Selection pressed = game_link::SelectionOf(state_);
    const auto path =
        ui::AskForPath(hwnd(), ui::DialogKind::Open, "Pitwright Rim Preset (*.pwrp)|*.pwrp");
    if (!path) return;
    const settings::HeldSettings held;
    if (const auto kept = game_link::SelectionKept(pressed, state_, mayWrite_()); !kept)
        return ui::ShowWarning(hwnd(), kept.Reason());
    LoadRimPresetFrom(*path);
}

RimPreset RimEditorWindow::ShownRims() const {
    RimPreset shown;
    for (int index = 0; index < kRimCount; ++index)
        shown.rims[static_cast<std::size_t>(index)] =
            static_cast<std::int16_t>(GetScrollPos(Control(Slider(index)), SB_CTL));
    return shown;
}

void RimEditorWindow::SaveRimPresetTo(const RimPreset& shown, const std::string& path) {
    try {
        SaveRimPreset(shown, path);
    } catch (const files::FileError& error) {
        ui::ShowWarning(hwnd(), error.what());
    }
}

void RimEditorWindow::LoadRimPresetFrom(const std::string& path) {
    const settings::HeldSettings held;
    if (const auto writable = mayWrite_(); !writable)
        return ui::ShowWarning(hwnd(), writable.Reason());
    RimPresetFile file;
    try {
        file = LoadRimPreset(path);
    } catch (const files::FileError& error) {
        ui::ShowWarning(hwnd(), error.what());
        return;
    }
    if (!file.complete) {
        ui::ShowWarning(hwnd(), "The rim preset file '" + path +
                                    "' is damaged: it ends inside its record.");
        return;
    }
    const RimPreset& preset = file.preset;
    if (auto index = FirstOutOfRange(preset)) {
        ui::ShowWarning(hwnd(), "The rim preset file '" + path + "' cannot be loaded: Option " +
                                    std::to_string(*index + 1) + " holds " +
                                    std::to_string(preset.rims[static_cast<std::size_t>(*index)]) +
                                    ", outside 0 to 24.");
        return;
    }
    for (int index = 0; index < kRimCount; ++index)
        ChooseSlider(index, preset.rims[static_cast<std::size_t>(index)]);
    OnApply();
}

// A preset dropped on the window loads as one chosen in Load's dialog.
void RimEditorWindow::OnDropFiles(HDROP drop) {
    if (auto path = ui::OneDroppedFile(drop, ".pwrp")) return LoadRimPresetFrom(*path);
    ui::ShowWarning(hwnd(), "This window takes one rim preset file (*.pwrp) at a time.");
}

void RimEditorWindow::OnClick(int id) {
    switch (static_cast<RimControl>(id)) {
    case RimControl::ApplyButton:
        return OnApply();
    case RimControl::SaveButton:
        return OnSave();
    case RimControl::LoadButton:
        return OnLoad();
    case RimControl::StockButton:
        return OnStock();
    default:
        return;
    }
}

void RimEditorWindow::OnScroll(HWND slider, int code, int thumb) {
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
    ChooseSlider(SliderRow(GetDlgCtrlID(slider)), std::clamp(value, kSliderMin, kSliderMax));
}

LRESULT RimEditorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) OnClick(LOWORD(wParam));
        return 0;
    case DM_GETDEFID:
        return ui::DefaultButtonId(hwnd(), ui::ControlId(RimControl::ApplyButton));
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_DESTROY:
        panel_ = nullptr;
        tips_ = nullptr;
        controls_.Clear();
        return 0;
    default:
        return Window::HandleMessage(message, wParam, lParam);
    }
}

} // namespace rim_editor
