/*
 * Makes the bare Windows calls that reach the game's memory. The constructor opens one process
 * handle, which Tick, Read and Write share until the destructor closes it. Read and Write first
 * get an address as hex text from Lookup, and Address turns that into a pointer in the game's
 * process.
 */
#include "bench/raw_calls.h"
#include "settings/settings_file.h"

#include <charconv>
#include <stdexcept>

namespace {

constexpr std::uintptr_t kCarCodeAddress = settings::kDefaultCarCodeAddress;

// The digits must come without a "0x" prefix, which from_chars does not take: "668D30" gives
// 0x668D30. Text that starts with no hex digit leaves the address 0.
LPVOID Address(const std::string& hexText) {
    std::uint32_t address = 0;
    std::from_chars(hexText.data(), hexText.data() + hexText.size(), address, 16);
    return reinterpret_cast<LPVOID>(std::uintptr_t{address});
}

HANDLE OpenGame() {
    DWORD processId = 0;
    GetWindowThreadProcessId(FindWindowA(nullptr, "Live for Speed"), &processId);
    // WriteProcessMemory needs both the write and the operation right, ReadProcessMemory the read
    // right.
    HANDLE game =
        OpenProcess(PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, processId);
    if (!game) throw std::runtime_error("cannot open the game's process");
    return game;
}

} // namespace

RawCalls::RawCalls(std::string settingsFile)
    : settingsFile_(std::move(settingsFile)), game_(OpenGame()) {}

RawCalls::~RawCalls() {
    CloseHandle(game_);
}

void RawCalls::Tick() const {
    // The process is looked up on each tick although game_ is already open: the lookup is part of
    // the cost measured.
    DWORD processId = 0;
    GetWindowThreadProcessId(FindWindowA(nullptr, "Live for Speed"), &processId);
    char code[3]{};
    SIZE_T read = 0;
    ReadProcessMemory(game_, reinterpret_cast<LPCVOID>(kCarCodeAddress), code, sizeof code, &read);
}

std::string RawCalls::Lookup(const std::string& car, const std::string& key) const {
    char value[255];
    // A missing section or key gives "0". The returned length leaves out the closing NUL, so the
    // string holds the value alone, at most 254 characters.
    const DWORD length = GetPrivateProfileStringA(car.c_str(), key.c_str(), "0", value,
                                                  sizeof value, settingsFile_.c_str());
    return std::string(value, length);
}

void RawCalls::Read(const std::string& car, const std::string& key, void* value,
                    std::size_t size) const {
    SIZE_T read = 0;
    ReadProcessMemory(game_, Address(Lookup(car, key)), value, size, &read);
}

void RawCalls::Write(const std::string& car, const std::string& key, const void* value,
                     std::size_t size) const {
    SIZE_T written = 0;
    WriteProcessMemory(game_, Address(Lookup(car, key)), value, size, &written);
}
