/*
 * Answers reads from a recorded memory image by finding the one region that holds the wanted
 * range. The public reads all go through BytesIn and give nullopt when the range is not held
 * whole, and the spans they return point into the regions' own bytes. The lookup is a binary
 * search, so it needs the order that IsWellFormed checks.
 */
#include "address_finder/snapshot.h"

#include "address_finder/address_keys.h"

#include <algorithm>

namespace address_finder {

std::optional<std::span<const std::uint8_t>> Snapshot::Bytes(std::uint64_t address,
                                                             std::size_t size) const {
    return BytesIn(address, size, false);
}

std::optional<std::span<const std::uint8_t>> Snapshot::WritableBytes(std::uint64_t address,
                                                                     std::size_t size) const {
    return BytesIn(address, size, true);
}

std::optional<std::span<const std::uint8_t>>
Snapshot::BytesIn(std::uint64_t address, std::size_t size, bool writableOnly) const {
    // The last region starting at or below the address is the only one that can hold it.
    const auto after = std::upper_bound(
        regions.begin(), regions.end(), address,
        [](std::uint64_t wanted, const MemoryRegion& region) { return wanted < region.base; });
    // Every region starts above the address, or there are none.
    if (after == regions.begin()) return std::nullopt;
    const MemoryRegion& region = *std::prev(after);
    if (writableOnly && !region.writable) return std::nullopt;
    const std::uint64_t offset = address - region.base;
    // The offset is checked first so that the subtraction cannot wrap. With 16 bytes held, offset
    // 12 allows sizes up to 4, and offset 16 only an empty span.
    if (offset > region.bytes.size() || size > region.bytes.size() - offset) return std::nullopt;
    return std::span<const std::uint8_t>(region.bytes).subspan(offset, size);
}

std::optional<std::uint8_t> Snapshot::Byte(std::uint64_t address) const {
    const auto bytes = Bytes(address, 1);
    if (!bytes) return std::nullopt;
    return (*bytes)[0];
}

std::optional<float> Snapshot::Float(std::uint64_t address) const {
    const auto bytes = Bytes(address, 4);
    if (!bytes) return std::nullopt;
    return FloatFromBytes(*bytes);
}

bool IsWellFormed(const Snapshot& snapshot) {
    // The lowest base the next region may have; a region may start exactly where the last one
    // ended.
    std::uint64_t free = 0;
    for (const MemoryRegion& region : snapshot.regions) {
        if (region.base < free || region.End() > (std::uint64_t{1} << 32)) return false;
        free = region.End();
    }
    return true;
}

} // namespace address_finder
