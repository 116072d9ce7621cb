#include "ui/modal_dialog.h"

#include "ui/window.h"

#include <vector>
#include <windows.h>

namespace ui {

namespace {

int g_openDialogs = 0;
std::function<void()> g_closedHandler;

BOOL CALLBACK CollectEnabled(HWND window, LPARAM windows) {
    if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

// The program's windows while its dialogs are open: disabled, as for an application-modal
// dialog, so that neither window takes a command on what the held tick left as it was.
class DisabledWindows {
  public:
    DisabledWindows() {
        if (g_openDialogs > 0) return;
        active_ = GetActiveWindow();
        EnumThreadWindows(GetCurrentThreadId(), CollectEnabled,
                          reinterpret_cast<LPARAM>(&windows_));
        for (HWND window : windows_)
            EnableWindow(window, FALSE);
    }
    // A window that a tick closed meanwhile is not there to enable. The window that was active
    // gets the focus back, which the closing dialog could not give to a disabled window.
    ~DisabledWindows() {
        for (HWND window : windows_)
            if (IsWindow(window)) EnableWindow(window, TRUE);
        if (active_ && IsWindow(active_) && IsWindowVisible(active_)) SetForegroundWindow(active_);
    }
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;

  private:
    std::vector<HWND> windows_;
    HWND active_ = nullptr;
};

} // namespace

bool ModalDialogOpen() {
    return g_openDialogs > 0;
}

void OnModalDialogsClosed(std::function<void()> handler) {
    g_closedHandler = std::move(handler);
}

OpenModalDialog::OpenModalDialog() {
    ++g_openDialogs;
}

OpenModalDialog::~OpenModalDialog() {
    --g_openDialogs;
}

// The ticks held back catch up before the windows take commands again. A handler that failed
// while the dialog was open ended its loop: the command that opened it goes no further.
int ShowModal(const std::function<int()>& show) {
    const DisabledWindows disabled;
    const int answer = [&] {
        const OpenModalDialog open;
        return show();
    }();
    if (Ending()) throw ProgramEnding{};
    if (!ModalDialogOpen() && g_closedHandler) g_closedHandler();
    return answer;
}

} // namespace ui
