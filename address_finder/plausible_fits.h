#pragma once

#include "address_finder/address_keys.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace address_finder {

// Where values of the game could stand by their kinds alone: the plausibility of a car's values at
// a shift, and the one pass over the image that finds every shift at which each car's values are
// plausible together.

// One value of a car: where the new build keeps it if the car moved by no shift, and what it is.
struct Probe {
    std::int64_t address = 0;
    ValueKind kind = ValueKind::Rim;
};

// One car's values, whose distances from each other the new build keeps, and the shifts that move
// all of them onto plausible values.
struct Constellation {
    std::size_t car = 0;       // index into PreviousBuild::cars
    std::vector<Probe> probes; // the most telling first
    std::vector<std::int64_t> fits;
    bool fitsTooOften = false;
};

// How many cars fit at a shift.
struct ShiftCount {
    std::int64_t shift = 0;
    std::size_t cars = 0;
};

// Whether the value of that kind at that address is one the game could hold; never at address 0,
// and never in memory that the game does not write: a car's values are where the game changes
// them, never among its constants, which may hold a copy of every car.
bool PlausibleAt(const Snapshot& snapshot, std::int64_t address, ValueKind kind);

// The car's values at those addresses, each moved within the record as `moved` says.
Constellation ConstellationOf(std::size_t car, std::span<const CarAddress> addresses,
                              const std::function<std::int64_t(const CarAddress&)>& moved);

// Whether every value of the car from the `from`th on is plausible at the shift.
bool Fits(const Snapshot& snapshot, const Constellation& constellation, std::int64_t shift,
          std::size_t from = 0);

// One pass per pattern of first two values over the snapshot finds every shift at which each car
// fits: a car can only fit where its first two values do. A car that fits too often keeps none.
void FindFits(const Snapshot& snapshot, std::vector<Constellation>& constellations);

// How many cars fit at each shift where a car that tells anything fits, by shift.
std::vector<ShiftCount> CountCars(const Snapshot& snapshot,
                                  const std::vector<Constellation>& constellations);

// The shift at which the most cars fit, when one shift beats all others; else the refusal.
platform::Result<std::int64_t> CommonShift(const std::vector<ShiftCount>& counts,
                                           std::size_t carsLookedFor, std::int64_t recordSize);

} // namespace address_finder
