#include "rim_editor/rim_preset.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using mod_LFS::DecodeRimPreset;
using mod_LFS::EncodeRimPreset;
using mod_LFS::kRimPresetBytes;
using mod_LFS::RimPreset;

TEST(RimPresetLayout, PutsSliderIAtOffsetTwoI) {
    for (std::size_t i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        RimPreset preset;
        preset.intRims[i] = 12;
        std::array<std::uint8_t, kRimPresetBytes> expected{};
        expected[2 * i] = 0x0C;
        EXPECT_EQ(EncodeRimPreset(preset), expected);
        EXPECT_EQ(DecodeRimPreset(expected).intRims, preset.intRims);
    }
}

TEST(RimPresetLayout, StoresSixteenBitTwosComplementLowByteFirst) {
    struct ValueCase {
        std::int16_t value;
        std::uint8_t low, high;
    };
    const ValueCase cases[] = {{24, 0x18, 0x00},
                               {-1, 0xFF, 0xFF},
                               {-2, 0xFE, 0xFF},
                               {0x1234, 0x34, 0x12},
                               {std::numeric_limits<std::int16_t>::min(), 0x00, 0x80},
                               {std::numeric_limits<std::int16_t>::max(), 0xFF, 0x7F}};
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.value);
        RimPreset preset;
        preset.intRims[28] = c.value;
        const auto bytes = EncodeRimPreset(preset);
        EXPECT_EQ(bytes[56], c.low);
        EXPECT_EQ(bytes[57], c.high);
        EXPECT_EQ(DecodeRimPreset(bytes).intRims[28], c.value);
    }
}

// Every element has a distinct non-zero low and high byte, so a misplaced byte shows.
RimPreset DistinctRims() {
    RimPreset preset;
    for (std::size_t i = 0; i < 29; ++i)
        preset.intRims[i] = static_cast<std::int16_t>(257 * (i + 1));
    return preset;
}

TEST(RimPresetDecode, ShortBuffersLeaveTheRestZero) {
    const RimPreset original = DistinctRims();
    const auto full = EncodeRimPreset(original);
    for (std::size_t size = 0; size <= kRimPresetBytes; ++size) {
        SCOPED_TRACE(size);
        RimPreset expected;
        for (std::size_t i = 0; i < size / 2; ++i)
            expected.intRims[i] = original.intRims[i];
        if (size % 2 == 1) expected.intRims[size / 2] = static_cast<std::int16_t>(size / 2 + 1);
        EXPECT_EQ(DecodeRimPreset(std::span(full).first(size)).intRims, expected.intRims);
    }
}

TEST(RimPresetDecode, IgnoresBytesAfterTheRecord) {
    const RimPreset original = DistinctRims();
    const auto full = EncodeRimPreset(original);
    std::vector<std::uint8_t> longer(full.begin(), full.end());
    longer.insert(longer.end(), {0xAB, 0xCD, 0xEF});
    EXPECT_EQ(DecodeRimPreset(longer).intRims, original.intRims);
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
        preset.intRims.fill(24);
        preset.intRims[17] = c.value;
        EXPECT_EQ(mod_LFS::FirstOutOfRange(preset), c.fits ? std::nullopt : std::optional(17));
    }

    RimPreset twoBad;
    twoBad.intRims[3] = 25;
    twoBad.intRims[9] = -1;
    EXPECT_EQ(mod_LFS::FirstOutOfRange(twoBad), 3);
    twoBad.intRims[0] = -5;
    EXPECT_EQ(mod_LFS::FirstOutOfRange(twoBad), 0);
}

} // namespace
