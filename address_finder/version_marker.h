#pragma once

#include "address_finder/snapshot.h"

#include <cstdint>
#include <optional>

namespace address_finder {

// The place that holds the version marker (the game's name) nearest to where it is expected; at
// equal distance the lower one.
std::optional<std::uint32_t> NearestMarker(const Snapshot& snapshot, std::int64_t expected);

} // namespace address_finder
