#include "ui/message_box.h"

namespace ui {

MessageBoxFunction g_messageBox = MessageBoxA;

int ShowMessage(HWND owner, const std::string& text, const std::string& title, UINT type) {
    return g_messageBox(owner, text.c_str(), title.c_str(), type);
}

void ReportNotApplied(HWND owner, const std::vector<std::string>& skipped) {
    if (skipped.empty()) return;
    std::string text = "These values were not applied:";
    for (const std::string& line : skipped)
        text += "\r\n" + line;
    ShowMessage(owner, text, "Pitwright v2", MB_OK | MB_ICONWARNING);
}

} // namespace ui
