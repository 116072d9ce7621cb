#include "ui/file_dialog.h"

#include <commdlg.h>

namespace ui {

namespace {

// "Description|pattern" as the dialog takes it: NUL-separated, ended by two NULs.
std::string SystemFilter(const std::string& filter) {
    std::string system = filter;
    for (char& c : system)
        if (c == '|') c = '\0';
    return system + std::string(2, '\0');
}

bool ShowSystemDialog(HWND owner, DialogKind kind, const std::string& filter,
                      std::string& fileName) {
    const std::string systemFilter = SystemFilter(filter);
    std::string buffer = fileName;
    buffer.resize(32768, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = systemFilter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.Flags = OFN_EXPLORER | (kind == DialogKind::Save ? OFN_OVERWRITEPROMPT : 0);
    const BOOL chosen =
        kind == DialogKind::Save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chosen) return false;
    fileName = buffer.c_str();
    return true;
}

} // namespace

FileDialogFunction g_fileDialog = ShowSystemDialog;

} // namespace ui
