#include "game_link/game_platform.h"

#include "game_link/game_memory.h"
#include "settings/settings_file.h"

namespace game_link {

using game_memory::g_processApi;

WindowId WindowsGamePlatform::FindGameWindow() {
    return reinterpret_cast<WindowId>(g_processApi.FindWindowA(nullptr, game_memory::kGameTitle));
}

std::uint32_t WindowsGamePlatform::WindowProcessId(WindowId window) {
    DWORD processId = 0;
    g_processApi.GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &processId);
    return processId;
}

ProcessHandle WindowsGamePlatform::OpenGameProcess(std::uint32_t processId) {
    return g_processApi.OpenProcess(game_memory::kProcessAccess, FALSE, processId);
}

void WindowsGamePlatform::CloseProcess(ProcessHandle process) {
    g_processApi.CloseHandle(process);
}

bool WindowsGamePlatform::CheckGameVersion(ProcessHandle process) {
    return game_memory::CheckGameVersion(process);
}

std::string WindowsGamePlatform::ReadCarCode(ProcessHandle process, std::uint32_t address) {
    return game_memory::ReadCarCode(process, address);
}

std::string WindowsGamePlatform::LookupSetting(const std::string& key) {
    return settings::LookupSetting(key);
}

std::string WindowsGamePlatform::LookupCarSetting(const std::string& car, const std::string& key) {
    return settings::Lookup(car, key, settings::SettingsPath());
}

} // namespace game_link
