/*
 * Acts on windows as a user would and reads back what they show. Input is sent as messages, or
 * passed through IsDialogMessageA where the dialog keyboard handling matters. Focus, keyboard
 * state and the search for tips belong to the calling thread, so the helpers that use them must
 * run on the window's own thread. MessageBoxes and FileDialogs take over the function pointers
 * ui::g_messageBox and ui::g_fileDialog while they live and answer in their place; the static
 * current_ leads the plain callback to the object, which allows one live object of each at a time.
 */
#include "tests/win/window_driver.h"

#include "platform/text.h"

#include <algorithm>
#include <commctrl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <shlobj.h>
#include <utility>

namespace driver {

namespace {

int ScreenDpi(int axis) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, axis);
    ReleaseDC(nullptr, screen);
    return dpi;
}

} // namespace

void Type(HWND edit, const std::string& text) {
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Choose(HWND list, int index) {
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE follows by hand.
    SendMessageA(GetParent(list), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(list)), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

void Click(HWND button) {
    if (!IsWindowEnabled(button)) {
        ADD_FAILURE() << "a user cannot click the disabled " << Text(button);
        return;
    }
    SendMessageA(button, BM_CLICK, 0, 0);
}

void Scroll(HWND slider, WORD code, int thumb) {
    // Only the parent is told; the slider itself is not moved here. The code goes in the low word,
    // the thumb position in the high one.
    SendMessageA(GetParent(slider), WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(thumb)),
                 reinterpret_cast<LPARAM>(slider));
}

void DropFiles(HWND window, const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths)
        names += platform::WideFromUtf8(path) + L'\0';
    // Each path ends with a NUL and the list with one more: a and b make a, NUL, b, NUL, NUL.
    names += L'\0';
    const std::size_t namesBytes = names.size() * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + namesBytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(block));
    ASSERT_NE(files, nullptr) << "no memory for the drop";
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), names.data(), namesBytes);
    GlobalUnlock(block);
    // The block is not freed here: whoever handles WM_DROPFILES releases it with DragFinish.
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

void PressEnter(HWND window, HWND focus) {
    SetFocus(focus);
    MSG message{focus, WM_KEYDOWN, VK_RETURN, 0x001C0001, static_cast<DWORD>(GetMessageTime()), {}};
    IsDialogMessageA(window, &message);
}

// WM_SYSCHAR, as TranslateMessage makes it of the letter's key pressed with Alt held.
void PressAccessKey(HWND window, char letter) {
    HWND focus = GetFocus();
    // IsDialogMessageA handles messages for the window or its children alone, so with the focus
    // elsewhere, or nowhere, the window itself is addressed.
    if (focus != window && !IsChild(window, focus)) focus = window;
    MSG message{focus,
                WM_SYSCHAR,
                static_cast<WPARAM>(letter),
                0x20000001,
                static_cast<DWORD>(GetMessageTime()),
                {}};
    if (!IsDialogMessageA(window, &message)) DispatchMessageA(&message);
}

std::string Text(HWND control) {
    char text[512]{};
    const int length = GetWindowTextA(control, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(length));
}

int Selection(HWND list) {
    return static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
}

std::vector<std::string> Items(HWND list) {
    std::vector<std::string> items;
    const auto count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (WPARAM index = 0; index < static_cast<WPARAM>(count); ++index) {
        char item[64]{};
        SendMessageA(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item));
        items.emplace_back(item);
    }
    return items;
}

bool Checked(HWND checkBox) {
    return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Enabled(HWND control) {
    return IsWindowEnabled(control);
}

bool Visible(HWND control) {
    return IsWindowVisible(control);
}

int SliderValue(HWND slider) {
    return GetScrollPos(slider, SB_CTL);
}

bool Bold(HWND control) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    // A control that was given no font leaves lfWeight at 0 and counts as not bold.
    return font.lfWeight >= FW_BOLD;
}

namespace {

BOOL CALLBACK FindTips(HWND window, LPARAM found) {
    // The names are references into the caller's pair, so setting tips hands the window back;
    // FALSE then stops the enumeration.
    auto& [owner, tips] = *reinterpret_cast<std::pair<HWND, HWND>*>(found);
    char name[64]{};
    GetClassNameA(window, name, sizeof name);
    if (GetWindow(window, GW_OWNER) != owner || std::string(name) != TOOLTIPS_CLASSA) return TRUE;
    tips = window;
    return FALSE;
}

} // namespace

std::string Tip(HWND window, HWND panel, UINT_PTR id) {
    std::pair<HWND, HWND> found{window, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindTips, reinterpret_cast<LPARAM>(&found));
    if (!found.second) return "(the window has no tips)";
    char text[256]{};
    // The panel and id together name the tool; for one that does not exist, text keeps its zeros
    // and the result is empty.
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.hwnd = panel;
    tool.uId = id;
    tool.lpszText = text;
    SendMessageA(found.second, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return text;
}

std::vector<HWND> TabCycle(HWND window, HWND first) {
    std::vector<HWND> cycle{first};
    for (HWND next = GetNextDlgTabItem(window, first, FALSE); next && next != first;
         next = GetNextDlgTabItem(window, next, FALSE)) {
        cycle.push_back(next);
        if (cycle.size() > 64) break; // a cycle that misses first
    }
    return cycle;
}

namespace {

// Holds Shift down, as the keyboard state of this thread says, for as long as it lives.
class ShiftHeld {
  public:
    ShiftHeld() {
        GetKeyboardState(saved_);
        BYTE held[256];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(held));
        held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
        EXPECT_TRUE(SetKeyboardState(held));
    }
    ~ShiftHeld() { SetKeyboardState(saved_); }
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;

  private:
    BYTE saved_[256]{};
};

// One press of the key with the focus where it is. What the dialog handling does not take goes
// to the control, as the message loop hands it on.
void PressTab(HWND window, TabKey key) {
    // Shift has to stay down until the message is handled; leaving the function restores the
    // keyboard state.
    std::optional<ShiftHeld> shift;
    if (key == TabKey::ShiftTab) shift.emplace();
    MSG message{GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001, static_cast<DWORD>(GetMessageTime()),
                {}};
    if (!IsDialogMessageA(window, &message)) DispatchMessageA(&message);
}

} // namespace

std::vector<HWND> TabWalk(HWND window, HWND first, TabKey key) {
    SetFocus(first);
    std::vector<HWND> walk{GetFocus()};
    while (walk.size() <= 64) {
        PressTab(window, key);
        HWND focus = GetFocus();
        // Back at first the walk is complete; a focus that did not move is stuck. The size limit
        // ends a walk that circles without meeting first.
        if (focus == first || focus == walk.back()) break;
        walk.push_back(focus);
    }
    return walk;
}

int PixelsY(int twips) {
    // An inch has 1440 twips: at 96 DPI, 150 twips give 150 * 96 / 1440 = 10 pixels. MulDiv rounds
    // to the nearest pixel.
    return MulDiv(twips, ScreenDpi(LOGPIXELSY), 1440);
}

int PixelsX(int twips) {
    return MulDiv(twips, ScreenDpi(LOGPIXELSX), 1440);
}

MessageBoxes* MessageBoxes::current_ = nullptr;

MessageBoxes::MessageBoxes() : previous_(ui::g_messageBox) {
    current_ = this;
    ui::g_messageBox = Record;
}

MessageBoxes::~MessageBoxes() {
    ui::g_messageBox = previous_;
    current_ = nullptr;
}

int WINAPI MessageBoxes::Record(HWND, const char* text, const char* title, UINT type) {
    current_->shown.push_back({text, title, type});
    // The callback is taken out before it runs, so a box that opens meanwhile does not run it
    // again.
    if (const Meanwhile meanwhile = std::exchange(current_->whileNextIsOpen, {})) meanwhile();
    return IDOK;
}

FileDialogs* FileDialogs::current_ = nullptr;

FileDialogs::FileDialogs() : previous_(ui::g_fileDialog) {
    current_ = this;
    ui::g_fileDialog = Take;
}

FileDialogs::~FileDialogs() {
    ui::g_fileDialog = previous_;
    current_ = nullptr;
    // An answer left over means that an expected dialog never opened, so it fails the test.
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " file dialog answers were not taken";
}

void FileDialogs::Choose(const std::string& name, Meanwhile meanwhile) {
    answers_.push_back({name, std::move(meanwhile)});
}

void FileDialogs::Cancel(Meanwhile meanwhile) {
    answers_.push_back({std::nullopt, std::move(meanwhile)});
}

bool FileDialogs::Take(HWND, ui::DialogKind kind, const std::string& filter,
                       std::string& fileName) {
    current_->opened.push_back({kind, filter, fileName});
    auto& answers = current_->answers_;
    if (answers.empty()) {
        ADD_FAILURE() << "a file dialog opened that the test did not answer";
        return false;
    }
    // Copied and removed before meanwhile runs, so a dialog that opens in it takes the next
    // answer.
    const Answer answer = answers.front();
    answers.pop_front();
    if (answer.meanwhile) answer.meanwhile();
    // A cancelled dialog leaves fileName untouched and returns false.
    if (answer.name) fileName = *answer.name;
    return answer.name.has_value();
}

} // namespace driver
