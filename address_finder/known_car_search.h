#pragma once

#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"
#include "address_finder/value_groups.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace address_finder {

// Where the new build keeps one key of a car whose known values placed its record.
enum class KeyFinding : std::uint8_t {
    AtPlace,   // its known value stands where the key was laid out
    Moved,     // its known value stands at exactly one other offset of the car's record
    Differs,   // its known value stands nowhere else in the record, or, for a byte code or zero,
               // at several places, where it may stand by chance: no sign that the key moved
    NotKnown,  // no known value of it was kept
    Ambiguous, // its known value stands at several other offsets, or its place may be another
               // key's that holds the same value
};

struct KeyPlace {
    std::size_t key = 0; // an index into AddressKeys()
    KeyFinding finding = KeyFinding::NotKnown;
    std::int64_t moved = 0; // from where the key was laid out, when Moved
    // When Moved or Differs: where the key was laid out now stands another of the car's known
    // values, so the key cannot be there.
    bool forced = false;
};

// What a car's known values tell of one group of its values.
struct KnownGroup {
    std::size_t car = 0; // an index into PreviousBuild::cars
    ValueGroup group = ValueGroup::Engine;
    // Where the record that holds clearly more of its rare known values than any other lies: the
    // shift at which most of its known values stand as laid out.
    std::optional<std::int64_t> shift;
    // When no record holds clearly more: the shifts of the records that hold nearly as many as the
    // most, each where most of its known values stand as laid out. One of them may still be told
    // by the plausibility of the other cars.
    std::vector<std::int64_t> nearlyAlike;
    std::string unplacedReason; // when it has no shift, in plain words
    std::vector<KeyPlace> keys; // at its shift: each address of the group, in the section's order
    std::vector<KnownValue> known; // of the group's keys, each one the game could hold
};

// Whether those bytes stand at the address.
bool StandsAt(const Snapshot& snapshot, std::int64_t address, std::span<const std::uint8_t> bytes);

// The record sizes of the groups' tables, as the old build laid them out.
using RecordSizes = std::array<std::int64_t, std::size(kValueGroups)>;

inline std::int64_t RecordSizeOf(const RecordSizes& sizes, ValueGroup group) {
    return sizes[static_cast<std::size_t>(group)];
}

// Each group of each car of the file that has known values, in the file's order, placed by its
// known values that are rare in the image, each allowed to stand anywhere in its record. Two cars
// placed on one record are neither placed.
std::vector<KnownGroup> PlaceKnownCars(const Snapshot& snapshot, const PreviousBuild& previous,
                                       std::span<const KnownCar> known,
                                       const RecordSizes& recordSizes);

// Two cars are never placed on one record: where two groups' records overlap by more than half,
// the place is neither's.
void UnplaceSharedRecords(std::vector<KnownGroup>& groups, const PreviousBuild& previous,
                          const RecordSizes& sizes);

// The group placed at that shift, one of its nearly alike records, which the other cars' values
// told apart.
void PlaceAt(const Snapshot& snapshot, const PreviousBuild& previous, KnownGroup& group,
             std::int64_t shift, const RecordSizes& recordSizes);

} // namespace address_finder
