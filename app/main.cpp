#include "app/find_addresses_command.h"
#include "car_editor/main_window.h"
#include "game_link/game_platform.h"

#include <commctrl.h>
#include <cstdlib>
#include <span>
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // mingw's runtime splits the command line for us, so no shell32 is loaded for it.
    const std::span<const char* const> arguments(__argv + 1, static_cast<std::size_t>(__argc - 1));
    if (!arguments.empty() && arguments.front() == app::kFindAddressesOption)
        return app::RunFindAddressesCommand(arguments.subspan(1));

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    game_link::WindowsGamePlatform platform;
    MainWindow main(platform);
    main.Show();

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter and the arrow keys move between controls as in a dialog, in either window.
        HWND window = GetAncestor(message.hwnd, GA_ROOT);
        if (window && IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
