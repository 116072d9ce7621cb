#include "game_link/game_platform.h"

#include "game_link/mod_LFS.h"
#include "settings/mod_INI.h"

namespace game_link {

using mod_LFS::g_processApi;

WindowId WindowsGamePlatform::FindGameWindow() {
    return reinterpret_cast<WindowId>(g_processApi.FindWindowA(nullptr, mod_LFS::kGameTitle));
}

std::uint32_t WindowsGamePlatform::WindowProcessId(WindowId window) {
    DWORD processId = 0;
    g_processApi.GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &processId);
    return processId;
}

ProcessHandle WindowsGamePlatform::OpenGameProcess(std::uint32_t processId) {
    return g_processApi.OpenProcess(mod_LFS::kProcessAccess, FALSE, processId);
}

void WindowsGamePlatform::CloseProcess(ProcessHandle process) {
    g_processApi.CloseHandle(process);
}

bool WindowsGamePlatform::CheckGameVersion(ProcessHandle process) {
    return mod_LFS::CheckGameVersion(process);
}

std::string WindowsGamePlatform::GetCurrentCar(ProcessHandle process) {
    return mod_LFS::GetCurrentCar(process);
}

std::string WindowsGamePlatform::ReadSetting(const std::string& key) {
    return mod_INI::ReadSetting(key);
}

std::string WindowsGamePlatform::ReadCarSetting(const std::string& car, const std::string& key) {
    return mod_INI::ReadIni(car, key, mod_INI::SettingsPath());
}

} // namespace game_link
