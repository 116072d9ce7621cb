// Any bytes as a rim preset file: the 29 values laid over zeros, and whether the sliders take them.
#include "fuzz/fuzz_check.h"
#include "rim_editor/rim_preset.h"
#include "rim_editor/rim_values.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using fuzz::Require;

// A slider takes a value exactly when it would show that value read from the game as itself.
std::optional<int> ExpectedOutOfRange(const rim_editor::RimPreset& preset) {
    for (int i = 0; i < rim_editor::kRimCount; ++i) {
        const int value = preset.rims[static_cast<std::size_t>(i)];
        if (rim_editor::SliderValue(static_cast<float>(value)) != value) return i;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::Bytes(data, size);
    const rim_editor::RimPreset preset = rim_editor::DecodeRimPreset(bytes);

    // Encoding gives the first 58 bytes back, with zeros where the file ended.
    std::array<std::uint8_t, rim_editor::kRimPresetBytes> record{};
    std::copy_n(bytes.begin(), std::min(size, record.size()), record.begin());
    Require(rim_editor::EncodeRimPreset(preset) == record,
            "the values encode back to the first 58 bytes, zeros beyond the end");
    Require(rim_editor::DecodeRimPreset(record).rims == preset.rims,
            "bytes after the 58th change nothing");

    for (std::size_t i = 0; i < preset.rims.size(); ++i) {
        const int low = record[2 * i], high = record[2 * i + 1];
        const int value = preset.rims[i];
        Require((value & 0xFF) == low && (value >> 8 & 0xFF) == high &&
                    (value < 0) == (high >= 0x80),
                "element i is the signed little-endian word at offset 2 i");
    }
    Require(rim_editor::FirstOutOfRange(preset) == ExpectedOutOfRange(preset),
            "the first value that no slider can take is the one named");
    return 0;
}
