#include "ui/modal_dialog.h"

namespace ui {

namespace {

int g_openDialogs = 0;
std::function<void()> g_closedHandler;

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

int ShowModal(const std::function<int()>& show) {
    const int answer = [&] {
        const OpenModalDialog open;
        return show();
    }();
    if (!ModalDialogOpen() && g_closedHandler) g_closedHandler();
    return answer;
}

} // namespace ui
