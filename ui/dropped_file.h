#pragma once

#include <optional>
#include <string>
#include <windows.h>
// HDROP; after windows.h, which it needs.
#include <shellapi.h>

namespace ui {

// The file that a drop (WM_DROPFILES) brings when it brings exactly one, with the extension
// (".pwcp"; the letter case does not matter); nothing for several files or a file of another kind.
// The path is UTF-8, as every path (platform/text.h).
// Finishes the drop either way.
std::optional<std::string> OneDroppedFile(HDROP drop, const std::string& extension);

// Frees a drop that is not taken.
void FinishDrop(HDROP drop);

} // namespace ui
