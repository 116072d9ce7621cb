/*
 * Wraps the system tooltip control: one control holds a window's tips, each found by its panel and
 * id, so SetTip must repeat the pair given to AddTip.
 */
#include "ui/tips.h"

#include "ui/controls.h"

#include <commctrl.h>

namespace ui {

namespace {

// The first version of the record, which every version of the tooltip control takes.
TTTOOLINFOA Tool(HWND panel, UINT_PTR id, const char* text) {
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    // Without TTF_IDISHWND the id is a plain number and the tip covers tool.rect.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = panel;
    tool.uId = id;
    tool.lpszText = const_cast<char*>(text);
    return tool;
}

} // namespace

HWND CreateTips(HWND owner, int maxWidth) {
    HWND tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // A maximum width also lets long text wrap onto more lines.
    SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, PixelsX(maxWidth));
    return tips;
}

void AddTip(HWND tips, HWND panel, UINT_PTR id, HWND control) {
    TTTOOLINFOA tool = Tool(panel, id, "");
    GetClientRect(control, &tool.rect);
    // Maps both corners: an 80 by 20 control at 10,30 gives 10,30,90,50. Moving the control later
    // leaves this area behind.
    MapWindowPoints(control, panel, reinterpret_cast<POINT*>(&tool.rect), 2);
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void SetTip(HWND tips, HWND panel, UINT_PTR id, const std::string& text) {
    TTTOOLINFOA tool = Tool(panel, id, text.c_str());
    // Changes the text alone; the empty rect is ignored.
    SendMessageA(tips, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace ui
