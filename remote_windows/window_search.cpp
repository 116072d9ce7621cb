/*
 * Finds windows by handing an enumeration callback the address of a search record on the caller's
 * stack. The callback puts the first match into `found` and returns FALSE, which ends the
 * enumeration; without a match `found` keeps its nullptr.
 */
#include "remote_windows/window_search.h"

namespace {

struct TopLevelSearch {
    DWORD processId;
    std::string_view title;
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<TopLevelSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char title[64];
    const int length = GetWindowTextA(window, title, sizeof title);
    // Process, title and, when asked for, visibility must all match; TRUE goes on to the next
    // window.
    if (owner != search.processId || (search.visibleOnly && !IsWindowVisible(window)) ||
        std::string_view(title, static_cast<std::size_t>(length)) != search.title)
        return TRUE;
    search.found = window;
    return FALSE;
}

struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchControl(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<ControlSearch*>(lParam);
    if (GetDlgCtrlID(window) != search.id) return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

HWND FindTopLevel(DWORD processId, std::string_view title, bool visibleOnly) {
    TopLevelSearch search{processId, title, visibleOnly, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// EnumChildWindows visits grandchildren too.
HWND FindDescendant(HWND window, int id) {
    // EnumChildWindows takes a null parent as the desktop and would search unrelated top-level
    // windows.
    if (!window) return nullptr;
    ControlSearch search{id, nullptr};
    EnumChildWindows(window, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
