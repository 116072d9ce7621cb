#pragma once

#include <windows.h>

namespace ui {

// A handler that fails (memory that the system would not give, or any other exception) ends the
// program. The exception is caught where Windows called the window, once every frame of ours has
// undone what it began (a temporary file removed, a handle closed): an exception that reached
// Windows' own frames would end the program at once, without a word and without that. The player
// is told why, the windows handle no other message, and the message loop ends with
// kFailureExitCode.
inline constexpr int kFailureExitCode = 3;
bool Ending();
// Begins that end; called in the handler of the exception, in a procedure that Windows called.
void EndAfterFailure() noexcept;

// Thrown where a command would go on after the program began to end inside it (in a dialog's
// message loop, say): the command stops there, as the one that failed did.
struct ProgramEnding {};

// A top-level window whose messages reach a C++ object.
class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const { return hwnd_; }

  protected:
    struct Frame {
        const char* className;
        const char* caption;
        DWORD style;
        DWORD exStyle;
        int iconId; // 0: no icon
    };
    // Creates the window hidden, with the given client size in twips.
    void CreateFrame(const Frame& frame, int clientWidthTwips, int clientHeightTwips);
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

} // namespace ui
