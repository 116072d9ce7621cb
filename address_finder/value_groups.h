#pragma once

#include "address_finder/settings_text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace address_finder {

// The values of a car that the game keeps together: its engine record, and its rims, which a game
// may keep in a table of their own. A patch moves each table by its own amount, and each table has
// its own record size, so each group of a car is placed on its own.
enum class ValueGroup : std::uint8_t { Engine, Rims };

inline constexpr ValueGroup kValueGroups[] = {ValueGroup::Engine, ValueGroup::Rims};

ValueGroup GroupOf(std::size_t key);

// What the player calls the group: "engine values", "rims".
std::string GroupName(ValueGroup group);

// The section's addresses of the group, in the section's order.
std::vector<CarAddress> GroupAddresses(const CarSection& section, ValueGroup group);

// Addresses from `begin` up to `end`.
struct Extent {
    std::int64_t begin = 0;
    std::int64_t end = 0;

    std::int64_t Length() const { return end - begin; }
    bool Overlaps(const Extent& other) const { return begin < other.end && other.begin < end; }
    Extent MovedBy(std::int64_t shift) const { return {begin + shift, end + shift}; }
};

// From the lowest address to the end of the highest value; addresses must not be empty.
Extent ExtentOf(std::span<const CarAddress> addresses);

// The size of the records of the group's table, as the old build laid its cars out: the greatest
// common divisor of the distances between the cars' values of one key; 0 when no two cars give a
// value of the same key. Only supported sections count: a section left out by an earlier search
// keeps addresses of a build before, which lie in no record of this one.
std::int64_t RecordSize(const PreviousBuild& previous, ValueGroup group);

// The memory of one record around values of that extent, as much before them as after, and no
// more than a record can be; the values alone when the record size is not known.
Extent RecordAround(const Extent& values, std::int64_t recordSize);

} // namespace address_finder
