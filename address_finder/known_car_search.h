#pragma once

#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace address_finder {

// Where the new build keeps one key of a car that its known values placed.
enum class KeyFinding : std::uint8_t {
    AtPlace,   // its known value stands where the key was laid out
    Moved,     // its known value stands at exactly one other offset of the car's record
    Differs,   // its known value stands nowhere in the record: the patch changed the value
    NotKnown,  // no known value of it was kept
    Ambiguous, // its known value stands at several other offsets, or its place may be another
               // key's that holds the same value
};

struct KeyPlace {
    std::size_t key = 0; // an index into AddressKeys()
    KeyFinding finding = KeyFinding::NotKnown;
    std::int64_t moved = 0; // from where the key was laid out, when Moved
};

// What a car's known values tell of it.
struct KnownCarPlaces {
    std::size_t car = 0; // an index into PreviousBuild::cars
    // Whether its engine values (engine size, power, torque, powerband: those that tell a car from
    // another) are known and rare enough in the image to lead to its places.
    bool traceable = false;
    // Each shift, in order, at which more than half of its engine values and more than half of
    // all its known values stand together as its keys were laid out: the car's places. Where all
    // of its known values stand at some of them, only those.
    std::vector<std::int64_t> places;
    // At its one place: each address of its section, in the section's order.
    std::vector<KeyPlace> keys;
    std::vector<KnownValue> known; // of its section's keys, each one the game could hold
};

// Whether those bytes stand at the address.
bool StandsAt(const Snapshot& snapshot, std::int64_t address, std::span<const std::uint8_t> bytes);

// The places of each car of the file that has known values, in the file's order. recordSize: of
// the car table, as the old build laid it out (0 when unknown); a key that moved is looked for
// within that much memory around the car's values.
std::vector<KnownCarPlaces> PlaceKnownCars(const Snapshot& snapshot, const PreviousBuild& previous,
                                           std::span<const KnownCar> known,
                                           std::int64_t recordSize);

} // namespace address_finder
