#pragma once

#include <string_view>
#include <windows.h>

// Finding another process's windows, for the test drivers and the benchmark, which drive the real
// programs from outside.

// A top-level window of the process with exactly this title; nullptr when there is none.
HWND FindTopLevel(DWORD processId, std::string_view title, bool visibleOnly);

// A window below `window` with this control id, the controls inside panels included; nullptr
// when there is none.
HWND FindDescendant(HWND window, int id);

// The same by a window's own enum of its controls.
template <typename ControlEnum> HWND FindDescendant(HWND window, ControlEnum control) {
    return FindDescendant(window, static_cast<int>(control));
}
