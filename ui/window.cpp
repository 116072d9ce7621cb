#include "ui/window.h"

#include "ui/controls.h"
#include "ui/dropped_file.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <exception>
#include <new>
#include <string>

namespace ui {

Window::~Window() {
    if (!hwnd_) return;
    // The derived part is gone already: the last messages go to the default procedure.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
}

namespace {

HICON LoadIcon(int id, int size) {
    if (!id) return nullptr;
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

void Window::CreateFrame(const Frame& frame, int clientWidthTwips, int clientHeightTwips) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExA(instance, frame.className, &windowClass)) {
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIcon(frame.iconId, 32);
        windowClass.hIconSm = LoadIcon(frame.iconId, 16);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = frame.className;
        RegisterClassExA(&windowClass);
    }
    CreateWindowExA(frame.exStyle, frame.className, frame.caption, frame.style, CW_USEDEFAULT,
                    CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    SetClientSize(hwnd_, clientWidthTwips, clientHeightTwips);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

namespace {

// While one of the program's dialogs is open, its windows show what the held tick left: no
// click of a button and no dropped file acts on that. A drop that is not taken is freed.
bool HeldByADialog(UINT message, WPARAM wParam) {
    if (!ModalDialogOpen()) return false;
    if (message == WM_DROPFILES) {
        FinishDrop(reinterpret_cast<HDROP>(wParam));
        return true;
    }
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

bool g_ending = false;

constexpr const char* kOutOfMemory = "Pitwright ran out of memory and has to close.";
constexpr const char* kFailed = "Pitwright has to close after an unexpected error: ";
constexpr UINT kFailureBox = MB_OK | MB_ICONERROR;

void Tell(const char* text) noexcept {
    g_messageBox(nullptr, text, "Pitwright v2", kFailureBox);
}

// Called while the exception is handled; it tells the player which one. Told without an owner,
// and outside the program's modal dialogs: the windows may be half-changed, and nothing of them
// runs any more.
void TellWhyItEnds() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Tell(kOutOfMemory);
    } catch (const std::exception& error) {
        try {
            Tell((std::string(kFailed) + error.what()).c_str());
        } catch (const std::bad_alloc&) {
            Tell(kOutOfMemory);
        }
    } catch (...) {
        Tell("Pitwright has to close after an unexpected error.");
    }
}

} // namespace

bool Ending() {
    return g_ending;
}

void EndAfterFailure() noexcept {
    if (g_ending) return; // a command stopped by ProgramEnding: the player was told already
    g_ending = true;
    TellWhyItEnds();
    PostQuitMessage(kFailureExitCode);
}

LRESULT Window::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_ending) return DefWindowProcA(hwnd_, message, wParam, lParam);
    if (HeldByADialog(message, wParam)) return 0;
    try {
        return HandleMessage(message, wParam, lParam);
    } catch (...) {
        EndAfterFailure();
        return 0;
    }
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window =
            static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    const LRESULT result = window->Dispatch(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
    }
    return result;
}

} // namespace ui
