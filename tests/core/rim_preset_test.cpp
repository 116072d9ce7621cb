/*
 * Pins down the byte form of a rim preset: 29 signed 16-bit values, each at twice its index, low
 * byte first. The encoder is held against bytes written out by hand and the decoder must turn them
 * back, so a mistake shared by both can't pass as a good round trip. The decoder also gets buffers
 * that are too short or too long, and the range check must name the first slider whose value lies
 * outside 0 to 24.
 */
#include "rim_editor/rim_preset.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using rim_editor::DecodeRimPreset;
using rim_editor::EncodeRimPreset;
using rim_editor::kRimPresetBytes;
using rim_editor::RimPreset;

// One slider is set at a time and the whole array compared, so a stray byte elsewhere shows too.
// Slider 5 at 12 gives 0x0C at byte 10 and zeros around it.
TEST(RimPresetLayout, PutsSliderIAtOffsetTwoI) {
    for (std::size_t i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        RimPreset preset;
        preset.rims[i] = 12;
        std::array<std::uint8_t, kRimPresetBytes> expected{};
        expected[2 * i] = 0x0C;
        EXPECT_EQ(EncodeRimPreset(preset), expected);
        EXPECT_EQ(DecodeRimPreset(expected).rims, preset.rims);
    }
}

TEST(RimPresetLayout, StoresSixteenBitTwosComplementLowByteFirst) {
    struct ValueCase {
        std::int16_t value;
        std::uint8_t low, high;
    };
    // -1 has two equal bytes and can't tell their order; -2 and 0x1234 can.
    const ValueCase cases[] = {{24, 0x18, 0x00},
                               {-1, 0xFF, 0xFF},
                               {-2, 0xFE, 0xFF},
                               {0x1234, 0x34, 0x12},
                               {std::numeric_limits<std::int16_t>::min(), 0x00, 0x80},
                               {std::numeric_limits<std::int16_t>::max(), 0xFF, 0x7F}};
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.value);
        RimPreset preset;
        preset.rims[28] = c.value;
        const auto bytes = EncodeRimPreset(preset);
        EXPECT_EQ(bytes[56], c.low);
        EXPECT_EQ(bytes[57], c.high);
        EXPECT_EQ(DecodeRimPreset(bytes).rims[28], c.value);
    }
}

// Every element has a distinct non-zero low and high byte, so a misplaced byte shows.
RimPreset DistinctRims() {
    RimPreset preset;
    // 257 is 0x0101, so both bytes of element i hold i + 1. The largest value, 7453 or 0x1D1D,
    // still fits 16 bits.
    for (std::size_t i = 0; i < 29; ++i)
        preset.rims[i] = static_cast<std::int16_t>(257 * (i + 1));
    return preset;
}

TEST(RimPresetDecode, ShortBuffersLeaveTheRestZero) {
    const RimPreset original = DistinctRims();
    const auto full = EncodeRimPreset(original);
    for (std::size_t size = 0; size <= kRimPresetBytes; ++size) {
        SCOPED_TRACE(size);
        RimPreset expected;
        for (std::size_t i = 0; i < size / 2; ++i)
            expected.rims[i] = original.rims[i];
        // An odd size cuts an element after its low byte, which is kept with a high byte of zero.
        // With 5 bytes, elements 0 and 1 are whole and element 2 is 3 instead of 771.
        if (size % 2 == 1) expected.rims[size / 2] = static_cast<std::int16_t>(size / 2 + 1);
        EXPECT_EQ(DecodeRimPreset(std::span(full).first(size)).rims, expected.rims);
    }
}

TEST(RimPresetDecode, IgnoresBytesAfterTheRecord) {
    const RimPreset original = DistinctRims();
    const auto full = EncodeRimPreset(original);
    std::vector<std::uint8_t> longer(full.begin(), full.end());
    longer.insert(longer.end(), {0xAB, 0xCD, 0xEF});
    EXPECT_EQ(DecodeRimPreset(longer).rims, original.rims);
}

TEST(RimPresetRange, FindsTheFirstValueNoSliderCanTake) {
    struct RangeCase {
        std::int16_t value;
        bool fits;
    };
    const RangeCase cases[] = {{-1, false},
                               {0, true},
                               {24, true},
                               {25, false},
                               {std::numeric_limits<std::int16_t>::min(), false},
                               {std::numeric_limits<std::int16_t>::max(), false}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.value);
        RimPreset preset;
        // The other sliders stand at the upper bound, so the one at 17 alone decides the answer.
        preset.rims.fill(24);
        preset.rims[17] = c.value;
        EXPECT_EQ(rim_editor::FirstOutOfRange(preset), c.fits ? std::nullopt : std::optional(17));
    }

    // The lowest index wins, whether its value is too large or too small.
    RimPreset twoBad;
    twoBad.rims[3] = 25;
    twoBad.rims[9] = -1;
    EXPECT_EQ(rim_editor::FirstOutOfRange(twoBad), 3);
    twoBad.rims[0] = -5;
    EXPECT_EQ(rim_editor::FirstOutOfRange(twoBad), 0);
}

} // namespace
