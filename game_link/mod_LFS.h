#pragma once

#include "game_link/hex_address.h"

#include <cstdint>
#include <string>
#include <windows.h>

namespace mod_LFS {

inline constexpr const char* kGameTitle = "Live for Speed";
inline constexpr DWORD kProcessAccess = 0x1F0FFF;
inline constexpr std::uint32_t kCarCodeAddress = 0x668D30;

// The operating system's process operations. Tests swap in their own; the default is Windows.
struct ProcessApi {
    decltype(&::FindWindowA) FindWindowA;
    decltype(&::GetWindowThreadProcessId) GetWindowThreadProcessId;
    decltype(&::OpenProcess) OpenProcess;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::ReadProcessMemory) ReadProcessMemory;
    decltype(&::WriteProcessMemory) WriteProcessMemory;
};

extern const ProcessApi kWindowsProcessApi;
extern ProcessApi g_processApi;

// The address texts below come from Settings.ini; one that is not hexadecimal throws
// AddressError before the game is touched. Failed reads give zeros; failed writes are silent.
bool CheckGameVersion(HANDLE process);
std::string GetCurrentCar(HANDLE process);
float ReadSingle(const std::string& address, HANDLE process);
void WriteSingle(const std::string& address, float value, HANDLE process);
std::uint8_t ReadByte(const std::string& address, HANDLE process);
void WriteByte(const std::string& address, std::uint8_t value, HANDLE process);

} // namespace mod_LFS
