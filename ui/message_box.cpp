/*
 * Shows messages as modal boxes: the functions here all end in ShowMessage, which calls
 * g_messageBox inside ShowModal, so the program's windows are disabled meanwhile.
 */
#include "ui/message_box.h"

#include "platform/text.h"
#include "ui/modal_dialog.h"

namespace ui {

namespace {

int WINAPI ShowSystemMessageBox(HWND owner, const char* text, const char* title, UINT type) {
    return MessageBoxW(owner, platform::WideFromUtf8(text).c_str(),
                       platform::WideFromUtf8(title).c_str(), type);
}

} // namespace

MessageBoxFunction g_messageBox = ShowSystemMessageBox;

int ShowMessage(HWND owner, const std::string& text, const std::string& title, UINT type) {
    return ShowModal([&] { return g_messageBox(owner, text.c_str(), title.c_str(), type); });
}

void ShowWarning(HWND owner, const std::string& text) {
    ShowMessage(owner, text, "Pitwright v2", MB_OK | MB_ICONWARNING);
}

void ReportProblems(HWND owner, const std::string& heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    // Heading "A" with lines "b" and "c" gives "A", "b" and "c" on three lines of one box.
    std::string text = heading;
    for (const std::string& line : lines)
        text += "\r\n" + line;
    ShowWarning(owner, text);
}

} // namespace ui
