/*
 * Opens the game's process for reading and copies its executable image region by region. Open
 * comes first, as the constructor is private, and the handle it gains serves the other member
 * functions. TakeSnapshot finds the main module, walks the regions from its base and copies those
 * that pass its tests. The game is not paused meanwhile, so regions copied later may show a later
 * state than earlier ones.
 */
#include "address_finder/game_image.h"

#include "address_finder/settings_text.h"
#include "game_link/game_memory.h"
#include "game_link/game_name.h"
#include "game_link/written_games.h"
#include "platform/system_reason.h"
#include "ui/system_library.h"

#include <new>
#include <psapi.h>
#include <stdexcept>
#include <utility>

namespace address_finder {

namespace {

using game_memory::g_processApi;

// Only what the snapshot needs: no right to write.
constexpr DWORD kReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE;

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
// Copy-on-write counts as writable: an image's data pages carry that protection until the program
// first writes to them.
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// PAGE_GUARD is a flag added to an ordinary protection, so a guarded page would pass the first
// mask; it has to be ruled out separately, because reading it fails.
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
    // There is room for one handle only, which is enough: the first module listed is the program's
    // executable.
    if (!enumerate || !enumerate(process, &module, sizeof module, &needed)) return nullptr;
    return module;
}

// Addresses in Settings.ini are absolute 32-bit ones: a region above 4 GiB cannot hold them.
bool FitsIn32Bits(const MEMORY_BASIC_INFORMATION& region) {
    // Tests the last byte, not the end: a region at 0xFFFFF000 of 0x1000 bytes ends at 4 GiB, but
    // its last byte is 0xFFFFFFFF and fits. Where pointers have 32 bits the sum wraps to 0, and
    // subtracting 1 gives the same result.
    const auto end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    return end - 1 <= UINT32_MAX;
}

// Room for the region's bytes. A 32-bit program has 2 GiB for everything: a large region of the
// game may not fit beside what it holds already.
platform::Result<MemoryRegion> Room(const MEMORY_BASIC_INFORMATION& region, bool writable) {
    // The cast loses nothing, because TakeSnapshot calls this only for regions that passed
    // FitsIn32Bits.
    const auto base =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(region.BaseAddress));
    try {
        return MemoryRegion{base, std::vector<std::uint8_t>(region.RegionSize), writable};
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Both allocation failures arrive here. The shift by 20 turns bytes into whole MiB, rounded
    // down: 52428800 bytes are reported as 50.
    return platform::Failure{"The game's memory cannot be read: its region at " +
                             AddressText(base) + " of " + std::to_string(region.RegionSize >> 20) +
                             " MiB is more than Pitwright can hold."};
}

} // namespace

std::uint32_t GameImage::ShownGameProcessId() {
    // A null class name matches windows of any class, so the title alone decides.
    const HWND window = g_processApi.FindWindowA(nullptr, game_link::kGameName.data());
    DWORD processId = 0;
    if (window) g_processApi.GetWindowThreadProcessId(window, &processId);
    return processId;
}

platform::Result<GameImage> GameImage::Open(std::uint32_t processId) {
    const platform::Failure notRunning{"Live for Speed is not running."};
    if (!processId) return notRunning;
    platform::OwnedHandle process(g_processApi.OpenProcess(kReadAccess, FALSE, processId),
                                  g_processApi.CloseHandle);
    // No such process any more is a game that has ended.
    if (!process && GetLastError() == ERROR_INVALID_PARAMETER) return notRunning;
    if (!process)
        return platform::Failure{"Live for Speed cannot be read: " +
                                 platform::SystemReason(GetLastError())};
    GameImage game(std::move(process));
    // A process that has ended can still be opened while someone holds a handle to it, so a
    // successful OpenProcess does not prove that the game runs.
    if (!game.Running()) return notRunning;
    return game;
}

platform::Result<Snapshot> GameImage::TakeSnapshot(Regions regions) const {
    const HMODULE image = MainModule(process_.get());
    if (!image)
        return platform::Failure{"The game's program cannot be found in its memory: " +
                                 platform::SystemReason(GetLastError())};
    Snapshot snapshot;
    MEMORY_BASIC_INFORMATION region{};
    // Each step goes to the end of the region just queried: one at 0x401000 of 0x5000 bytes leads
    // to 0x406000. The regions of a mapped image share its base as their AllocationBase, so the
    // first one with another base ends the walk.
    for (auto* at = reinterpret_cast<std::uint8_t*>(image);
         g_processApi.VirtualQueryEx(process_.get(), at, &region, sizeof region) &&
         region.AllocationBase == image;
         at = static_cast<std::uint8_t*>(region.BaseAddress) + region.RegionSize) {
        const bool writable = (region.Protect & kWritable) != 0;
        // Skipped regions leave gaps in the snapshot, but those kept stay in ascending address
        // order, which lookups by base address rely on.
        if (!IsReadable(region) || !FitsIn32Bits(region) ||
            (regions == Regions::Writable && !writable))
            continue;
        platform::Result<MemoryRegion> read = Room(region, writable);
        if (!read) return platform::Failure{read.Reason()};
        SIZE_T done = 0;
        // A short read counts as a failure too, so a region in the snapshot is complete and has no
        // tail of zeros left from its allocation.
        if (!g_processApi.ReadProcessMemory(process_.get(), region.BaseAddress, read->bytes.data(),
                                            read->bytes.size(), &done) ||
            done != read->bytes.size())
            return platform::Failure{"The game's memory cannot be read: " +
                                     platform::SystemReason(GetLastError())};
        snapshot.regions.push_back(std::move(*read));
    }
    // If no region passes the tests, the result is an empty snapshot and not a failure.
    return snapshot;
}

std::string GameImage::ReadCarCode(std::uint32_t address) const {
    return game_memory::ReadCarCode(process_.get(), address);
}

bool GameImage::Running() const {
    return game_memory::GameIsRunning(process_.get());
}

bool GameImage::WrittenByPitwright() const {
    return game_link::WrittenInto(process_.get());
}

} // namespace address_finder
