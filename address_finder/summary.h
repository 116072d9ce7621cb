#pragma once

#include "address_finder/snapshot.h"
#include "address_finder/snapshot_search.h"

#include <cstdint>
#include <string>
#include <vector>

namespace address_finder {

// A shift as the summary shows it: "+0x1234", "-0x40".
std::string ShiftText(std::int64_t shift);

// What the player is told about the new addresses, a line each: the shift, the cars found and
// those left out, the version marker's and the car code's addresses, and the values that the
// selected car (its code as the game holds it) shows at its new addresses in `memory`.
std::vector<std::string> SummaryLines(const FoundAddresses& found, std::uint32_t carCodeAddress,
                                      const std::string& selectedCode, const Snapshot& memory);

} // namespace address_finder
