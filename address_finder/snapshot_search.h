#pragma once

#include "address_finder/address_keys.h"
#include "address_finder/car_code_search.h"
#include "address_finder/field_layout.h"
#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"
#include "address_finder/value_groups.h"
#include "platform/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace address_finder {

// A car's own shift is looked for this far from the common one (see car_placement.cpp).
inline constexpr std::int64_t kOwnShiftReach = std::int64_t{1} << 20;

// What placed a group of a car's values.
enum class Evidence : std::uint8_t {
    KnownValues,      // its own known values, rare in the image, in one record
    BetweenKnownCars, // two cars placed by their known values around it moved alike
    Plausibility,     // no known values: the shift where the most cars fit
    OwnShift,         // no known values: the one place near the table that only it fits
    WithEngineValues, // rims that move with the car's engine values, as the known cars show
};

// What became of one group of a car's values.
struct GroupOutcome {
    ValueGroup group = ValueGroup::Engine;
    std::optional<std::int64_t> shift; // how far its values moved, when placed
    Evidence evidence = Evidence::Plausibility;
    std::string leftOutReason; // when not placed, in plain words

    bool operator==(const GroupOutcome&) const = default;
};

// What became of one car section of the old file.
struct CarOutcome {
    std::string section;
    std::string name; // its Name, or the FormerName of a section that an earlier search left out
    std::optional<std::int64_t> shift;   // how far the car's first group moved, when found
    std::vector<CarAddress> addresses;   // the new addresses, when found
    std::string leftOutReason;           // when not found, in plain words
    bool byKnownValues = false;          // its first group was placed by its known values
    std::vector<KnownValue> differing{}; // its known values that the new build changed, when so
    std::vector<GroupOutcome> groups{};  // each group of its values, engine values first

    bool Found() const { return shift.has_value(); }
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

} // namespace address_finder
