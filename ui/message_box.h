#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace ui {

// The modal message box. Tests put their own function here to see what would have been shown.
using MessageBoxFunction = int (*)(HWND owner, const char* text, const char* title, UINT type);
extern MessageBoxFunction g_messageBox;

int ShowMessage(HWND owner, const std::string& text, const std::string& title, UINT type);

// After an Apply: one message that lists every value that could not be written, if any.
void ReportNotApplied(HWND owner, const std::vector<std::string>& skipped);

} // namespace ui
