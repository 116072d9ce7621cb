#pragma once

#include "game_link/hex_address.h"
#include "platform/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <windows.h>

namespace game_memory {

// What editing the game takes: reading and writing its memory, and telling when it has ended.
inline constexpr DWORD kProcessAccess = PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION |
                                        PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
// What telling whether a process still runs, and which one it is, takes.
inline constexpr DWORD kQueryAccess = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
inline constexpr const char* kGameClosed = "Live for Speed has closed.";

// The operating system's process operations. Tests swap in their own; the default is Windows.
struct ProcessApi {
    decltype(&::FindWindowA) FindWindowA;
    // From a window on: the next one, to tell which processes show a game window.
    decltype(&::FindWindowExA) FindWindowExA;
    decltype(&::GetWindowThreadProcessId) GetWindowThreadProcessId;
    decltype(&::OpenProcess) OpenProcess;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::ReadProcessMemory) ReadProcessMemory;
    decltype(&::WriteProcessMemory) WriteProcessMemory;
    // The regions of the game's memory, for the address finder's snapshot.
    decltype(&::VirtualQueryEx) VirtualQueryEx;
    // With no wait: tells whether the process has ended.
    decltype(&::WaitForSingleObject) WaitForSingleObject;
    // Which process a handle opened: the games written into are noted by id and start time.
    decltype(&::GetProcessId) GetProcessId;
    decltype(&::GetProcessTimes) GetProcessTimes;
};

extern const ProcessApi kWindowsProcessApi;
extern ProcessApi g_processApi;

// A write gives done, or that the game did not take every byte and the system's reason why.
// Before the first write into a game process reaches it, the process is noted as written into
// (game_link/written_games.h).
// The address texts below come from Settings.ini; one that is not hexadecimal throws
// AddressError before the game is touched. Failed reads give zeros. Address 0 is where a car
// that lacks a value has it: it is never written, and its write counts as done.
bool CheckGameVersion(HANDLE process);
// The three bytes of the selected car's code at address, NULs included.
std::string ReadCarCode(HANDLE process, std::uint32_t address);
float ReadSingle(const std::string& address, HANDLE process);
platform::Result<void> WriteSingle(const std::string& address, float value, HANDLE process);
// The bytes of a value as they stand, in memory order, as the game holds them: a float returned by
// value may lose a signalling NaN's bits on its way.
std::vector<std::uint8_t> ReadValueBytes(const std::string& address, std::size_t size,
                                         HANDLE process);
// The bytes at address as they stand, whatever they mean: false unless the game gave them all.
bool ReadBytes(HANDLE process, std::uint32_t address, std::span<std::uint8_t> bytes);
platform::Result<void> WriteByte(const std::string& address, std::uint8_t value, HANDLE process);
// The bytes as they are, in memory order: a value that the game held goes back bit for bit, where
// a float passed by value may lose a signalling NaN's bits on its way.
platform::Result<void> WriteBytes(const std::string& address, std::span<const std::uint8_t> bytes,
                                  HANDLE process);

// False once the game process has ended, even while its handle is still held.
bool GameIsRunning(HANDLE process);

// A line of an Apply's message for a write that the game did not take. label: the window's name
// of the value, such as "General HP" or "Option 5".
std::string RefusedWrite(const std::string& label, const std::string& key,
                         const std::string& address, const platform::Result<void>& refused);
// The lines for an Apply's refused writes: each one, or the single kGameClosed when the game has
// ended meanwhile, which is why they failed. None with no game attached (handle 0): the main
// window already says that the game is not running.
std::vector<std::string> RefusedWritesReport(std::vector<std::string> refused, HANDLE process);

} // namespace game_memory
