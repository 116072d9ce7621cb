#pragma once

#include "address_finder/car_code_search.h"
#include "address_finder/car_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace address_finder {

// The 14 bytes by which the game build is recognised.
inline constexpr std::string_view kVersionMarker = "Live for Speed";

// A car's own shift is looked for this far from the common one (see address_search.cpp).
inline constexpr std::int64_t kOwnShiftReach = std::int64_t{1} << 20;

// What became of one car section of the old file.
struct CarOutcome {
    std::string section;
    std::string name;
    std::optional<std::int64_t> shift; // how far the car's values moved, when they were found
    std::vector<CarAddress> addresses; // the new addresses, when found
    std::string leftOutReason;         // when not found, in plain words

    bool Found() const { return shift.has_value(); }
};

// The new build's addresses, but for the car code's, which the player's changes of car decide.
struct FoundAddresses {
    std::int64_t shift = 0;       // how far most cars moved
    std::vector<CarOutcome> cars; // every car section, in the file's order
    std::uint32_t versionOffset = 0;
    CarCodeSearch carCode;
};

// The new build's addresses, or the one line that tells the player why there are none.
struct SearchResult {
    std::optional<FoundAddresses> found;
    std::string refusal;
};

// Finds the previous build's car values, version marker and car code in a snapshot of the new
// build's memory. Reads only the snapshot.
SearchResult FindAddresses(const Snapshot& snapshot, const PreviousBuild& previous);

// Whether the value of that kind at that address is one the game could hold.
bool PlausibleAt(const Snapshot& snapshot, std::int64_t address, ValueKind kind);

} // namespace address_finder
