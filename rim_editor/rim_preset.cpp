/*
 * Turns rim values into a fixed 58-byte record and back, and finds the first value outside the
 * slider range, a check that decoding leaves to its caller.
 */
#include "rim_editor/rim_preset.h"

#include "rim_editor/rim_values.h"

#include <algorithm>

namespace rim_editor {

std::array<std::uint8_t, kRimPresetBytes> EncodeRimPreset(const RimPreset& preset) {
    std::array<std::uint8_t, kRimPresetBytes> bytes{};
    for (std::size_t i = 0; i < preset.rims.size(); ++i) {
        // The unsigned copy keeps sign bits out of the shift: -2 becomes 0xFFFE and is stored as
        // FE FF.
        const auto bits = static_cast<std::uint16_t>(preset.rims[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(bits);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    return bytes;
}

RimPreset DecodeRimPreset(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kRimPresetBytes> record{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    RimPreset preset;
    for (std::size_t i = 0; i < preset.rims.size(); ++i) {
        // The cast brings the sign back: bytes FF FF combine to 65535 and become -1, which
        // FirstOutOfRange then reports.
        preset.rims[i] = static_cast<std::int16_t>(record[2 * i] | record[2 * i + 1] << 8);
    }
    return preset;
}

std::optional<int> FirstOutOfRange(const RimPreset& preset) {
    const auto& rims = preset.rims;
    const auto found = std::find_if(rims.begin(), rims.end(), [](std::int16_t value) {
        return value < rim_editor::kSliderMin || value > rim_editor::kSliderMax;
    });
    if (found == rims.end()) return std::nullopt;
    return static_cast<int>(found - rims.begin());
}

} // namespace rim_editor
