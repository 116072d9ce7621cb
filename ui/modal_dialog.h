#pragma once

#include <functional>

namespace ui {

// Pitwright's own modal dialogs (file dialogs, message boxes) run message loops of their own, in
// which the 100 ms tick goes on. While one is open, the tick must leave the windows as the player
// saw them: it could destroy the dialog's owner under it, or change what the dialog's answer is
// used on. When the last one closes, whatever was held back runs at once, before the answer is
// used.
bool ModalDialogOpen();

// What runs each time the last open modal dialog has closed; an empty function for nothing.
void OnModalDialogsClosed(std::function<void()> handler);

// Counts one open modal dialog for its lifetime, so that a dialog that ends by an exception
// cannot leave the tick held for good.
class OpenModalDialog {
  public:
    OpenModalDialog();
    ~OpenModalDialog();
    OpenModalDialog(const OpenModalDialog&) = delete;
    OpenModalDialog& operator=(const OpenModalDialog&) = delete;
};

// Shows a modal dialog through show and returns its answer.
int ShowModal(const std::function<int()>& show);

} // namespace ui
