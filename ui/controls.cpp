/*
 * Creates the controls of a window from layout rows, then reads and changes them through window
 * messages. CreateControl turns a row's kind into a window class and style and its twips into
 * pixels, and gives the control the shared font. The other functions take the bare handle and keep
 * no copy of what it shows, so the control itself holds the state; only ControlCache remembers
 * handles. The screen's DPI and the two fonts are obtained once and kept for the life of the
 * process.
 */
#include "ui/controls.h"

#include "platform/text.h"

#include <commctrl.h>

namespace ui {

namespace {

int ScreenDpi(int axis) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, axis);
    ReleaseDC(nullptr, screen);
    return dpi;
}

struct ClassAndStyle {
    const char* className;
    DWORD style;
};

ClassAndStyle ClassFor(Kind kind) {
    switch (kind) {
    case Kind::Label:
        return {WC_STATICA, 0};
    case Kind::Edit:
        return {WC_EDITA, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL};
    case Kind::MultiLineEdit:
        return {WC_EDITA, WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL};
    case Kind::DropDownList:
        return {WC_COMBOBOXA, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST};
    case Kind::CheckBox:
        // BS_3STATE, unlike BS_AUTO3STATE, leaves the state alone on a click, so the tick changes
        // only when code sets it, as SetTick does.
        return {WC_BUTTONA, WS_TABSTOP | BS_3STATE};
    case Kind::Button:
        return {WC_BUTTONA, WS_TABSTOP | BS_PUSHBUTTON};
    case Kind::DefaultButton:
        return {WC_BUTTONA, WS_TABSTOP | BS_DEFPUSHBUTTON};
    case Kind::HorizontalSlider:
        return {WC_SCROLLBARA, WS_TABSTOP | SBS_HORZ};
    case Kind::Picture:
        return {WC_STATICA, SS_SUNKEN};
    case Kind::Bitmap:
        return {WC_STATICA, SS_BITMAP};
    }
    // Reached only by a value outside the enum; it becomes a plain static.
    return {WC_STATICA, 0};
}

// A drop-down list's height in the layout is its closed height; the open list needs room below.
constexpr int kDropDownRows = 12;

// A multi-line edit asks for every key, and for Tab it sends WM_NEXTDLGCTL to its parent, which
// only a dialog answers: in our windows the focus would stay in the box. Leaving plain Tab and
// Shift+Tab to the dialog handling of the message loop moves the focus on as from any other box;
// Ctrl+Tab still reaches the edit.
LRESULT CALLBACK TabLeavesEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
    // The edit answers first, so that only the two Tab flags are taken from its code. lParam is
    // null when the code is asked for without a key, as DefaultButtonId does; the answer then
    // stays whole.
    LRESULT code = DefSubclassProc(edit, message, wParam, lParam);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (message == WM_GETDLGCODE && key && key->message == WM_KEYDOWN && key->wParam == VK_TAB &&
        GetKeyState(VK_CONTROL) >= 0)
        code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return code;
}

} // namespace

int PixelsX(int twips) {
    // Read once, so a later change of DPI is not followed. At 96 DPI, 120 twips give 120 * 96 /
    // 1440 = 8 pixels; 100 twips give 6.67, which MulDiv rounds to 7.
    static const int dpi = ScreenDpi(LOGPIXELSX);
    return MulDiv(twips, dpi, 1440);
}

int PixelsY(int twips) {
    static const int dpi = ScreenDpi(LOGPIXELSY);
    return MulDiv(twips, dpi, 1440);
}

namespace {

// Verdana 8.25 point, western character set.
HFONT CreateWindowFont(int weight) {
    // 825 is the size in hundredths of a point, and 7200 of those make an inch: at 96 DPI the
    // height is 825 * 96 / 7200 = 11 pixels. The minus sign asks for that character height,
    // without the internal leading.
    return CreateFontA(-MulDiv(825, ScreenDpi(LOGPIXELSY), 7200), 0, 0, 0, weight, FALSE, FALSE,
                       FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Verdana");
}

} // namespace

HFONT WindowFont() {
    // One handle serves every control, so nobody may delete it while a control still uses it.
    static const HFONT font = CreateWindowFont(FW_NORMAL);
    return font;
}

HFONT BoldWindowFont() {
    static const HFONT font = CreateWindowFont(FW_BOLD);
    return font;
}

void SetBold(HWND label, bool bold) {
    if (IsBold(label) == bold) return;
    SendMessageA(label, WM_SETFONT,
                 reinterpret_cast<WPARAM>(bold ? BoldWindowFont() : WindowFont()), TRUE);
}

// Comparing handles is enough because BoldWindowFont gives the same handle at each call; another
// bold font would count as not bold.
bool IsBold(HWND label) {
    return reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)) == BoldWindowFont();
}

HWND CreateControl(HWND container, const ControlSpec& spec) {
    const ClassAndStyle kind = ClassFor(spec.kind);
    int height = PixelsY(spec.rect.height);
    // Twelve times the closed height: 315 twips at 96 DPI are 21 pixels, so the control is created
    // 252 high.
    if (spec.kind == Kind::DropDownList) height *= kDropDownRows;
    HWND control =
        CreateWindowExA(0, kind.className, spec.caption, WS_CHILD | WS_VISIBLE | kind.style,
                        PixelsX(spec.rect.left), PixelsY(spec.rect.top), PixelsX(spec.rect.width),
                        height, container, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                        GetModuleHandleA(nullptr), nullptr);
    // A new control draws in the system font until it is told otherwise. FALSE: no redraw is asked
    // for here.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
    if (spec.kind == Kind::MultiLineEdit) SetWindowSubclass(control, TabLeavesEditProc, 0, 0);
    return control;
}

namespace {

std::wstring WideText(HWND control) {
    // One more for the terminator that GetWindowTextW writes. The announced length may be larger
    // than the text, so the count actually copied sets the final size.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Builds the WM_COMMAND that a control sends: id in the low word, code in the high word, handle in
// lParam. For a control inside a panel the parent is the panel, which passes the message on to its
// own parent.
void NotifyParent(HWND control, WORD code) {
    SendMessageA(GetParent(control), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                 reinterpret_cast<LPARAM>(control));
}

} // namespace

// An edit control notifies its parent of WM_SETTEXT by itself (EN_CHANGE).
void SetText(HWND control, const std::string& text) {
    SetWindowTextA(control, text.c_str());
}

void SelectIndex(HWND list, int index) {
    // CB_SETCURSEL does not send CBN_SELCHANGE, so it is sent by hand, even when index was
    // selected already.
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    NotifyParent(list, CBN_SELCHANGE);
}

void SetTick(HWND checkBox, Tick tick) {
    // Indexed by Tick, so the order must stay that of the enum: Off, On, None.
    const WPARAM states[] = {BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};
    SendMessageA(checkBox, BM_SETCHECK, states[static_cast<int>(tick)], 0);
}

Tick TickOf(HWND checkBox) {
    switch (SendMessageA(checkBox, BM_GETCHECK, 0, 0)) {
    case BST_CHECKED:
        return Tick::On;
    case BST_INDETERMINATE:
        return Tick::None;
    default:
        return Tick::Off;
    }
}

void SetCaption(HWND control, const std::string& text) {
    if (Text(control) != text) SetWindowTextA(control, text.c_str());
}

void SetUtf8Caption(HWND control, const std::string& text) {
    const std::wstring wide = platform::WideFromUtf8(text);
    // Compared as wide text, since the ANSI text could lose characters that the system's code page
    // lacks.
    if (WideText(control) != wide) SetWindowTextW(control, wide.c_str());
}

std::string Utf8Text(HWND control) {
    return platform::Utf8FromWide(WideText(control));
}

std::string Text(HWND control) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

int SelectedIndex(HWND list) {
    return static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
}

std::string SelectedText(HWND list) {
    const int index = SelectedIndex(list);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected.
    return index < 0 ? std::string() : ItemText(list, index);
}

// index must name an existing item: the length is used without a check for CB_ERR. The buffer has
// one byte more for the terminator, which the last resize drops.
std::string ItemText(HWND list, int index) {
    const auto length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool IsChecked(HWND checkBox) {
    // The no-choice state counts as not checked; TickOf tells it from off.
    return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Enable(HWND control, bool enabled) {
    EnableWindow(control, enabled);
}

void SetVisible(HWND control, bool visible) {
    // The control's own style bit is read because IsWindowVisible would also say no when just a
    // parent is hidden, and a control in a hidden panel could then not be hidden itself.
    const bool shown = (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != visible) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

LRESULT StaticColour(HDC dc, COLORREF text) {
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // The brush paints the background around the text and belongs to the system: it must not be
    // deleted.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT DefaultButtonId(HWND window, int defaultId) {
    HWND focus = GetFocus();
    // IsChild also accepts a button inside a panel, and refuses a null focus. Check boxes and
    // edits report neither flag, so defaultId stands for them. DC_HASDEFID marks the low word as
    // an id.
    const bool pushButton = IsChild(window, focus) && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) &
                                                       (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    return MAKELRESULT(pushButton ? GetDlgCtrlID(focus) : defaultId, DC_HASDEFID);
}

// Only hits are stored, so a control created after a failed search is still found. The id alone is
// the key: after the first hit the containers no longer matter, so ids must be unique among them.
HWND ControlCache::FindId(std::initializer_list<HWND> containers, int id) const {
    if (auto known = found_.find(id); known != found_.end()) return known->second;
    for (HWND container : containers)
        if (HWND control = GetDlgItem(container, id)) return found_[id] = control;
    return nullptr;
}

void SetClientSize(HWND window, int widthTwips, int heightTwips) {
    // Starts as the client area and grows by the frame that the window's styles call for; FALSE
    // means no menu bar.
    RECT rect{0, 0, PixelsX(widthTwips), PixelsY(heightTwips)};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    RECT now{};
    GetWindowRect(window, &now);
    if (now.right - now.left == width && now.bottom - now.top == height) return;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnScreen(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Centres on the primary screen: a window 800 wide on a screen 1920 wide gets left = (1920 -
    // 800) / 2 = 560.
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace ui
