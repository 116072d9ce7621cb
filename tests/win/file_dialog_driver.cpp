/*
 * Finds and works the dialogs of another process from outside, through window messages. The
 * windows of a process are enumerated and told apart by their class and their controls: one with a
 * file-name field is a file dialog, one with only static texts and buttons a message box. Waiting
 * is polling until the window appears or goes away. Questions are sent with a time limit and throw
 * when it runs out, while button presses are only posted, so a caller has to wait for their
 * effect.
 */
#include "tests/win/file_dialog_driver.h"

#include "platform/text.h"

#include <dlgs.h>
#include <functional>
#include <stdexcept>

namespace file_dialog_driver {

namespace {

constexpr DWORD kTimeoutMs = 10000;
constexpr DWORD kPollMs = 20;
constexpr UINT kAnswerTimeoutMs = 5000;

bool WaitUntil(const std::function<bool()>& condition) {
    // The condition is tested before the first sleep and once more after the last, so 10,000 ms in
    // steps of 20 make up to 501 tests. Time spent inside the condition is not counted.
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        if (condition()) return true;
        Sleep(kPollMs);
    }
    return condition();
}

std::string ClassName(HWND window) {
    char name[64];
    // GetClassNameA returns the length without the terminator, and 0 when it fails, for instance
    // because the window has just gone. The result is then an empty string, which matches no
    // class.
    return std::string(name, static_cast<std::size_t>(GetClassNameA(window, name, sizeof name)));
}

// Texts travel in UTF-16, as the dialogs hold them.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // The time limit keeps a hung dialog from hanging the caller. The answer comes back through
    // result, since the return value tells only whether there was one.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs,
                             &result))
        throw std::runtime_error("a dialog did not answer message " + std::to_string(message));
    return static_cast<LRESULT>(result);
}

std::string Text(HWND window) {
    // One character more than the reported length makes room for the terminator that WM_GETTEXT
    // writes. Its answer leaves the terminator out, so the resize drops it, and also trims a text
    // that became shorter between the two messages.
    std::wstring text(static_cast<std::size_t>(Send(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return platform::Utf8FromWide(text);
}

BOOL CALLBACK CollectWindow(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND Descendant(HWND window, int id) {
    // The enumeration also reaches children of children, where GetDlgItem would look only at the
    // dialog's direct children. The first match wins.
    for (HWND child : Descendants(window))
        if (GetDlgCtrlID(child) == id) return child;
    return nullptr;
}

struct DialogSearch {
    DWORD processId;
    std::vector<HWND> found;
};

// The system's dialogs, message boxes among them, are top-level windows of the dialog class.
BOOL CALLBACK CollectShownDialog(HWND window, LPARAM lParam) {
    auto& dialogs = *reinterpret_cast<DialogSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == dialogs.processId && IsWindowVisible(window) && ClassName(window) == "#32770")
        dialogs.found.push_back(window);
    return TRUE;
}

std::vector<HWND> ShownDialogs(DWORD processId) {
    DialogSearch search{processId, {}};
    EnumWindows(CollectShownDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A message box holds nothing but its text, its icon and its buttons.
bool IsMessageBox(HWND dialog) {
    for (HWND child : Descendants(dialog)) {
        const std::string kind = ClassName(child);
        if (kind != "Static" && kind != "Button") return false;
    }
    return true;
}

// The file-name field: an edit box of its own in the Explorer-style dialog, or the edit inside
// the combo box that newer dialogs put there instead.
HWND FileNameField(HWND dialog) {
    // The dialog's own edit box is tried first. If the control found is a combo box, the edit is
    // searched for among the windows inside it.
    for (int id : {edt1, cmb13}) {
        const HWND control = Descendant(dialog, id);
        if (!control) continue;
        if (ClassName(control) == "Edit") return control;
        for (HWND part : Descendants(control))
            if (ClassName(part) == "Edit") return part;
    }
    return nullptr;
}

bool IsIcon(HWND control) {
    // The type is a number in the low bits, not a flag, so it is masked out and compared whole.
    // SS_ICON is 3 and shares bits with SS_CENTER, 1, and SS_RIGHT, 2.
    return (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view{box, GetWindow(box, GW_OWNER), Text(box), "", {}, false};
    for (HWND child : Descendants(box)) {
        if (ClassName(child) == "Button") {
            if (IsWindowVisible(child)) view.buttons.push_back(GetDlgCtrlID(child));
        } else if (IsIcon(child)) {
            // One visible static control that holds an icon is enough. Icon controls are kept out
            // of the text below.
            view.icon |= IsWindowVisible(child) && Send(child, STM_GETICON, 0, 0) != 0;
        } else {
            view.text += Text(child);
        }
    }
    return view;
}

} // namespace

namespace {

BOOL CALLBACK DescribeWindow(HWND window, LPARAM lParam) {
    auto& found = *reinterpret_cast<std::pair<DWORD, std::string>*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Returning TRUE skips this window and goes on with the next; FALSE would end the enumeration.
    if (owner != found.first || !IsWindowVisible(window)) return TRUE;
    found.second += "[" + ClassName(window) + " '" + Text(window) + "'";
    for (HWND child : Descendants(window))
        found.second += " " + ClassName(child) + "#" + std::to_string(GetDlgCtrlID(child)) +
                        (IsWindowVisible(child) ? "" : "(hidden)");
    found.second += "]\n";
    return TRUE;
}

} // namespace

std::string DescribeWindows(DWORD processId) {
    std::pair<DWORD, std::string> search{processId, ""};
    EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

HWND WaitForFileDialog(DWORD processId) {
    HWND dialog = nullptr;
    WaitUntil([&] {
        // If several dialogs match, the last one enumerated is taken. After the time limit the
        // result is null.
        for (HWND shown : ShownDialogs(processId))
            if (FileNameField(shown)) dialog = shown;
        return dialog != nullptr;
    });
    return dialog;
}

FileDialogView ReadFileDialog(HWND dialog) {
    const HWND types = Descendant(dialog, cmb1);
    if (!types) throw std::runtime_error("the file dialog has no file-type list");
    return {Text(FileNameField(dialog)), Text(types),
            static_cast<int>(Send(types, CB_GETCOUNT, 0, 0))};
}

void ChooseFile(HWND dialog, const std::string& path) {
    const HWND field = FileNameField(dialog);
    if (!field) throw std::runtime_error("the file dialog has no file-name field");
    // Sent, so the field has its text before the press is posted; the dialog cannot handle OK with
    // the old name.
    Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(platform::WideFromUtf8(path).c_str()));
    Press(dialog, IDOK);
}

std::vector<MessageBoxView> MessageBoxes(DWORD processId) {
    std::vector<MessageBoxView> boxes;
    for (HWND dialog : ShownDialogs(processId))
        if (IsMessageBox(dialog)) boxes.push_back(ReadMessageBox(dialog));
    return boxes;
}

std::optional<MessageBoxView> WaitForMessageBox(DWORD processId, HWND owner) {
    std::optional<MessageBoxView> found;
    WaitUntil([&] {
        // Boxes with another owner are passed over, so a box that belongs to a different window
        // does not end the wait. When time runs out the result is empty.
        for (const MessageBoxView& box : MessageBoxes(processId))
            if (box.owner == owner) found = box;
        return found.has_value();
    });
    return found;
}

// Posted, not sent: the button may start a modal loop (a question, another dialog) that would
// hold a sent message until someone closes it.
void Press(HWND dialog, int button) {
    // The message has the form that a real click gives: the button's id and BN_CLICKED in one word
    // each, and the button's window as the other parameter.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

bool WaitUntilClosed(HWND window) {
    return WaitUntil([&] { return !IsWindow(window); });
}

} // namespace file_dialog_driver
