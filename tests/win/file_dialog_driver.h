#pragma once

// The system's common file dialog and message boxes as another process shows them: found among
// the top-level windows of that process and answered with the window messages that a user's
// typing and clicks produce. Nothing here waits for an answer from a modal loop, so a dialog that
// does not close never blocks the test. Texts and paths are UTF-8.
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace file_dialog_driver {

// What an open or save dialog shows when it opens.
struct FileDialogView {
    std::string fileName;
    std::string fileType; // the selected entry of the file-type list
    int fileTypeCount = 0;
};

// The shown top-level windows of the process and their controls, for messages about a dialog that
// is not there.
std::string DescribeWindows(DWORD processId);

// A shown open or save dialog of the process; nullptr when none shows within 10 s.
HWND WaitForFileDialog(DWORD processId);
FileDialogView ReadFileDialog(HWND dialog);
// Types path into the dialog's file-name field and presses OK.
void ChooseFile(HWND dialog, const std::string& path);

struct MessageBoxView {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::string title;
    std::string text;
    std::vector<int> buttons; // the ids of the shown buttons: IDOK, IDYES, ...
    bool icon = false;
};

// The message boxes that the process shows now.
std::vector<MessageBoxView> MessageBoxes(DWORD processId);
// A message box of the process that owner owns; nullopt when none shows within 10 s.
std::optional<MessageBoxView> WaitForMessageBox(DWORD processId, HWND owner);

// Presses a button of a dialog or message box: IDOK, IDYES, IDCANCEL, ...
void Press(HWND dialog, int button);
// False when the window still exists after 10 s.
bool WaitUntilClosed(HWND window);

} // namespace file_dialog_driver
