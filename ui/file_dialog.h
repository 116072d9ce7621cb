#pragma once

#include <optional>
#include <string>
#include <windows.h>

namespace ui {

enum class DialogKind { Open, Save };

// The system's modal open or save dialog. filter: "Description|pattern". On OK it puts the chosen
// full path into fileName and returns true; on cancel it leaves fileName alone. Names are UTF-8,
// as every path (platform/text.h). Tests put their own function here to answer the dialog.
using FileDialogFunction = bool (*)(HWND owner, DialogKind kind, const std::string& filter,
                                    std::string& fileName);
extern FileDialogFunction g_fileDialog;

// Asks the player for a file in a modal dialog that opens with the proposed name (a preset
// command proposes none). Gives the chosen full path; nothing when the dialog was cancelled or its
// name holds no folder.
std::optional<std::string> AskForPath(HWND owner, DialogKind kind, const char* filter,
                                      std::string proposedName = "");

} // namespace ui
