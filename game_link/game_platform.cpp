/*
 * Answers the monitor's questions by passing them on to g_processApi, game_memory and settings,
 * and keeps no state between calls. Windows are looked up by the title kGameName, whatever their
 * class. A handle from OpenGameProcess belongs to the caller until it goes back through
 * CloseProcess.
 */
#include "game_link/game_platform.h"

#include "game_link/game_memory.h"
#include "game_link/game_name.h"
#include "settings/settings_file.h"

namespace game_link {

using game_memory::g_processApi;

WindowId WindowsGamePlatform::FindGameWindow() {
    return reinterpret_cast<WindowId>(
        g_processApi.FindWindowA(nullptr, game_link::kGameName.data()));
}

namespace {

std::uint32_t ProcessOf(HWND window) {
    // Stays 0 when the window is already gone, which TimerTick takes as no game.
    DWORD processId = 0;
    g_processApi.GetWindowThreadProcessId(window, &processId);
    return processId;
}

bool HasGameWindow(std::uint32_t processId) {
    HWND window = nullptr;
    // Each window found is where the next search starts, from null for the first to null when none
    // is left. Several games may run at once, so the first match need not belong to processId.
    while ((window =
                g_processApi.FindWindowExA(nullptr, window, nullptr, game_link::kGameName.data())))
        if (ProcessOf(window) == processId) return true;
    return false;
}

} // namespace

std::uint32_t WindowsGamePlatform::WindowProcessId(WindowId window) {
    return ProcessOf(reinterpret_cast<HWND>(window));
}

ProcessHandle WindowsGamePlatform::OpenGameProcess(std::uint32_t processId) {
    // Null when the access is refused, which Attach reports as kNoAccess.
    return g_processApi.OpenProcess(game_memory::kProcessAccess, FALSE, processId);
}

void WindowsGamePlatform::CloseProcess(ProcessHandle process) {
    g_processApi.CloseHandle(process);
}

bool WindowsGamePlatform::StillShown(ProcessHandle process, std::uint32_t processId) {
    // The open handle keeps Windows from giving the same id to a new process, so matching windows
    // by id is reliable here.
    return game_memory::GameIsRunning(process) && HasGameWindow(processId);
}

bool WindowsGamePlatform::CheckGameVersion(ProcessHandle process) {
    return game_memory::CheckGameVersion(process);
}

std::string WindowsGamePlatform::ReadCarCode(ProcessHandle process, std::uint32_t address) {
    return game_memory::ReadCarCode(process, address);
}

settings::FileStamp WindowsGamePlatform::SettingsStamp() {
    return settings::SettingsStamp();
}

std::string WindowsGamePlatform::LookupSetting(const std::string& key) {
    return settings::LookupSetting(key);
}

std::string WindowsGamePlatform::LookupCarSetting(const std::string& car, const std::string& key) {
    return settings::Lookup(car, key, settings::SettingsPath());
}

platform::Result<void> WindowsGamePlatform::SettingsFileReadable() {
    return settings::SettingsFileReadable();
}

} // namespace game_link
