/*
 * Scans each region's bytes for the game's name and keeps the match closest to the expected
 * address, or nothing when no region holds the name whole.
 */
#include "address_finder/version_marker.h"

#include "game_link/game_name.h"

#include <cstring>

namespace address_finder {

std::optional<std::uint32_t> NearestMarker(const Snapshot& snapshot, std::int64_t expected) {
    std::optional<std::uint32_t> nearest;
    std::uint64_t nearestDistance = 0;
    for (const MemoryRegion& region : snapshot.regions) {
        const auto* begin = region.bytes.data();
        const auto* end = begin + region.bytes.size();
        for (const auto* at = begin; end - at >= std::ssize(game_link::kGameName); ++at) {
            // memchr skips to each place where the marker may start faster than any search.
            at = static_cast<const std::uint8_t*>(
                std::memchr(at, game_link::kGameName[0], static_cast<std::size_t>(end - at)));
            // The first letter can turn up too near the region's end for a whole name; stopping
            // here keeps memcmp within the region's bytes.
            if (!at || end - at < std::ssize(game_link::kGameName)) break;
            if (std::memcmp(at, game_link::kGameName.data(), game_link::kGameName.size()) != 0)
                continue;
            const std::int64_t address = std::int64_t{region.base} + (at - begin);
            const auto distance = static_cast<std::uint64_t>(
                address > expected ? address - expected : expected - address);
            // On a tie the match seen first stays, so the lower address wins while regions ascend:
            // with 100 expected, 90 is kept over 110.
            if (nearest && distance >= nearestDistance) continue;
            nearest = static_cast<std::uint32_t>(address);
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace address_finder
