// The least program that makes Pitwright's steady tick: every 100 ms it finds the game's window,
// asks which process owns it and reads the selected car's 3-byte code, from a process handle
// opened once. The benchmark holds pitwright.exe's CPU use while attached and idle against it.
// It has no window: a thread timer and a message loop are all it needs. WM_QUIT ends it.
#include <cstdint>
#include <windows.h>

namespace {

constexpr UINT kTickMilliseconds = 100;
constexpr std::uintptr_t kCarCodeAddress = 0x668D30;

void Tick(HANDLE& game) {
    HWND window = FindWindowA(nullptr, "Live for Speed");
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (!game) game = OpenProcess(PROCESS_VM_READ, FALSE, processId);
    char code[3]{};
    SIZE_T read = 0;
    ReadProcessMemory(game, reinterpret_cast<LPCVOID>(kCarCodeAddress), code, sizeof code, &read);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (!SetTimer(nullptr, 0, kTickMilliseconds, nullptr)) return 1;
    HANDLE game = nullptr;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        if (message.message == WM_TIMER) Tick(game);
    if (game) CloseHandle(game);
    return 0;
}
