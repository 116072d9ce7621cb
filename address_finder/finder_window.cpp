/*
 * Drives the search for a new game build's addresses from one small window. Show creates the
 * controls if there is no window and passes to Search, which builds a fresh Finder; an empty
 * finder_ means that no search is in hand. While the finder has neither refused nor found the car
 * code's place, a timer keeps calling OnLookAgain, and ShowSearch turns each state into the status
 * text, the summary and the Save button. Exceptions from Show and from messages end in Stop, which
 * drops the finder.
 */
#include "address_finder/finder_window.h"

#include "address_finder/settings_save.h"
#include "files/file_access.h"
#include "settings/settings_file.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

namespace address_finder {

namespace {

using ui::Kind;

// In the same units as the rectangles below: a margin of 120, controls 5760 wide and another
// margin of 120 make 6000.
constexpr int kClientWidth = 6000;
constexpr int kClientHeight = 4260;
constexpr UINT_PTR kLookAgainTimer = 1;
// The player's change of car is seen within this; reading a few places costs next to nothing.
constexpr UINT kLookAgainMilliseconds = 250;

// Each rectangle is left, top, width, height. Save runs from 3960 to 4875, and Close from 4965 to
// 5880, the right edge of the wide controls above.
const ui::ControlSpec kControls[] = {
    {FinderControl::Explanation,
     Kind::Label,
     "Pitwright finds where this build of the game keeps every value that Settings.ini gives for "
     "the build before; it only reads the game.",
     {120, 120, 5760, 450}},
    {FinderControl::Status, Kind::Label, "", {120, 690, 5760, 450}},
    {FinderControl::Summary, Kind::MultiLineEdit, "", {120, 1260, 5760, 2280}},
    {FinderControl::TitleLabel, Kind::Label, "New patch name:", {120, 3720, 1575, 255}},
    {FinderControl::TitleBox, Kind::Edit, "", {1800, 3690, 1935, 285}},
    {FinderControl::SaveButton, Kind::DefaultButton, "Save", {3960, 3690, 915, 285}},
    {FinderControl::CloseButton, Kind::Button, "Close", {4965, 3690, 915, 285}},
};

// Joins with CR LF, the line break that a multi-line edit control shows; there is none after the
// last line, and an empty list gives an empty text.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

} // namespace

void FinderWindow::Show(std::uint32_t gameProcessId) {
    try {
        if (!hwnd()) CreateControls();
        ShowWindow(hwnd(), SW_SHOW);
        SetForegroundWindow(hwnd());
        Search(gameProcessId);
    } catch (const std::exception& error) {
        Stop(error);
    }
}

bool FinderWindow::IsShown() const {
    return hwnd() && IsWindowVisible(hwnd());
}

// Destroys the window instead of hiding it, so WM_DESTROY ends the timer and the search too.
void FinderWindow::Close() {
    if (hwnd()) DestroyWindow(hwnd());
}

HWND FinderWindow::Control(FinderControl control) const {
    return controls_.Find({hwnd()}, control);
}

void FinderWindow::CreateControls() {
    CreateFrame({"PitwrightAddressFinder", "Find Addresses", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                 WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, 0},
                kClientWidth, kClientHeight);
    for (const ui::ControlSpec& spec : kControls)
        ui::CreateControl(hwnd(), spec);
    SendMessageA(Control(FinderControl::Summary), EM_SETREADONLY, TRUE, 0);
    ui::CentreOnScreen(hwnd());
}

// The finder's lines are UTF-8: they name paths.
void FinderWindow::SetStatus(const std::string& text) {
    ui::SetUtf8Caption(Control(FinderControl::Status), text);
}

// Reading a large image takes a moment: the window says so before it stops answering.
void FinderWindow::Search(std::uint32_t gameProcessId) {
    // The old search goes first, with its timer and its Save button: if building the new Finder
    // throws, nothing of the old one can still be saved.
    KillTimer(hwnd(), kLookAgainTimer);
    finder_.reset();
    ui::SetUtf8Caption(Control(FinderControl::Summary), "");
    ui::Enable(Control(FinderControl::SaveButton), false);
    SetStatus("Reading the game's memory\xE2\x80\xA6");
    // Asks for painting at once, because the message loop does not run again until the reading
    // below is done.
    UpdateWindow(hwnd());
    finder_.emplace(settings::SettingsPath(), gameProcessId);
    if (Waiting()) SetTimer(hwnd(), kLookAgainTimer, kLookAgainMilliseconds, nullptr);
    ShowSearch();
}

// Both undecided states count as waiting, a refusal does not. Without a finder it is false, so
// callers may ask at any time.
bool FinderWindow::Waiting() const {
    return finder_ && finder_->Refusal().empty() && finder_->CarCode() != CarCodeStatus::Found;
}

// Needs a finder: Search has just made one, and OnLookAgain has tested for it through Waiting.
void FinderWindow::ShowSearch() {
    if (!Waiting()) KillTimer(hwnd(), kLookAgainTimer);
    // Not waiting is not enough to allow saving, since a refused search does not wait either.
    const bool found = finder_->Refusal().empty() && !Waiting();
    ui::Enable(Control(FinderControl::SaveButton), found);
    if (!finder_->Refusal().empty()) return SetStatus(finder_->Refusal());
    switch (finder_->CarCode()) {
    case CarCodeStatus::NoCodeHeld:
        return SetStatus("Select a car in Live for Speed.");
    case CarCodeStatus::NeedsCarChange:
        return SetStatus("To confirm where the game keeps the selected car's code, select another "
                         "car in Live for Speed.");
    case CarCodeStatus::Found:
        break;
    }
    SetStatus("Compare the values below with the game's garage screen, then name the patch and "
              "save the new Settings.ini.");
    ui::SetUtf8Caption(Control(FinderControl::Summary), Lines(finder_->Summary()));
}

void FinderWindow::OnLookAgain() {
    // KillTimer leaves a WM_TIMER that is already queued, so a tick can still arrive after the
    // search has ended.
    if (!Waiting()) return;
    finder_->LookAgain();
    ShowSearch();
}

// What stopped the window's work: the search ends, and the window says why in words that need no
// memory when memory has run out.
void FinderWindow::Stop(const std::exception& error) noexcept {
    finder_.reset();
    if (!hwnd()) return;
    KillTimer(hwnd(), kLookAgainTimer);
    // Plain Windows calls instead of Control and the ui helpers: an exception that left this
    // noexcept function would end the program.
    EnableWindow(GetDlgItem(hwnd(), ui::ControlId(FinderControl::SaveButton)), FALSE);
    const HWND status = GetDlgItem(hwnd(), ui::ControlId(FinderControl::Status));
    try {
        // Joining the text allocates and may throw in its turn; the handler then shows a literal.
        SetWindowTextA(status, ("Finding addresses stopped: " + std::string(error.what()) +
                                "; no addresses were written.")
                                   .c_str());
    } catch (...) {
        SetWindowTextA(status, "Finding addresses stopped; no addresses were written.");
    }
}

void FinderWindow::OnSave() {
    if (!finder_) return;
    const std::string title = ui::Utf8Text(Control(FinderControl::TitleBox));
    if (title.empty()) return ui::ShowWarning(hwnd(), "Type the new patch's name first.");
    // Tested before the file dialog opens, so that a name that does not fit is refused before the
    // player has chosen a path.
    if (const auto fits = finder_->TitleFits(title); !fits)
        return ui::ShowWarning(hwnd(), fits.Reason());
    const auto path = ui::AskForPath(hwnd(), ui::DialogKind::Save, "Settings (*.ini)|*.ini",
                                     settings::SettingsPath());
    // The search may have stopped while the dialog was open.
    if (path && finder_) SaveAs(*path, title);
}

// A FileError is only a warning here and keeps the finder, so the player can try another path if
// the settings were not written. Other exceptions travel on to HandleMessage, which stops the
// search.
void FinderWindow::SaveAs(const std::string& path, const std::string& title) {
    try {
        const std::string kept =
            SaveSettings(path, finder_->NewSettings(title), finder_->OldTitle());
        ui::Enable(Control(FinderControl::SaveButton), false);
        SetStatus("Saved as '" + path + "'" +
                  (kept.empty() ? std::string(".") : "; the old file is kept as '" + kept + "'."));
        const HWND summary = Control(FinderControl::Summary);
        // Setting the text replaces all of it, so the summary is read back and the report on the
        // known values is added as a further line.
        ui::SetUtf8Caption(summary,
                           ui::Utf8Text(summary) + "\r\n" + finder_->SaveKnownValues(path, title));
    } catch (const files::FileError& error) {
        ui::ShowWarning(hwnd(), error.what());
    }
}

// The outer layer of message handling: exceptions are caught here because they must not pass
// through the system code that calls a window procedure.
LRESULT FinderWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        Stop(error);
        return 0;
    }
}

LRESULT FinderWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        // A modal dialog runs its own message loop, so ticks arrive while one is open. They are
        // dropped, and the timer brings another 250 ms later.
        if (!ui::ModalDialogOpen()) OnLookAgain();
        return 0;
    case WM_COMMAND:
        // Edit controls report through WM_COMMAND too, with their notification code in the high
        // word.
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        if (LOWORD(wParam) == ui::ControlId(FinderControl::SaveButton)) OnSave();
        if (LOWORD(wParam) == ui::ControlId(FinderControl::CloseButton)) Close();
        return 0;
    // Dialog keyboard handling sends this to learn which button the Enter key presses.
    case DM_GETDEFID:
        return ui::DefaultButtonId(hwnd(), ui::ControlId(FinderControl::SaveButton));
    case WM_DESTROY:
        KillTimer(hwnd(), kLookAgainTimer);
        // The cached handles die with the window, and a later window has new controls under the
        // same ids.
        controls_.Clear();
        finder_.reset();
        return 0;
    default:
        return Window::HandleMessage(message, wParam, lParam);
    }
}

} // namespace address_finder
