/*
 * Reads and writes the memory of a process handle that the caller has opened, through the
 * replaceable table g_processApi. Addresses given as text pass through ParseHexAddress before any
 * memory call, so bad text throws first. A failed read gives zeros, and writes return no result.
 */
#include "game_link/mod_LFS.h"

#include "settings/mod_INI.h"

#include <array>

namespace mod_LFS {

// Positional: the order must match the members of ProcessApi.
const ProcessApi kWindowsProcessApi{::FindWindowA,       ::GetWindowThreadProcessId,
                                    ::OpenProcess,       ::CloseHandle,
                                    ::ReadProcessMemory, ::WriteProcessMemory};
ProcessApi g_processApi = kWindowsProcessApi;

namespace {

LPVOID GameAddress(std::uint32_t address) {
    return reinterpret_cast<LPVOID>(std::uintptr_t{address});
}

// Bytes that were not read keep their value: the caller's buffer starts as zeros.
void Read(HANDLE process, std::uint32_t address, void* buffer, SIZE_T size) {
    SIZE_T done = 0;
    // The result and the count are both dropped, so a caller sees a failed read only as the zeros
    // it started with.
    g_processApi.ReadProcessMemory(process, GameAddress(address), buffer, size, &done);
}

void Write(HANDLE process, std::uint32_t address, const void* bytes, SIZE_T size) {
    SIZE_T done = 0;
    g_processApi.WriteProcessMemory(process, GameAddress(address), bytes, size, &done);
}

} // namespace

bool CheckGameVersion(HANDLE process) {
    const std::uint32_t address = ParseHexAddress(mod_INI::ReadSetting("VersionOffset"));
    std::array<char, 14> marker{};
    Read(process, address, marker.data(), marker.size());
    // The comparison takes all 14 bytes by length, with no closing NUL needed.
    return std::string_view(marker.data(), marker.size()) == kGameTitle;
}

std::string GetCurrentCar(HANDLE process) {
    // Three NULs come back when the code cannot be read.
    std::string code(3, '\0');
    Read(process, kCarCodeAddress, code.data(), code.size());
    return code;
}

float ReadSingle(const std::string& address, HANDLE process) {
    // Parsed before the read, so an AddressError leaves the process untouched.
    const std::uint32_t at = ParseHexAddress(address);
    float value = 0.0f;
    Read(process, at, &value, sizeof value);
    return value;
}

void WriteSingle(const std::string& address, float value, HANDLE process) {
    Write(process, ParseHexAddress(address), &value, sizeof value);
}

std::uint8_t ReadByte(const std::string& address, HANDLE process) {
    const std::uint32_t at = ParseHexAddress(address);
    // A 0 returned may be the stored byte or a failed read; the two look the same.
    std::uint8_t value = 0;
    Read(process, at, &value, sizeof value);
    return value;
}

void WriteByte(const std::string& address, std::uint8_t value, HANDLE process) {
    Write(process, ParseHexAddress(address), &value, sizeof value);
}

} // namespace mod_LFS
