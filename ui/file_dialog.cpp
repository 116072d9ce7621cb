/*
 * Asks for a path through the system's open or save dialog. AskForPath runs whatever g_fileDialog
 * points to inside ShowModal, and the name travels in one string that goes in as the proposal and
 * comes out as the choice. The dialog function is looked up in comdlg32 when a dialog is asked
 * for.
 */
#include "ui/file_dialog.h"

#include "platform/text.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"
#include "ui/system_library.h"

#include <commdlg.h>
#include <utility>

namespace ui {

namespace {

// "Description|pattern" as the dialog takes it: NUL-separated, ended by two NULs.
std::wstring SystemFilter(const std::string& filter) {
    std::wstring system = platform::WideFromUtf8(filter);
    for (wchar_t& c : system)
        if (c == L'|') c = L'\0';
    // "Cars|*.x" becomes "Cars", NUL, "*.x", NUL, NUL.
    return system + std::wstring(2, L'\0');
}

using DialogFunction = decltype(&GetOpenFileNameW);

// comdlg32 brings shell32 and the printer spooler with it.
DialogFunction SystemDialogFunction(DialogKind kind) {
    return SystemFunction<DialogFunction>(
        "comdlg32.dll", kind == DialogKind::Save ? "GetSaveFileNameW" : "GetOpenFileNameW");
}

bool ShowSystemDialog(HWND owner, DialogKind kind, const std::string& filter,
                      std::string& fileName) {
    const DialogFunction showDialog = SystemDialogFunction(kind);
    if (!showDialog) {
        // This box opens inside AskForPath's ShowModal, so the handler for closed dialogs waits
        // until the outer call is done.
        ShowWarning(
            owner,
            "The file dialog cannot be shown: Windows could not load it from comdlg32.dll (error " +
                std::to_string(GetLastError()) + ").");
        return false;
    }
    const std::wstring systemFilter = SystemFilter(filter);
    std::wstring buffer = platform::WideFromUtf8(fileName);
    // The dialog reads the proposed name from this buffer and writes the chosen path over it, so
    // it needs room for a long path. Buffer and filter must both outlive the call, as the
    // structure holds bare pointers to them.
    buffer.resize(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = systemFilter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.Flags = OFN_EXPLORER | (kind == DialogKind::Save ? OFN_OVERWRITEPROMPT : 0);
    // Zero means cancel or failure alike; fileName keeps its value.
    if (!showDialog(&dialog)) return false;
    // c_str() ends the text at the first NUL, leaving out the padding.
    fileName = platform::Utf8FromWide(buffer.c_str());
    return true;
}

} // namespace

FileDialogFunction g_fileDialog = ShowSystemDialog;

std::optional<std::string> AskForPath(HWND owner, DialogKind kind, const char* filter,
                                      std::string proposedName) {
    std::string fileName = std::move(proposedName);
    const bool chosen = ShowModal([&] { return int{g_fileDialog(owner, kind, filter, fileName)}; });
    if (!chosen || fileName.find('\\') == std::string::npos) return std::nullopt;
    return fileName;
}

} // namespace ui
