#pragma once

#include <string>
#include <windows.h>

// Tooltips over a panel's controls. A tip belongs to the panel and covers a control's rectangle:
// a label lets the mouse through to the panel and a disabled button takes none, so a tip of the
// control itself would never show over either.
namespace ui {

// The tooltip control of a window, which holds all of its tips; maxWidth in twips.
HWND CreateTips(HWND owner, int maxWidth);
// A tip, empty for now, over the control, which lies on panel; id tells the panel's tips apart.
void AddTip(HWND tips, HWND panel, UINT_PTR id, HWND control);
// An empty text shows no tip.
void SetTip(HWND tips, HWND panel, UINT_PTR id, const std::string& text);

} // namespace ui
