#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace ui {

// The modal message box. Its texts are UTF-8, so that a path shows as it is (platform/text.h).
// Tests put their own function here to see what would have been shown.
using MessageBoxFunction = int(WINAPI*)(HWND owner, const char* text, const char* title, UINT type);
extern MessageBoxFunction g_messageBox;

int ShowMessage(HWND owner, const std::string& text, const std::string& title, UINT type);

// A message about something the user asked for that could not be done.
void ShowWarning(HWND owner, const std::string& text);

// One message under a heading that lists every problem of a command, if there is any.
void ReportProblems(HWND owner, const std::string& heading, const std::vector<std::string>& lines);

} // namespace ui
