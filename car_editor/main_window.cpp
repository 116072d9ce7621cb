#include "car_editor/main_window.h"

#include "game_link/game_memory.h"
#include "platform/text.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/modal_dialog.h"
#include "ui/panel.h"
#include "ui/resource_ids.h"

#include <initializer_list>

namespace car_editor {

using ui::Kind;

namespace {

constexpr const char* kCaption = "Pitwright v2";
constexpr int kClientWidth = 3495;
// One row more than the settings of 4680 need: the Stock button's, below the comment box.
constexpr int kSettingsClientHeight = 5040;
constexpr int kErrorClientHeight = 1470;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMilliseconds = 100;
constexpr COLORREF kErrorColour = RGB(192, 0, 0);

const ui::ControlSpec kErrorPanel[] = {
    {MainControl::WarningFrame, Kind::Picture, "", {120, 240, 855, 855}},
    {MainControl::ErrorMessage,
     Kind::Label,
     "Live for Speed is not running.",
     {1080, 240, 2055, 855}},
    // Over the message's lower part, which the version message leaves empty.
    {MainControl::FindAddressesButton, Kind::Button, "Find Addresses\x85", {1080, 840, 2055, 255}},
};

// In tab order.
const ui::ControlSpec kSettingsPanel[] = {
    {MainControl::EngineSizeLabel, Kind::Label, "Engine Size:", {120, 1440, 1455, 255}},
    {MainControl::EngineSizeBox, Kind::Edit, "", {1560, 1440, 1575, 285}},
    {MainControl::PowerLabel, Kind::Label, "General HP:", {120, 1800, 1455, 255}},
    {MainControl::PowerBox, Kind::Edit, "", {1560, 1800, 1575, 285}},
    {MainControl::TorqueLabel, Kind::Label, "Torque:", {120, 2160, 1455, 255}},
    {MainControl::TorqueBox, Kind::Edit, "", {1560, 2160, 1575, 285}},
    {MainControl::PowerbandLabel, Kind::Label, "Powerband:", {120, 2520, 1335, 255}},
    {MainControl::PowerbandBox, Kind::Edit, "", {1560, 2520, 1575, 285}},
    {MainControl::ApplyButton, Kind::DefaultButton, "Apply", {120, 2880, 1095, 255}},
    {MainControl::SaveButton, Kind::Button, "Save", {1320, 2880, 855, 255}},
    {MainControl::LoadButton, Kind::Button, "Load", {2280, 2880, 855, 255}},
    {MainControl::CommentBox, Kind::MultiLineEdit, "", {120, 3840, 3015, 495}},
    {MainControl::CommentLabel, Kind::Label, "Comment (Preset):", {120, 3600, 3015, 255}},
    {MainControl::DriveTrainLabel, Kind::Label, "Drive Train:", {120, 360, 1335, 255}},
    {MainControl::DriveTrainList, Kind::DropDownList, "", {1560, 360, 1575, 315}},
    {MainControl::TurboLabel, Kind::Label, "Turbo:", {120, 720, 1455, 255}},
    {MainControl::TurboBox, Kind::CheckBox, "Off", {1560, 720, 1215, 255}},
    {MainControl::EngineLabel, Kind::Label, "Engine:", {120, 1080, 1335, 255}},
    {MainControl::EngineLayoutList, Kind::DropDownList, "", {1560, 1080, 975, 315}},
    {MainControl::CylinderList, Kind::DropDownList, "", {2520, 1080, 615, 315}},
    {MainControl::RimEditorButton, Kind::Button, "Rim Editor", {120, 3240, 3015, 255}},
    // Below Load, which it is most like: the values come back into the controls and the game.
    {MainControl::StockButton, Kind::Button, "&Stock", {2280, 4440, 855, 255}},
};

// A change of a value, by the player or by the program, is what enables Apply.
bool IsValueChange(int id, int code) {
    for (const ValueRow& row : kValueRows) {
        if (ui::ControlId(row.control) != id) continue;
        switch (row.kind) {
        case ValueKind::Number:
            return code == EN_CHANGE;
        case ValueKind::Turbo:
            return false; // its click has a handler of its own
        default:
            return code == CBN_SELCHANGE;
        }
    }
    return false;
}

void AddItems(HWND list, std::initializer_list<const char*> items) {
    for (const char* item : items)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

} // namespace

MainWindow::MainWindow(game_link::MonitorPlatform& platform)
    : platform_(platform), rimEditor_(state_, platform, [this] { return MayWrite(); }) {}

MainWindow::~MainWindow() {
    ui::OnModalDialogsClosed({});
}

void MainWindow::Show() {
    CreateFrame({"PitwrightMain", kCaption,
                 WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                 WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, IDI_PITWRIGHT},
                kClientWidth, kSettingsClientHeight);
    CreateControls();
    ui::CentreOnScreen(hwnd());
    ShowWindow(hwnd(), SW_SHOW);
    SetTimer(hwnd(), kTimerId, kTickMilliseconds, nullptr);
    ui::OnModalDialogsClosed([this] { AfterModalDialogs(); });
}

void MainWindow::CreateControls() {
    errorPanel_ = ui::CreatePanel(hwnd(), ui::ControlId(MainControl::ErrorPanel), "Error",
                                  {120, 120, 3255, 1215});
    for (const ui::ControlSpec& spec : kErrorPanel)
        ui::CreateControl(errorPanel_, spec);
    // The message paints around the button that lies over it, which shows only for another build.
    HWND message = Control(MainControl::ErrorMessage);
    SetWindowLongPtrA(message, GWL_STYLE, GetWindowLongPtrA(message, GWL_STYLE) | WS_CLIPSIBLINGS);
    ui::SetVisible(Control(MainControl::FindAddressesButton), false);
    HWND picture =
        ui::CreateControl(Control(MainControl::WarningFrame),
                          {MainControl::WarningPicture, Kind::Bitmap, "", {120, 120, 600, 645}});
    SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(LoadImageA(GetModuleHandleA(nullptr),
                                                     MAKEINTRESOURCEA(IDB_WARNING), IMAGE_BITMAP, 0,
                                                     0, LR_DEFAULTCOLOR)));

    // The panel's caption comes with the first car.
    settingsPanel_ = ui::CreatePanel(hwnd(), ui::ControlId(MainControl::SettingsPanel), "",
                                     {120, 120, 3255, kSettingsClientHeight - 225});
    for (const ui::ControlSpec& spec : kSettingsPanel)
        ui::CreateControl(settingsPanel_, spec);
    CreateStockTips();
    AddItems(Control(MainControl::DriveTrainList), {"RWD", "FWD", "AWD"});
    AddItems(Control(MainControl::CylinderList),
             {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    AddItems(Control(MainControl::EngineLayoutList), {"In-Line", "Flat", "V"});
}

HWND MainWindow::Control(MainControl control) const {
    return controls_.Find({hwnd(), errorPanel_, settingsPanel_}, control);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        OnMonitorTick();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return ControlColour(reinterpret_cast<HDC>(wParam), lParam);
    case DM_GETDEFID:
        // Enter presses no hidden Apply while the error panel shows.
        if (!IsWindowVisible(Control(MainControl::ApplyButton))) return 0;
        return ui::DefaultButtonId(hwnd(), ui::ControlId(MainControl::ApplyButton));
    case WM_CLOSE:
        // Ending now would destroy an open dialog's owner under it: the program ends once the
        // dialogs have closed and the command that opened them has run.
        if (ui::ModalDialogOpen())
            closeAfterModalDialogs_ = true;
        else
            Quit();
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    default:
        return Window::HandleMessage(message, wParam, lParam);
    }
}

LRESULT MainWindow::ControlColour(HDC dc, LPARAM control) {
    switch (static_cast<MainControl>(GetDlgCtrlID(reinterpret_cast<HWND>(control)))) {
    case MainControl::ErrorMessage:
        return ui::StaticColour(dc, kErrorColour);
    case MainControl::WarningFrame:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    default:
        return Window::HandleMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), control);
    }
}

void MainWindow::OnCommand(int id, int code) {
    if (IsValueChange(id, code)) return OnValueChanged(static_cast<MainControl>(id));
    if (code != BN_CLICKED) return;
    switch (static_cast<MainControl>(id)) {
    case MainControl::TurboBox:
        return OnTurboClicked();
    case MainControl::ApplyButton:
        return ApplyCarValues();
    case MainControl::RimEditorButton:
        return rimEditor_.Show();
    case MainControl::FindAddressesButton:
        return finder_.Show(wrongBuildGame_);
    case MainControl::SaveButton:
        return OnSave();
    case MainControl::LoadButton:
        return OnLoad();
    case MainControl::StockButton:
        return OnStock();
    default:
        return;
    }
}

// A change of a value, by the player or by the program: Apply is enabled, and the value's stock
// mark follows what it shows now.
// A control changed stands for what it shows from then on, also once it shows again what it was
// filled with: whoever filled it keeps its bytes afresh after the change.
void MainWindow::OnValueChanged(MainControl control) {
    filled_[RowIndex(RowOf(control))].reset();
    ui::Enable(Control(MainControl::ApplyButton), true);
    ShowStockMark(RowOf(control).label);
}

// The player's click ticks a box that is off or shows no choice, and clears a ticked one.
void MainWindow::OnTurboClicked() {
    SetTurbo(ui::IsChecked(Control(MainControl::TurboBox)) ? ui::Tick::Off : ui::Tick::On);
}

void MainWindow::SetTurbo(ui::Tick tick) {
    HWND turbo = Control(MainControl::TurboBox);
    ui::SetTick(turbo, tick);
    const char* captions[] = {"Off", "On", "Unknown"};
    ui::SetCaption(turbo, captions[static_cast<int>(tick)]);
    OnValueChanged(MainControl::TurboBox);
}

// A tick shows a car read with one version of Settings.ini, all of whose addresses it checked.
void MainWindow::OnMonitorTick() {
    if (ui::ModalDialogOpen()) return;
    const settings::HeldSettings held;
    game_link::TimerTick(state_, platform_, *this);
}

// A game let go is named by what the window shows for it: closed, or another build. Asked under
// a settings::HeldSettings that lasts as long as the command, so that the command writes at the
// addresses of the file confirmed here.
platform::Result<void> MainWindow::MayWrite() {
    if (!state_.process) return platform::Failure{shownProblem_};
    auto confirmed = game_link::ConfirmSettings(state_, platform_, *this);
    // Still attached: the car was read again, and the reason says so.
    if (!confirmed && !state_.process) return platform::Failure{shownProblem_};
    return confirmed;
}

// The ticks held back while a dialog was open catch up before its answer is used.
void MainWindow::AfterModalDialogs() {
    OnMonitorTick();
    if (!closeAfterModalDialogs_) return;
    closeAfterModalDialogs_ = false;
    PostMessageA(hwnd(), WM_CLOSE, 0, 0);
}

void MainWindow::Quit() {
    game_link::ReleaseGame(state_, platform_);
    KillTimer(hwnd(), kTimerId);
    rimEditor_.Close();
    finder_.Close();
    DestroyWindow(hwnd());
    PostQuitMessage(0);
}

void MainWindow::ShowError(const std::string& message) {
    shownProblem_ = platform::Utf8FromAnsi(message);
    wrongBuildGame_ = 0;
    ShowState(true);
    ui::SetCaption(Control(MainControl::ErrorMessage), message);
    ui::SetVisible(Control(MainControl::FindAddressesButton), false);
}

void MainWindow::ShowWrongBuild(const std::string& message, std::uint32_t processId) {
    shownProblem_ = platform::Utf8FromAnsi(message);
    wrongBuildGame_ = processId;
    ShowState(true);
    ui::SetCaption(Control(MainControl::ErrorMessage), message);
    ui::SetVisible(Control(MainControl::FindAddressesButton), true);
}

void MainWindow::ShowSettingsProblem(const std::string& message) {
    shownProblem_ = message;
    wrongBuildGame_ = 0;
    ShowState(true);
    ui::SetUtf8Caption(Control(MainControl::ErrorMessage), message);
    ui::SetVisible(Control(MainControl::FindAddressesButton), false);
}

void MainWindow::ShowSettings() {
    wrongBuildGame_ = 0;
    ShowState(false);
}

// Called on every tick: a call that changes nothing must not redraw anything.
void MainWindow::ShowState(bool error) {
    ui::SetClientSize(hwnd(), kClientWidth, error ? kErrorClientHeight : kSettingsClientHeight);
    ShowWindow(settingsPanel_, error ? SW_HIDE : SW_SHOW);
    ShowWindow(errorPanel_, error ? SW_SHOW : SW_HIDE);
}

void MainWindow::SetSettingsCaption(const std::string& caption) {
    ui::SetText(settingsPanel_, caption);
}

bool MainWindow::RimEditorShown() {
    return rimEditor_.IsShown();
}

void MainWindow::CloseRimEditor() {
    rimEditor_.Close();
}

} // namespace car_editor
