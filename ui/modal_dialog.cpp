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

int ShowModal(const std::function<int()>& show) {
    ++g_openDialogs;
    const int answer = show();
    --g_openDialogs;
    if (!ModalDialogOpen() && g_closedHandler) g_closedHandler();
    return answer;
}

} // namespace ui
