#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace address_finder {

// One committed, readable region of the game's main image as it was read. The game is a 32-bit
// program: every address fits in 32 bits.
struct MemoryRegion {
    std::uint32_t base = 0;
    std::vector<std::uint8_t> bytes;
    bool writable = false;

    // One past the last address, which may be 2^32 itself.
    std::uint64_t End() const { return std::uint64_t{base} + bytes.size(); }
};

// The game's memory at one moment: regions sorted by address, none overlapping another.
struct Snapshot {
    std::vector<MemoryRegion> regions;

    // The `size` bytes at `address`, all within one region; nullopt for memory not held.
    std::optional<std::span<const std::uint8_t>> Bytes(std::uint64_t address,
                                                       std::size_t size) const;
    // The same, only where the game may write: a car's values are where the game changes them.
    std::optional<std::span<const std::uint8_t>> WritableBytes(std::uint64_t address,
                                                               std::size_t size) const;
    std::optional<std::uint8_t> Byte(std::uint64_t address) const;
    std::optional<float> Float(std::uint64_t address) const;
    // Whether the whole range lies in one region.
    bool Holds(std::uint64_t address, std::size_t size) const {
        return Bytes(address, size).has_value();
    }

  private:
    std::optional<std::span<const std::uint8_t>> BytesIn(std::uint64_t address, std::size_t size,
                                                         bool writableOnly) const;
};

// Sorted, not overlapping, and below 2^32: what the search relies on.
bool IsWellFormed(const Snapshot& snapshot);

} // namespace address_finder
