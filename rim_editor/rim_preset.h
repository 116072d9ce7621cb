#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rim_editor {

inline constexpr std::size_t kRimPresetBytes = 58;

// One rim preset file (.pwrp): element i is the value of rim slider i.
struct RimPreset {
    std::array<std::int16_t, 29> rims{};
};

// Element i at offset 2 * i, 16-bit two's complement, little-endian; no header.
std::array<std::uint8_t, kRimPresetBytes> EncodeRimPreset(const RimPreset& preset);

// Lays up to 58 bytes over 29 zeros: elements the bytes do not reach stay 0 (a lone last byte
// sets only a low byte), and bytes after the 58th are ignored.
RimPreset DecodeRimPreset(std::span<const std::uint8_t> bytes);

// The index of the first element that a rim slider (0 to 24) cannot take, or nullopt.
std::optional<int> FirstOutOfRange(const RimPreset& preset);

} // namespace rim_editor
