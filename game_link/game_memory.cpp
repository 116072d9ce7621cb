/*
 * Reads and writes values in another process's memory through the replaceable table g_processApi.
 * Functions that take an address as text parse it with ParseHexAddress first, then go through the
 * local Read or Write. Read drops the outcome of the call, while Write turns a refusal or a short
 * count into a Failure. The last two functions turn such failures into lines for the player.
 */
#include "game_link/game_memory.h"

#include "game_link/game_name.h"
#include "game_link/written_games.h"
#include "platform/system_reason.h"
#include "settings/settings_file.h"

#include <array>

namespace game_memory {

// The initialisers are positional: their order must follow the members of ProcessApi.
const ProcessApi kWindowsProcessApi{
    ::FindWindowA,         ::FindWindowExA,     ::GetWindowThreadProcessId, ::OpenProcess,
    ::CloseHandle,         ::ReadProcessMemory, ::WriteProcessMemory,       ::VirtualQueryEx,
    ::WaitForSingleObject, ::GetProcessId,      ::GetProcessTimes};
ProcessApi g_processApi = kWindowsProcessApi;

namespace {

// The address is widened as an unsigned value, so in a 64-bit build 0x80000000 and above keep
// their upper half zero.
LPVOID GameAddress(std::uint32_t address) {
    return reinterpret_cast<LPVOID>(std::uintptr_t{address});
}

// Bytes that were not read keep their value: the caller's buffer starts as zeros.
void Read(HANDLE process, std::uint32_t address, void* buffer, SIZE_T size) {
    SIZE_T done = 0;
    g_processApi.ReadProcessMemory(process, GameAddress(address), buffer, size, &done);
}

platform::Result<void> Write(HANDLE process, std::uint32_t address, const void* bytes,
                             SIZE_T size) {
    // Returning here also keeps a skipped write from noting the process as written into.
    if (address == 0) return {};
    game_link::NoteWriteInto(process);
    SIZE_T done = 0;
    // GetLastError is asked right after the refused call, before another system call can replace
    // the code.
    if (!g_processApi.WriteProcessMemory(process, GameAddress(address), bytes, size, &done))
        return platform::Failure{platform::SystemReason(GetLastError())};
    // A call that succeeds with a short count is still a failure: 2 bytes of a float give "The
    // game took 2 of 4 bytes."
    if (done != size)
        return platform::Failure{"The game took " + std::to_string(done) + " of " +
                                 std::to_string(size) + " bytes."};
    return {};
}

} // namespace

bool CheckGameVersion(HANDLE process) {
    const std::uint32_t address =
        game_link::ParseHexAddress(settings::LookupSetting("VersionOffset"));
    std::array<char, game_link::kGameName.size()> marker{};
    Read(process, address, marker.data(), marker.size());
    // The view carries its length because marker has no room for a closing NUL. After a failed
    // read it holds zeros, which differ from the name, so the answer is false.
    return std::string_view(marker.data(), marker.size()) == game_link::kGameName;
}

std::string ReadCarCode(HANDLE process, std::uint32_t address) {
    // A failed read leaves three NULs, which CleanCarCode reduces to an empty text: the monitor
    // then asks for a car to be selected.
    std::string code(3, '\0');
    Read(process, address, code.data(), code.size());
    return code;
}

float ReadSingle(const std::string& address, HANDLE process) {
    const std::uint32_t at = game_link::ParseHexAddress(address);
    float value = 0.0f;
    Read(process, at, &value, sizeof value);
    return value;
}

platform::Result<void> WriteSingle(const std::string& address, float value, HANDLE process) {
    return Write(process, game_link::ParseHexAddress(address), &value, sizeof value);
}

std::vector<std::uint8_t> ReadValueBytes(const std::string& address, std::size_t size,
                                         HANDLE process) {
    const std::uint32_t at = game_link::ParseHexAddress(address);
    std::vector<std::uint8_t> bytes(size, 0);
    Read(process, at, bytes.data(), bytes.size());
    return bytes;
}

// Unlike the reads above, this one lets the caller tell a failed read from bytes that really are
// zero.
bool ReadBytes(HANDLE process, std::uint32_t address, std::span<std::uint8_t> bytes) {
    SIZE_T done = 0;
    return g_processApi.ReadProcessMemory(process, GameAddress(address), bytes.data(), bytes.size(),
                                          &done) &&
           done == bytes.size();
}

platform::Result<void> WriteByte(const std::string& address, std::uint8_t value, HANDLE process) {
    return Write(process, game_link::ParseHexAddress(address), &value, sizeof value);
}

platform::Result<void> WriteBytes(const std::string& address, std::span<const std::uint8_t> bytes,
                                  HANDLE process) {
    return Write(process, game_link::ParseHexAddress(address), bytes.data(), bytes.size());
}

bool GameIsRunning(HANDLE process) {
    // A wait of 0 ms returns at once, and a timeout means that the process has not ended. An ended
    // process, a failed wait and a null handle all give false.
    return process && g_processApi.WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

std::string RefusedWrite(const std::string& label, const std::string& key,
                         const std::string& address, const platform::Result<void>& refused) {
    return label + " (" + key + " at " + address + "): " + refused.Reason();
}

std::vector<std::string> RefusedWritesReport(std::vector<std::string> refused, HANDLE process) {
    if (!process) return {};
    // The empty list is tested first, so when no write was refused nothing is reported, even if
    // the game has ended since.
    if (refused.empty() || GameIsRunning(process)) return refused;
    return {kGameClosed};
}

} // namespace game_memory
