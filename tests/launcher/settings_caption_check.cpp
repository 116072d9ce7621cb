// Tells whether a Pitwright runs in this Wine prefix and shows a given car: waits for the
// "Pitwright v2" window and, inside it, a control captioned as given ("Settings - XR GT Turbo").
// A program sees only the windows of its own prefix's programs, so run in the game's prefix it
// finds the Pitwright that pitwright.sh started there, and no other.
// Usage: settings_caption_check.exe CAPTION; exits 0 once shown, 1 if not within a minute.

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD kTimeoutMs = 60000;
constexpr DWORD kPollMs = 100;
constexpr const char* kMainTitle = "Pitwright v2";
constexpr const char* kSettingsPrefix = "Settings - ";

struct CaptionSearch {
    std::string wanted;
    bool found = false;
    std::string settingsShown{}; // the caption of the settings panel seen, to report a mismatch
};

BOOL CALLBACK CheckControl(HWND control, LPARAM searchAddress) {
    auto& search = *reinterpret_cast<CaptionSearch*>(searchAddress);
    char text[256] = "";
    GetWindowTextA(control, text, sizeof text);
    const std::string caption(text);
    if (caption == search.wanted) {
        search.found = true;
        return FALSE;
    }
    if (caption.starts_with(kSettingsPrefix)) search.settingsShown = caption;
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_caption_check.exe CAPTION\n");
        return 2;
    }
    CaptionSearch search{argv[1]};
    bool windowSeen = false;
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        if (const HWND window = FindWindowA(nullptr, kMainTitle)) {
            windowSeen = true;
            EnumChildWindows(window, CheckControl, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                std::printf("settings_caption_check: \"%s\" shows \"%s\"\n", kMainTitle,
                            search.wanted.c_str());
                return 0;
            }
        }
        Sleep(kPollMs);
    }
    if (!windowSeen)
        std::printf("settings_caption_check: no window \"%s\" in this prefix\n", kMainTitle);
    else
        std::printf("settings_caption_check: \"%s\" shows no \"%s\" (settings caption: \"%s\")\n",
                    kMainTitle, search.wanted.c_str(), search.settingsShown.c_str());
    return 1;
}
