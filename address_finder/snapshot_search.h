#pragma once

#include "address_finder/address_keys.h"
#include "address_finder/car_code_search.h"
#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"
#include "platform/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace address_finder {

// A car's own shift is looked for this far from the common one (see snapshot_search.cpp).
inline constexpr std::int64_t kOwnShiftReach = std::int64_t{1} << 20;

// What became of one car section of the old file.
struct CarOutcome {
    std::string section;
    std::string name;
    std::optional<std::int64_t> shift;   // how far the car's values moved, when they were found
    std::vector<CarAddress> addresses;   // the new addresses, when found
    std::string leftOutReason;           // when not found, in plain words
    bool byKnownValues = false;          // found where its known values stand, not by plausibility
    std::vector<KnownValue> differing{}; // its known values that the new build changed, when so

    bool Found() const { return shift.has_value(); }
};

// A key that stands elsewhere in every car's record than where the old build laid it out.
struct MovedKey {
    std::size_t key = 0; // an index into AddressKeys()
    std::int64_t by = 0; // from where it was laid out

    bool operator==(const MovedKey&) const = default;
};

// The new build's addresses, but for the car code's, which the player's changes of car decide.
struct FoundAddresses {
    std::int64_t shift = 0;       // how far the car table moved
    std::vector<CarOutcome> cars; // every car section, in the file's order
    std::uint32_t versionOffset = 0;
    CarCodeSearch carCode;
    std::size_t carsWithKnownValues = 0; // the car sections that known values were given for
    // The cars found by their known values sit at different shifts of the table: it gained, lost
    // or reordered cars.
    bool tableChanged = false;
    std::vector<MovedKey> movedKeys{}; // as the cars found by their known values show them
};

// Finds the previous build's car values, version marker and car code in a snapshot of the new
// build's memory, each car with known values (those of the previous build) where they stand.
// Reads only the snapshot. The new build's addresses, or the one line that tells the player why
// there are none.
platform::Result<FoundAddresses> SearchSnapshot(const Snapshot& snapshot,
                                                const PreviousBuild& previous,
                                                std::span<const KnownCar> known = {});

// Whether the value of that kind at that address is one the game could hold; never at address 0.
bool PlausibleAt(const Snapshot& snapshot, std::int64_t address, ValueKind kind);

} // namespace address_finder
