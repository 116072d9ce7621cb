#pragma once

// Drives windows as a user does, through the messages that a user's actions produce.
#include "ui/file_dialog.h"
#include "ui/message_box.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace driver {

// Typing into a text box: the edit control notifies its parent by itself.
void Type(HWND edit, const std::string& text);
// Choosing a list item: the selection, then the notification the list sends its parent.
void Choose(HWND list, int index);
// A click on an enabled button or check box.
void Click(HWND button);
// A step of a horizontal scroll bar (SB_LINERIGHT, ...; thumb: the position of a drag), as its
// parent hears of it.
void Scroll(HWND slider, WORD code, int thumb = 0);
// Files dropped on window as the shell drops them: WM_DROPFILES with a DROPFILES block of wide
// names in global memory, which the window frees. Paths are UTF-8.
void DropFiles(HWND window, const std::vector<std::string>& paths);
// Enter with the focus on focus, through the dialog handling of the program's message loop.
void PressEnter(HWND window, HWND focus);
// Alt and a letter, as the program's message loop hands them to its dialog handling.
void PressAccessKey(HWND window, char letter);

std::string Text(HWND control);
int Selection(HWND list);
std::vector<std::string> Items(HWND list);
bool Checked(HWND checkBox);
bool Enabled(HWND control);
bool Visible(HWND control);
int SliderValue(HWND slider);
// Whether a control's caption shows in a bold font.
bool Bold(HWND control);
// The tip of window's tooltip control that shows over a place of panel, by its id; "" for none.
std::string Tip(HWND window, HWND panel, UINT_PTR id);
// The controls that Tab visits from first on, first included, until it comes back to first.
std::vector<HWND> TabCycle(HWND window, HWND first);

enum class TabKey { Tab, ShiftTab };
// The controls that the focus walks through when the key is pressed again and again from first
// on, through the dialog handling of the program's message loop: first included, until the focus
// comes back to first, stays where it is, or has made more steps than any window has controls.
std::vector<HWND> TabWalk(HWND window, HWND first, TabKey key);

// Twips as pixels at the screen's DPI.
int PixelsY(int twips);
int PixelsX(int twips);

// What happens while a dialog is open: the game changes, the timer ticks, ...
using Meanwhile = std::function<void()>;

// Records the message boxes the program would show while it lives.
class MessageBoxes {
  public:
    struct Box {
        std::string text, title;
        UINT type; // buttons and icon: MB_OK, MB_ICONWARNING, ...
    };

    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    std::vector<Box> shown;
    // Runs while the next message box is open, before it is answered.
    Meanwhile whileNextIsOpen;

  private:
    static int WINAPI Record(HWND owner, const char* text, const char* title, UINT type);
    static MessageBoxes* current_;
    ui::MessageBoxFunction previous_;
};

// Answers the file dialogs that the program opens while it lives, in the order the answers were
// given, and records how each dialog was opened. A dialog without an answer, and an answer that no
// dialog took, fail the test.
class FileDialogs {
  public:
    struct Opened {
        ui::DialogKind kind;
        std::string filter;
        std::string fileName; // the name the dialog showed when it opened
    };

    FileDialogs();
    ~FileDialogs();
    FileDialogs(const FileDialogs&) = delete;
    FileDialogs& operator=(const FileDialogs&) = delete;

    // The next dialog closes with OK on name, as the user typed or picked it, after meanwhile has
    // run while it was open.
    void Choose(const std::string& name, Meanwhile meanwhile = {});
    void Cancel(Meanwhile meanwhile = {});
    std::vector<Opened> opened;

  private:
    struct Answer {
        std::optional<std::string> name; // nullopt: cancel
        Meanwhile meanwhile;
    };
    static bool Take(HWND owner, ui::DialogKind kind, const std::string& filter,
                     std::string& fileName);
    static FileDialogs* current_;
    ui::FileDialogFunction previous_;
    std::deque<Answer> answers_;
};

} // namespace driver
