#include "ui/panel.h"

#include "ui/window.h"

namespace ui {

namespace {

constexpr COLORREF kCaptionColour = RGB(0, 0, 192);

// An etched frame with the caption in dark blue over its top edge. Drawn here because a themed
// group box ignores the colour its parent asks for.
void PaintPanel(HWND panel) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(panel, &paint);
    const HGDIOBJ oldFont = SelectObject(dc, WindowFont());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    RECT frame{};
    GetClientRect(panel, &frame);
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::string caption = Text(panel);
    if (!caption.empty()) {
        SetTextColor(dc, kCaptionColour);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        TextOutA(dc, PixelsX(120), 0, caption.c_str(), static_cast<int>(caption.size()));
    }
    SelectObject(dc, oldFont);
    EndPaint(panel, &paint);
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        // Its caption's text is allocated: a failure here must not reach Windows' frames.
        try {
            PaintPanel(panel);
        } catch (...) {
            EndAfterFailure();
        }
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(panel, message, wParam, lParam);
        InvalidateRect(panel, nullptr, TRUE);
        return result;
    }
    // DM_GETDEFID: a multi-line edit asks its parent which button Enter presses.
    case DM_GETDEFID:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return SendMessageA(GetParent(panel), message, wParam, lParam);
    default:
        return DefWindowProcA(panel, message, wParam, lParam);
    }
}

const char* PanelClass() {
    static const char* name = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PanelProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = "PitwrightPanel";
        RegisterClassA(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

} // namespace

HWND CreatePanel(HWND parent, int id, const char* caption, Twips rect) {
    return CreateWindowExA(
        WS_EX_CONTROLPARENT, PanelClass(), caption, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
        PixelsX(rect.left), PixelsY(rect.top), PixelsX(rect.width), PixelsY(rect.height), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

} // namespace ui
