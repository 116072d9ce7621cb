#pragma once

#include "ui/modal_dialog.h"

#include <string>
#include <windows.h>

namespace ui {

enum class DialogKind { Open, Save };

// The system's modal open or save dialog. filter: "Description|pattern". On OK it puts the chosen
// full path into fileName and returns true; on cancel it leaves fileName alone. Tests put their
// own function here to answer the dialog.
using FileDialogFunction = bool (*)(HWND owner, DialogKind kind, const std::string& filter,
                                    std::string& fileName);
extern FileDialogFunction g_fileDialog;

// A window's file dialog: its filter and file name live between the steps of one command.
struct CommonDialog {
    std::string Filter;
    std::string FileName;

    void ShowOpen(HWND owner) { Show(owner, DialogKind::Open); }
    void ShowSave(HWND owner) { Show(owner, DialogKind::Save); }

    // One preset command: the command runs only for a full path, and whatever its outcome the
    // name is emptied, so that the next dialog opens empty and a cancel is recognised.
    template <typename Command>
    void Run(HWND owner, DialogKind kind, const char* filter, Command command) {
        Filter = filter;
        kind == DialogKind::Open ? ShowOpen(owner) : ShowSave(owner);
        if (!FileName.empty() && FileName.find('\\') != std::string::npos) command(FileName);
        FileName.clear();
    }

  private:
    void Show(HWND owner, DialogKind kind) {
        ShowModal([&] { return static_cast<int>(g_fileDialog(owner, kind, Filter, FileName)); });
    }
};

} // namespace ui
