#pragma once

// The game's image as a 32-bit program cannot hold it: the process seam reports the first region
// of each allocation, the image's included, at 1.75 GiB, for which a 32-bit program has no room
// beside itself. The regions are otherwise the game's own.
#include "game_link/game_memory.h"

#include <windows.h>

class HugeFirstRegion {
  public:
    static constexpr SIZE_T kSize = SIZE_T{7} << 28;

    HugeFirstRegion() { game_memory::g_processApi.VirtualQueryEx = Query; }
    ~HugeFirstRegion() {
        game_memory::g_processApi.VirtualQueryEx = game_memory::kWindowsProcessApi.VirtualQueryEx;
    }
    HugeFirstRegion(const HugeFirstRegion&) = delete;
    HugeFirstRegion& operator=(const HugeFirstRegion&) = delete;

  private:
    static SIZE_T WINAPI Query(HANDLE process, LPCVOID address, PMEMORY_BASIC_INFORMATION info,
                               SIZE_T size) {
        const SIZE_T got = ::VirtualQueryEx(process, address, info, size);
        if (got && info->BaseAddress == info->AllocationBase) info->RegionSize = kSize;
        return got;
    }
};
