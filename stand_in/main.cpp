// The game stand-in: plays the part of Live for Speed for Pitwright. It holds the game's memory
// at the game's addresses, of the build that its settings file describes or of another one, lets a
// person pick the selected car, and shows that car's values as they stand in its memory, so that
// Pitwright's writes can be watched landing.
#include "stand_in/car_view.h"
#include "stand_in/game_memory.h"
#include "stand_in/game_setup.h"

#include <cstdio>
#include <windows.h>

namespace {

constexpr int kCarListId = 1;
constexpr int kValuesId = 2;
constexpr UINT_PTR kRefreshTimer = 1;
// Ten looks a second: a write from another process brings no notice with it, so a change in memory
// shows up to about a tenth of a second later.
constexpr UINT kRefreshMilliseconds = 100;

// A list item's data holds its car code: the three bytes, the first one lowest.
LPARAM PackCode(std::string_view code) {
    // "XRT" (0x58, 0x52, 0x54) packs to 0x545258. The bytes go through unsigned char because a
    // plain char may be signed, and a byte above 0x7F would then fill the higher bits with ones.
    LPARAM packed = 0;
    for (std::size_t i = 0; i < code.size(); ++i)
        packed |= LPARAM{static_cast<unsigned char>(code[i])} << (8 * i);
    return packed;
}

// Undoes PackCode. The length is fixed, so trailing NULs come back too, and 0 becomes the all-NUL
// code of the entry for no car.
std::string UnpackCode(LPARAM packed) {
    std::string code(game_memory::kCarCodeLength, '\0');
    for (std::size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<char>((packed >> (8 * i)) & 0xFF);
    return code;
}

struct Box {
    int x, y, width, height;
};

class StandInWindow {
  public:
    StandInWindow(std::string startCar, GameLayout layout)
        : startCar_(std::move(startCar)), layout_(std::move(layout)) {}
    ~StandInWindow() { DeleteObject(font_); }
    // A copy would delete the same font a second time, and the window keeps a raw pointer to this
    // one object.
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    HWND Create(HINSTANCE instance);
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    void CreateControls();
    void AddCar(const std::string& text, std::string_view code);
    void OnCarSelected();
    void ShowValues();

    std::string startCar_;
    GameLayout layout_;
    HWND window_ = nullptr;
    HWND carList_ = nullptr;
    HWND values_ = nullptr;
    HFONT font_ = nullptr;
    std::string shownValues_;
};

// CreateWindowExA sends WM_NCCREATE and WM_CREATE to Procedure before it returns, so on success
// the controls, the first values and the timer are already there. Null means failure and is left
// to the caller.
HWND StandInWindow::Create(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "PitwrightGameStandIn";
    RegisterClassA(&windowClass);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The client area wanted. AdjustWindowRect grows it by border and caption, which makes left
    // and top negative, hence the differences below. The controls end at 788 and 408, 12 short of
    // each edge.
    RECT frame{0, 0, 800, 420};
    AdjustWindowRect(&frame, style, FALSE);
    return CreateWindowExA(0, windowClass.lpszClassName, "Live for Speed", style, CW_USEDEFAULT,
                           CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                           nullptr, nullptr, instance, this);
}

void StandInWindow::CreateControls() {
    // Fixed pitch keeps the value columns aligned.
    font_ =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const auto child = [&](const char* className, DWORD style, DWORD exStyle, Box box, int id) {
        const HWND control =
            CreateWindowExA(exStyle, className, "", WS_CHILD | WS_VISIBLE | style, box.x, box.y,
                            box.width, box.height, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return control;
    };
    const HWND label = child("STATIC", SS_LEFT, 0, {12, 12, 230, 18}, -1);
    SetWindowTextA(label, "Selected car:");
    // Without LBS_NOTIFY the list would send no LBN_SELCHANGE, and a pick would go unnoticed.
    carList_ = child("LISTBOX", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                     {12, 34, 230, 374}, kCarListId);
    values_ = child("STATIC", SS_LEFT | SS_NOPREFIX, 0, {260, 12, 528, 396}, kValuesId);

    for (const Car& car : Cars()) {
        // The NULs of a short code give way to blanks for display, so that the names line up; the
        // item's data keeps the NULs.
        std::string code(car.code.substr(0, car.code.find('\0')));
        code.resize(game_memory::kCarCodeLength, ' ');
        AddCar(code + "  " + car.name, car.code);
    }
    AddCar("(no car selected)", std::string(game_memory::kCarCodeLength, '\0'));
}

void StandInWindow::AddCar(const std::string& text, std::string_view code) {
    const LRESULT item =
        SendMessageA(carList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(carList_, LB_SETITEMDATA, item, PackCode(code));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so marking the start car writes nothing to the game's
    // memory.
    if (code == startCar_) SendMessageA(carList_, LB_SETCURSEL, item, 0);
}

// The player picks a car: the game's car code changes at once.
void StandInWindow::OnCarSelected() {
    const LRESULT item = SendMessageA(carList_, LB_GETCURSEL, 0, 0);
    if (item == LB_ERR) return;
    game_memory::WriteBytes(layout_.carCodeAddress,
                            UnpackCode(SendMessageA(carList_, LB_GETITEMDATA, item, 0)));
    ShowValues();
}

// Sets the text only when it changed, so the timer repaints nothing while all stays still.
void StandInWindow::ShowValues() {
    // The code is read back from memory, not taken from the list, so a code that another process
    // wrote is shown as well.
    const std::string code =
        game_memory::ReadBytes(layout_.carCodeAddress, game_memory::kCarCodeLength);
    std::string text = DescribeCar(code, layout_.carCodeAddress, layout_.cars);
    if (text == shownValues_) return;
    shownValues_ = std::move(text);
    SetWindowTextA(values_, shownValues_.c_str());
}

LRESULT CALLBACK StandInWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This message carries the object, so window_ is set before WM_CREATE needs it as the parent.
    // It then goes on to DefWindowProcA, whose result lets the creation continue.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<StandInWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Null for a message that comes before WM_NCCREATE; such a message ends in the default branch,
    // which does not touch self.
    auto* self = reinterpret_cast<StandInWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE:
        self->CreateControls();
        self->ShowValues();
        SetTimer(window, kRefreshTimer, kRefreshMilliseconds, nullptr);
        return 0;
    case WM_TIMER:
        self->ShowValues();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCarListId && HIWORD(wParam) == LBN_SELCHANGE) self->OnCarSelected();
        return 0;
    case WM_DESTROY:
        KillTimer(window, kRefreshTimer);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int RunWindow(const Options& options, GameLayout layout) {
    StandInWindow standIn(options.car, std::move(layout));
    const HWND window = standIn.Create(GetModuleHandleA(nullptr));
    if (!window)
        throw StartError("cannot create the window (error " + std::to_string(GetLastError()) +
                         "; is there a display?)");
    // Shown only now, fully built: a visible window tells a watcher that the game is ready.
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error, and both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // This handles Tab and the arrow keys among the controls and dispatches what it takes, so
        // such a message must not be dispatched again.
        if (IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        const Options options = ParseOptions({argv + 1, static_cast<std::size_t>(argc - 1)});
        // The memory is set up while the arguments are evaluated, before the window exists, so the
        // window's first look already finds it.
        return RunWindow(options, SetUpGameMemory(options));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stand_in: %s\n", error.what());
        return 2;
    }
}
