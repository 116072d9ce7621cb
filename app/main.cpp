#include "app/finder_command.h"
#include "car_editor/main_window.h"
#include "game_link/game_platform.h"

#include <commctrl.h>
#include <cstdlib>
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // mingw's runtime splits the command line for us, so no shell32 is loaded to tell the window
    // from the command, whose option is ASCII in any code page.
    if (__argc > 1 && __argv[1] == app::kFinderOption) return app::RunFinderCommand();

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    game_link::WindowsGamePlatform platform;
    car_editor::MainWindow main(platform);
    main.Show();

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter and the arrow keys move between controls as in a dialog, in either window.
        HWND window = GetAncestor(message.hwnd, GA_ROOT);
        if (window && IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam); // ui::kFailureExitCode after a handler failed
}
