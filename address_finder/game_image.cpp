#include "address_finder/game_image.h"

#include "game_link/game_memory.h"
#include "platform/system_reason.h"
#include "ui/system_library.h"

#include <psapi.h>
#include <utility>

namespace address_finder {

namespace {

using game_memory::g_processApi;

// Only what the snapshot needs: no right to write.
constexpr DWORD kReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE;

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

bool IsReadable(const MEMORY_BASIC_INFORMATION& region) {
    return region.State == MEM_COMMIT && (region.Protect & kReadable) &&
           !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

// psapi is loaded only when addresses are found, like the other DLLs that only some commands need.
HMODULE MainModule(HANDLE process) {
    static const auto enumerate =
        ui::SystemFunction<decltype(&EnumProcessModules)>("psapi.dll", "EnumProcessModules");
    HMODULE module = nullptr;
    DWORD needed = 0;
    if (!enumerate || !enumerate(process, &module, sizeof module, &needed)) return nullptr;
    return module;
}

// Addresses in Settings.ini are absolute 32-bit ones: a region above 4 GiB cannot hold them.
bool FitsIn32Bits(const MEMORY_BASIC_INFORMATION& region) {
    const auto end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    return end - 1 <= UINT32_MAX;
}

} // namespace

std::optional<GameImage> GameImage::Open(std::string& why) {
    const HWND window = g_processApi.FindWindowA(nullptr, game_memory::kGameTitle);
    DWORD processId = 0;
    if (window) g_processApi.GetWindowThreadProcessId(window, &processId);
    if (!processId) {
        why = "Live for Speed is not running.";
        return std::nullopt;
    }
    const HANDLE process = g_processApi.OpenProcess(kReadAccess, FALSE, processId);
    if (!process) {
        why = "Live for Speed cannot be read: " + platform::SystemReason(GetLastError());
        return std::nullopt;
    }
    return GameImage(process);
}

GameImage::~GameImage() {
    if (process_) g_processApi.CloseHandle(process_);
}

GameImage::GameImage(GameImage&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)) {}

GameImage& GameImage::operator=(GameImage&& other) noexcept {
    std::swap(process_, other.process_);
    return *this;
}

std::optional<Snapshot> GameImage::TakeSnapshot(std::string& why) const {
    const HMODULE image = MainModule(process_);
    if (!image) {
        why = "The game's program cannot be found in its memory: " +
              platform::SystemReason(GetLastError());
        return std::nullopt;
    }
    Snapshot snapshot;
    MEMORY_BASIC_INFORMATION region{};
    for (auto* at = reinterpret_cast<std::uint8_t*>(image);
         g_processApi.VirtualQueryEx(process_, at, &region, sizeof region) &&
         region.AllocationBase == image;
         at = static_cast<std::uint8_t*>(region.BaseAddress) + region.RegionSize) {
        if (!IsReadable(region) || !FitsIn32Bits(region)) continue;
        MemoryRegion read{
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(region.BaseAddress)),
            std::vector<std::uint8_t>(region.RegionSize), (region.Protect & kWritable) != 0};
        SIZE_T done = 0;
        if (!g_processApi.ReadProcessMemory(process_, region.BaseAddress, read.bytes.data(),
                                            read.bytes.size(), &done) ||
            done != read.bytes.size()) {
            why = "The game's memory cannot be read: " + platform::SystemReason(GetLastError());
            return std::nullopt;
        }
        snapshot.regions.push_back(std::move(read));
    }
    return snapshot;
}

std::string GameImage::ReadCarCode(std::uint32_t address) const {
    return game_memory::ReadCarCode(process_, address);
}

bool GameImage::Running() const {
    return game_memory::GameIsRunning(process_);
}

} // namespace address_finder
