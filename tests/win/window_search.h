#pragma once

#include <string_view>
#include <windows.h>

// Finding another process's windows, for the tests and the benchmark that drive real programs.

// A top-level window of the process with exactly this title; nullptr when there is none.
HWND FindTopLevel(DWORD processId, std::string_view title, bool visibleOnly);

// A window below `window` with this control id, the controls inside panels included; nullptr
// when there is none.
HWND FindDescendant(HWND window, int id);
