/*
 * Runs the main window that shows the selected car's values from the running game, writes edited
 * values back and keeps them in preset files. A 100 ms timer hands state_ and this window to
 * game_link::TimerTick, which drives the window through the MonitorView methods, with
 * ReadCarMemory filling the controls. The controls themselves hold the pending edits: Apply, Save
 * and Load read or fill them, and WriteCarMemory turns what they show into writes at the addresses
 * named in the car's settings. Loading a preset fills the controls and then runs the same write
 * path as Apply. Ticks and closing wait while a modal dialog is open and are caught up in
 * AfterModalDialogs.
 */
#include "car_editor/frm_Main.h"

#include "app/resource_ids.h"
#include "car_editor/byte_codes.h"
#include "car_editor/car_preset_file.h"
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "game_link/mod_LFS.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

using namespace car_editor;
using ui::Kind;

namespace {

constexpr const char* kCaption = "Pitwright v2";
// The width is that of both panels plus an equal margin: 120 + 3255 + 120 = 3495. A wider panel in
// Form_Load needs a wider client area here.
constexpr int kClientWidth = 3495;
constexpr int kSettingsClientHeight = 4680;
constexpr int kErrorClientHeight = 1470;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMilliseconds = 100;
constexpr COLORREF kErrorColour = RGB(192, 0, 0);

const ui::ControlSpec kErrorPanel[] = {
    {Picture1, Kind::Picture, "", {120, 240, 855, 855}},
    {lbl_Error, Kind::Label, "Live for Speed is not running.", {1080, 240, 2055, 855}},
};

// In tab order.
const ui::ControlSpec kSettingsPanel[] = {
    {Label2, Kind::Label, "Engine Size:", {120, 1440, 1455, 255}},
    {txt_Engine, Kind::Edit, "", {1560, 1440, 1575, 285}},
    {Label3, Kind::Label, "General HP:", {120, 1800, 1455, 255}},
    {txt_HP, Kind::Edit, "", {1560, 1800, 1575, 285}},
    {Label4, Kind::Label, "Torque:", {120, 2160, 1455, 255}},
    {txt_Torque, Kind::Edit, "", {1560, 2160, 1575, 285}},
    {Label5, Kind::Label, "Powerband:", {120, 2520, 1335, 255}},
    {txt_Powerband, Kind::Edit, "", {1560, 2520, 1575, 285}},
    {cmd_Apply, Kind::DefaultButton, "Apply", {120, 2880, 1095, 255}},
    {cmd_Save, Kind::Button, "Save", {1320, 2880, 855, 255}},
    {cmd_Load, Kind::Button, "Load", {2280, 2880, 855, 255}},
    {txt_Comment, Kind::MultiLineEdit, "", {120, 3840, 3015, 495}},
    {Label1, Kind::Label, "Comment (Preset):", {120, 3600, 3015, 255}},
    {Label6, Kind::Label, "Drive Train:", {120, 360, 1335, 255}},
    {cmb_DriveTrain, Kind::DropDownList, "", {1560, 360, 1575, 315}},
    {Label7, Kind::Label, "Turbo:", {120, 720, 1455, 255}},
    {check_Turbo, Kind::CheckBox, "Off", {1560, 720, 1215, 255}},
    {Label8, Kind::Label, "Engine:", {120, 1080, 1335, 255}},
    {cmb_Engine, Kind::DropDownList, "", {1560, 1080, 975, 315}},
    {cmb_Cylinder, Kind::DropDownList, "", {2520, 1080, 615, 315}},
    {cmd_Editor, Kind::Button, "Rim Editor", {120, 3240, 3015, 255}},
};

constexpr const char* kCarPresetFilter = "Pitwright Car Preset (*.pwcp)|*.pwcp";

// The label that names a value control in messages.
int LabelOf(int control) {
    // The engine layout and the cylinder count stand side by side behind one label, so both reach
    // the default and are named by Label8, "Engine:".
    switch (control) {
    case txt_Engine:
        return Label2;
    case txt_HP:
        return Label3;
    case txt_Torque:
        return Label4;
    case txt_Powerband:
        return Label5;
    case cmb_DriveTrain:
        return Label6;
    case check_Turbo:
        return Label7;
    default:
        return Label8;
    }
}

// Completes the sentence that NothingSelected starts with the label. Since two lists share the
// label "Engine:", the text has to tell them apart: "Engine: no cylinder count is selected." The
// drive train takes the default.
const char* WhatIsSelected(int list) {
    switch (list) {
    case cmb_Engine:
        return "no engine layout is selected.";
    case cmb_Cylinder:
        return "no cylinder count is selected.";
    default:
        return "nothing is selected.";
    }
}

// Tells whether a notification means that a value which Apply writes was edited. The comment box
// is left out because its text goes into presets and not into the game. The turbo box is left out
// because it reports BN_CLICKED, and check_Turbo_Click enables Apply itself.
bool IsValueChange(int id, int code) {
    switch (id) {
    case txt_Engine:
    case txt_HP:
    case txt_Torque:
    case txt_Powerband:
        return code == EN_CHANGE;
    case cmb_DriveTrain:
    case cmb_Engine:
    case cmb_Cylinder:
        return code == CBN_SELCHANGE;
    default:
        return false;
    }
}

void AddItems(HWND list, std::initializer_list<const char*> items) {
    for (const char* item : items)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// The two overloads let WriteAt pick the width of the write from the type of its value: a float
// goes out as a single, a std::uint8_t as one byte. A plain int would match both equally well and
// not compile, so callers convert first.
mod_LFS::WriteResult Write(const std::string& address, float value, HANDLE process) {
    return mod_LFS::WriteSingle(address, value, process);
}

mod_LFS::WriteResult Write(const std::string& address, std::uint8_t value, HANDLE process) {
    return mod_LFS::WriteByte(address, value, process);
}

} // namespace

// state_ is declared before rim_ in the class, so it is already constructed when it is passed
// here. Keep that order in the header.
frm_Main::frm_Main(game_link::MonitorPlatform& platform)
    : platform_(platform), rim_(state_, platform) {}

// The callback set in Show captures this; clearing it keeps a dialog that closes later from
// calling into a destroyed window.
frm_Main::~frm_Main() {
    ui::OnModalDialogsClosed({});
}

void frm_Main::Show() {
    // WS_EX_ACCEPTFILES brings the WM_DROPFILES messages for dropped presets, and
    // WS_EX_CONTROLPARENT lets keyboard navigation enter the panels' controls. The style has no
    // sizing border, so the size changes through DisplayError and not by the player's hand.
    CreateFrame({"PitwrightMain", kCaption,
                 WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                 WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, IDI_PITWRIGHT},
                kClientWidth, kSettingsClientHeight);
    // The controls must exist before the timer starts, because a tick may show, hide and fill
    // them.
    Form_Load();
    ui::CentreOnScreen(hwnd());
    ShowWindow(hwnd(), SW_SHOW);
    SetTimer(hwnd(), kTimerId, kTickMilliseconds, nullptr);
    ui::OnModalDialogsClosed([this] { AfterModalDialogs(); });
}

void frm_Main::Form_Load() {
    errorPanel_ = ui::CreatePanel(hwnd(), frame_Error, "Error", {120, 120, 3255, 1215});
    for (const ui::ControlSpec& spec : kErrorPanel)
        ui::CreateControl(errorPanel_, spec);
    // The image is a child of the picture box, so the loop above must have created that box before
    // Control can find it.
    HWND image =
        ui::CreateControl(Control(Picture1), {Image1, Kind::Bitmap, "", {120, 120, 600, 645}});
    SendMessageA(image, STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(LoadImageA(GetModuleHandleA(nullptr),
                                                     MAKEINTRESOURCEA(IDB_WARNING), IMAGE_BITMAP, 0,
                                                     0, LR_DEFAULTCOLOR)));

    settingsPanel_ =
        ui::CreatePanel(hwnd(), frame_Settings, "Settings - XR GT Turbo", {120, 120, 3255, 4455});
    for (const ui::ControlSpec& spec : kSettingsPanel)
        ui::CreateControl(settingsPanel_, spec);
    // The order of these items is data. SelectedIndexByte turns a position into the byte that
    // presets store, and for the engine layout also into the byte written to the game: "In-Line"
    // is 0, "Flat" 1, "V" 2. Reordering a list would change what existing presets mean.
    AddItems(Control(cmb_DriveTrain), {"RWD", "FWD", "AWD"});
    AddItems(Control(cmb_Cylinder),
             {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    AddItems(Control(cmb_Engine), {"In-Line", "Flat", "V"});
}

// Looks in the frame and in both panels, so callers need not know which of them holds a control.
HWND frm_Main::Control(int id) const {
    return controls_.Find({hwnd(), errorPanel_, settingsPanel_}, id);
}

LRESULT frm_Main::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        timer_Process_Timer();
        return 0;
    case WM_COMMAND:
        // For a control's notification the low word is the control's id and the high word its
        // notification code.
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return ControlColour(reinterpret_cast<HDC>(wParam), lParam);
    case DM_GETDEFID:
        // Enter presses no hidden Apply while the error panel shows.
        if (!IsWindowVisible(Control(cmd_Apply))) return 0;
        // The dialog manager asks for the default button when Enter is pressed; this answer makes
        // Enter in a value box act as Apply.
        return ui::DefaultButtonId(hwnd(), cmd_Apply);
    case WM_CLOSE:
        // Ending now would destroy an open dialog's owner under it: the program ends once the
        // dialogs have closed and the command that opened them has run.
        if (ui::ModalDialogOpen())
            closeAfterModalDialogs_ = true;
        else
            Form_Unload();
        return 0;
    case WM_DROPFILES:
        Form_DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    default:
        return Window::HandleMessage(message, wParam, lParam);
    }
}

// Gives the error text its colour and the picture box the window background. Other controls get
// the base class's answer, for which the message is put together again from its two parts. A
// system colour brush belongs to Windows and must not be deleted.
LRESULT frm_Main::ControlColour(HDC dc, LPARAM control) {
    switch (GetDlgCtrlID(reinterpret_cast<HWND>(control))) {
    case lbl_Error:
        return ui::StaticColour(dc, kErrorColour);
    case Picture1:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    default:
        return Window::HandleMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), control);
    }
}

void frm_Main::OnCommand(int id, int code) {
    // Value edits are sorted out first because they carry codes other than BN_CLICKED, which the
    // next line would drop.
    if (IsValueChange(id, code)) return EnableApply();
    if (code != BN_CLICKED) return;
    switch (id) {
    case check_Turbo:
        return check_Turbo_Click();
    case cmd_Apply:
        return cmd_Apply_Click();
    case cmd_Editor:
        return cmd_Editor_Click();
    case cmd_Save:
        return cmd_Save_Click();
    case cmd_Load:
        return cmd_Load_Click();
    default:
        return;
    }
}

// Apply is disabled at the start of each WriteCarMemory, so an enabled button means that something
// was edited since, or that the game refused a write.
void frm_Main::EnableApply() {
    ui::Enable(Control(cmd_Apply), true);
}

void frm_Main::check_Turbo_Click() {
    ui::SetCaption(Control(check_Turbo), ui::IsChecked(Control(check_Turbo)) ? "On" : "Off");
    EnableApply();
}

void frm_Main::cmd_Editor_Click() {
    rim_.Show();
}

void frm_Main::cmd_Apply_Click() {
    WriteCarMemory();
}

void frm_Main::timer_Process_Timer() {
    // A tick may select another car and refill the controls, so none runs under an open dialog.
    // The commands rely on this: what they read before the dialog stays current until it closes.
    if (ui::ModalDialogOpen()) return;
    game_link::TimerTick(state_, platform_, *this);
}

// The ticks held back while a dialog was open catch up before its answer is used.
void frm_Main::AfterModalDialogs() {
    timer_Process_Timer();
    if (!closeAfterModalDialogs_) return;
    // The flag is cleared before the message is posted. If another dialog is open by the time
    // WM_CLOSE arrives, HandleMessage sets it again and the close waits once more.
    closeAfterModalDialogs_ = false;
    PostMessageA(hwnd(), WM_CLOSE, 0, 0);
}

// Lets go of the game while the state still describes it, then stops the ticks and closes the rim
// editor before its main window is destroyed. PostQuitMessage comes last and ends the message
// loop.
void frm_Main::Form_Unload() {
    game_link::ReleaseGame(state_, platform_);
    KillTimer(hwnd(), kTimerId);
    rim_.Close();
    DestroyWindow(hwnd());
    PostQuitMessage(0);
}

void frm_Main::DisplayError(bool bolError, const std::string& strError) {
    // Called on every tick: a call that changes nothing must not redraw anything.
    ui::SetClientSize(hwnd(), kClientWidth, bolError ? kErrorClientHeight : kSettingsClientHeight);
    // One panel is shown at a time, and its visibility doubles as state: Form_DropFiles tests the
    // settings panel, and DM_GETDEFID tests Apply, which counts as invisible while its panel is
    // hidden.
    ShowWindow(settingsPanel_, bolError ? SW_HIDE : SW_SHOW);
    ShowWindow(errorPanel_, bolError ? SW_SHOW : SW_HIDE);
    if (bolError) ui::SetCaption(Control(lbl_Error), strError);
}

void frm_Main::SetSettingsCaption(const std::string& caption) {
    ui::SetText(settingsPanel_, caption);
}

bool frm_Main::RimEditorShown() {
    return rim_.IsShown();
}

void frm_Main::CloseRimEditor() {
    rim_.Close();
}

// A setting that is not a hexadecimal address reads as 0, like memory that cannot be read.
float frm_Main::ReadCarSingle(const std::string& strCar, const char* key) {
    try {
        // The settings give the address as text under the car and key; mod_LFS parses it and
        // throws AddressError when it cannot.
        return mod_LFS::ReadSingle(platform_.ReadCarSetting(strCar, key), state_.hProcess);
    } catch (const mod_LFS::AddressError&) {
        return 0.0f;
    }
}

std::uint8_t frm_Main::ReadCarByte(const std::string& strCar, const char* key) {
    try {
        return mod_LFS::ReadByte(platform_.ReadCarSetting(strCar, key), state_.hProcess);
    } catch (const mod_LFS::AddressError&) {
        return 0;
    }
}

// An unknown value leaves kUnknown in a disabled box. WriteFloatRow and PresetFloat recognise that
// same text, so the placeholder is not taken for a number that was typed wrongly.
void frm_Main::ShowFloat(int box, const std::string& strCar, const char* key) {
    const float value = ReadCarSingle(strCar, key);
    const bool known = !IsUnknownValue(value);
    ui::SetText(Control(box),
                known ? ValueText(value, ui::DecimalSeparator()) : std::string(kUnknown));
    ui::Enable(Control(box), known);
}

void frm_Main::ShowTurbo(std::uint8_t code) {
    const TurboState turbo = TurboFromCode(code);
    // A code without a known tick leaves the box as it was; just its enabled state follows the
    // code.
    if (turbo.ticked) ui::SetChecked(Control(check_Turbo), *turbo.ticked);
    ui::Enable(Control(check_Turbo), turbo.enabled);
}

void frm_Main::ReadCarMemory(const std::string& strCar) {
    ShowFloat(txt_Engine, strCar, "Offset_EngineCC");
    ShowFloat(txt_HP, strCar, "Offset_HP");
    ShowFloat(txt_Torque, strCar, "Offset_Torque");
    ShowFloat(txt_Powerband, strCar, "Offset_PB");
    // A byte that stands for no list entry gives no index, and the list then keeps its earlier
    // selection.
    if (auto index = DriveTrainIndex(ReadCarByte(strCar, "Offset_DT")))
        ui::SelectIndex(Control(cmb_DriveTrain), *index);
    ShowTurbo(ReadCarByte(strCar, "Offset_Turbo"));
    if (auto index = EngineIndex(ReadCarByte(strCar, "Offset_Engine")))
        ui::SelectIndex(Control(cmb_Engine), *index);
    if (auto index = CylinderIndex(ReadCarByte(strCar, "Offset_Cylinder")))
        ui::SelectIndex(Control(cmb_Cylinder), *index);

    // The rim editor's button and window follow the car: a car that offers it updates the caption,
    // and one that does not closes an open editor, which would otherwise stay up for the wrong
    // car.
    const bool rims = OffersRimEditor(platform_.ReadCarSetting(strCar, "RimEditor"));
    ui::Enable(Control(cmd_Editor), rims);
    if (rims)
        rim_.SetCarCaption("Rim Editor - " +
                           platform_.ReadCarSetting(state_.strCurrentCar, "Name"));
    else if (rim_.IsShown())
        rim_.Close();
}

template <typename Value>
void frm_Main::WriteAt(int control, std::initializer_list<const char*> keys, Value value,
                       ApplyProblems& problems) {
    // Each key is tried on its own, so a bad address or a refused write does not stop the next
    // one. A bad address goes to skipped and a write that did not happen to refused, because
    // WriteCarMemory offers a retry for the second kind alone.
    for (const char* key : keys) {
        const std::string address = platform_.ReadCarSetting(state_.strCurrentCar, key);
        try {
            const mod_LFS::WriteResult result = Write(address, value, state_.hProcess);
            if (!result.written)
                problems.refused.push_back(
                    mod_LFS::RefusedWrite(ValueName(control), key, address, result));
        } catch (const mod_LFS::AddressError&) {
            problems.skipped.push_back(game_link::BadAddressMessage(key, address));
        }
    }
}

// The value's label without its colon: "General HP".
std::string frm_Main::ValueName(int control) const {
    std::string label = ui::Text(Control(LabelOf(control)));
    if (!label.empty() && label.back() == ':') label.pop_back();
    return label;
}

// Keeps the label's colon, unlike ValueName, so the message reads "General HP: 'abc' is not a
// number."
std::string frm_Main::NotANumber(int box, const std::string& text) const {
    return ui::Text(Control(LabelOf(box))) + " '" + text + "' is not a number.";
}

std::string frm_Main::NothingSelected(int list) const {
    return ui::Text(Control(LabelOf(list))) + " " + WhatIsSelected(list);
}

void frm_Main::WriteFloatRow(int box, std::initializer_list<const char*> keys,
                             ApplyProblems& problems) {
    const std::string text = ui::Text(Control(box));
    // "Unknown" means that there is no value to write, so the row is passed over without a report.
    // Other text that does not parse is reported as skipped.
    if (text == kUnknown) return;
    if (auto value = ReadValueText(text, ui::DecimalSeparator()))
        return WriteAt(box, keys, *value, problems);
    problems.skipped.push_back(NotANumber(box, text));
}

void frm_Main::WriteListRow(int list, std::optional<std::uint8_t> value,
                            std::initializer_list<const char*> keys, ApplyProblems& problems) {
    if (value) return WriteAt(list, keys, *value, problems);
    problems.skipped.push_back(NothingSelected(list));
}

namespace {

std::optional<std::uint8_t> SelectedIndexByte(HWND list) {
    const int index = ui::SelectedIndex(list);
    // A list without a selection gives a negative index. Without this test, -1 would become the
    // byte 255.
    if (index < 0) return std::nullopt;
    return static_cast<std::uint8_t>(index);
}

// Takes the count from the item's text, since the position is one lower: "6" stands at index 5 and
// yields 6. Empty text, text that does not start with a digit, or a number above 255 yields no
// value.
std::optional<std::uint8_t> SelectedCylinders(HWND list) {
    const std::string text = ui::SelectedText(list);
    std::uint8_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc()) return std::nullopt;
    return count;
}

} // namespace

// A value that the game refused may be taken on a second try: Apply stays one click away.
void frm_Main::WriteCarMemory() {
    // Disabled first, so that the button can be enabled again below if a write is refused. Skipped
    // values do not enable it: the same text would fail again, and editing a value calls
    // EnableApply.
    ui::Enable(Control(cmd_Apply), false);
    ApplyProblems problems;
    // The engine size goes to two addresses, as the cylinder count does below; each is written and
    // reported separately.
    WriteFloatRow(txt_Engine, {"Offset_EngineCC", "Offset_EngineMax"}, problems);
    WriteFloatRow(txt_HP, {"Offset_HP"}, problems);
    WriteFloatRow(txt_Torque, {"Offset_Torque"}, problems);
    WriteFloatRow(txt_Powerband, {"Offset_PB"}, problems);
    WriteListRow(cmb_Engine, SelectedIndexByte(Control(cmb_Engine)), {"Offset_Engine"}, problems);
    WriteListRow(cmb_Cylinder, SelectedCylinders(Control(cmb_Cylinder)),
                 {"Offset_Cylinder", "Offset_CylinderMax"}, problems);
    WriteAt(cmb_DriveTrain, {"Offset_DT"},
            DriveTrainCode(ui::SelectedIndex(Control(cmb_DriveTrain))), problems);
    WriteAt(check_Turbo, {"Offset_Turbo"}, TurboCode(ui::IsChecked(Control(check_Turbo))),
            problems);
    // Conversion and address problems are listed ahead of the refused writes. The report on those
    // is made once all rows have been tried.
    std::vector<std::string> lines = std::move(problems.skipped);
    const std::vector<std::string> refused =
        mod_LFS::RefusedWritesReport(std::move(problems.refused), state_.hProcess);
    lines.insert(lines.end(), refused.begin(), refused.end());
    if (!refused.empty()) ui::Enable(Control(cmd_Apply), true);
    ui::ReportProblems(hwnd(), "These values were not applied:", lines);
}

// The window may show another car once the dialog has closed: what it shows now is saved.
void frm_Main::cmd_Save_Click() {
    const PresetToSave shown = ShownPreset();
    // The callback borrows shown by reference, so it may run only before this method returns.
    CMD.Run(hwnd(), ui::DialogKind::Save, kCarPresetFilter,
            [&](const std::string& path) { SaveCarPresetTo(shown, path); });
}

void frm_Main::cmd_Load_Click() {
    // The selection is noted before the dialog opens, because the ticks that catch up when it
    // closes may change it. A preset picked for one car is then turned away with a warning instead
    // of being loaded onto another.
    const game_link::Selection pressed = game_link::SelectionOf(state_);
    CMD.Run(hwnd(), ui::DialogKind::Open, kCarPresetFilter, [&](const std::string& path) {
        if (auto change = game_link::SelectionChange(pressed, state_))
            return ui::ShowWarning(hwnd(), *change);
        LoadCarPresetFrom(path);
    });
}

// A box that shows "Unknown" is kept as a NaN, which loads back as "Unknown" and is never
// written to the game.
float frm_Main::PresetFloat(int box, std::vector<std::string>& problems) const {
    const std::string text = ui::Text(Control(box));
    if (text == kUnknown) return std::numeric_limits<float>::quiet_NaN();
    if (auto value = ReadValueText(text, ui::DecimalSeparator())) return *value;
    problems.push_back(NotANumber(box, text));
    // The 0 only fills the field: the problem added above makes SaveCarPresetTo stop before
    // anything is written. PresetIndex relies on the same rule.
    return 0.0f;
}

std::uint8_t frm_Main::PresetIndex(int list, std::vector<std::string>& problems) const {
    const auto index = SelectedIndexByte(Control(list));
    if (!index) problems.push_back(NothingSelected(list));
    return index.value_or(0);
}

// Reads the controls and not the game, so edits that were not applied are saved too. It collects
// all problems instead of stopping at the first, which lets SaveCarPresetTo report them together.
frm_Main::PresetToSave frm_Main::ShownPreset() const {
    PresetToSave shown;
    std::vector<std::string>& problems = shown.problems;
    mod_LFS::CarPreset& preset = shown.preset;
    preset.strCarCode = state_.strCurrentCar;
    preset.bytEngine = PresetIndex(cmb_Engine, problems);
    preset.bytTurbo = ui::IsChecked(Control(check_Turbo)) ? 1 : 0;
    // A preset keeps the list position and not the count: "6" is stored as 5. WriteCarMemory takes
    // the count from the text, so the two numbers must not be mixed up.
    preset.bytCylinder = PresetIndex(cmb_Cylinder, problems);
    preset.sngEngineCC = PresetFloat(txt_Engine, problems);
    preset.sngHP = PresetFloat(txt_HP, problems);
    preset.sngTorque = PresetFloat(txt_Torque, problems);
    preset.sngPowerband = PresetFloat(txt_Powerband, problems);
    preset.bytDriveTrain = PresetIndex(cmb_DriveTrain, problems);
    preset.strComment = ui::Text(Control(txt_Comment));
    // The size is counted in bytes, and 65535 is the largest length that 16 bits can hold.
    if (preset.strComment.size() > mod_LFS::kMaxTextBytes)
        problems.push_back(ui::Text(Control(Label1)) + " longer than 65535 characters.");
    return shown;
}

void frm_Main::SaveCarPresetTo(const PresetToSave& shown, const std::string& path) {
    if (!shown.problems.empty())
        return ui::ReportProblems(hwnd(), "The preset was not saved:", shown.problems);
    const mod_LFS::CarPreset& preset = shown.preset;
    try {
        mod_LFS::SaveCarPreset(preset.strCarCode, preset.bytEngine, preset.bytTurbo,
                               preset.bytCylinder, preset.sngEngineCC, preset.sngHP,
                               preset.sngTorque, preset.sngPowerband, preset.bytDriveTrain,
                               preset.strComment, path);
    } catch (const mod_LFS::PresetFileError& error) {
        ui::ShowWarning(hwnd(), error.what());
    }
}

// The reverse of PresetFloat: a NaN becomes "Unknown", which WriteFloatRow then passes over, so a
// value that was unknown when saved leaves the game's own value alone.
void frm_Main::PutFloat(int box, float value) {
    ui::SetText(Control(box), std::isnan(value) ? std::string(kUnknown)
                                                : ValueText(value, ui::DecimalSeparator()));
}

// Why a preset file that names the current car must not reach the window, if it must not.
std::optional<std::string> frm_Main::Refusal(const mod_LFS::CarPresetFile& file,
                                             const std::string& path) const {
    // Completeness is tested first, because the members of a record that was cut short cannot be
    // judged.
    if (!file.complete)
        return "The preset file '" + path + "' is damaged: it ends inside its record.";
    if (auto unfit = mod_LFS::UnfitMember(file.preset))
        return "The preset file '" + path + "' cannot be loaded: " + *unfit + " does not fit.";
    return std::nullopt;
}

// Reads and checks the whole file before touching a control, so a preset that is turned away
// leaves the window and the game as they were.
void frm_Main::LoadCarPresetFrom(const std::string& path) {
    mod_LFS::CarPresetFile file;
    try {
        file = mod_LFS::LoadCarPreset(path);
    } catch (const mod_LFS::PresetFileError& error) {
        ui::ShowWarning(hwnd(), error.what());
        return;
    }
    const mod_LFS::CarPreset& preset = file.preset;
    // The car is compared before the other checks, so a preset for another car gets this message
    // even if its record is also damaged.
    if (preset.strCarCode != state_.strCurrentCar) {
        ui::ShowMessage(hwnd(), "Preset file does not match current Car", "Error", MB_OK);
        return;
    }
    if (auto refusal = Refusal(file, path)) {
        ui::ShowWarning(hwnd(), *refusal);
        return;
    }
    PutFloat(txt_HP, preset.sngHP);
    PutFloat(txt_Torque, preset.sngTorque);
    PutFloat(txt_Powerband, preset.sngPowerband);
    ui::SetText(Control(txt_Comment), preset.strComment);
    PutFloat(txt_Engine, preset.sngEngineCC);
    // The stored bytes are used directly as list positions. This depends on Refusal having turned
    // away members that do not fit.
    ui::SelectIndex(Control(cmb_DriveTrain), preset.bytDriveTrain);
    ui::SelectIndex(Control(cmb_Engine), preset.bytEngine);
    ui::SelectIndex(Control(cmb_Cylinder), preset.bytCylinder);
    ui::SetChecked(Control(check_Turbo), preset.bytTurbo == 1);
    // Loading also applies: the values are read back from the controls just filled, so this call
    // must come after all of them are set.
    WriteCarMemory();
}

// A preset dropped on the window loads as one chosen in Load's dialog. Load sits on the settings
// panel: without a car's settings shown there is nothing to load onto.
void frm_Main::Form_DropFiles(HDROP drop) {
    const std::optional<std::string> path = ui::OneDroppedFile(drop, ".pwcp");
    // This test comes before the one on the path, so a drop made while the error panel shows is
    // answered with the reason that matters first, whatever was dropped.
    if (!IsWindowVisible(settingsPanel_))
        return ui::ShowWarning(hwnd(), "A car preset loads only while a car's settings are shown.");
    if (!path)
        return ui::ShowWarning(hwnd(), "This window takes one car preset file (*.pwcp) at a time.");
    // No dialog comes between the drop and the load, so the selection needs no second look as it
    // does in cmd_Load_Click.
    LoadCarPresetFrom(*path);
}
