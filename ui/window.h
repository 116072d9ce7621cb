#pragma once

#include <windows.h>

namespace ui {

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
    HWND hwnd_ = nullptr;
};

} // namespace ui
