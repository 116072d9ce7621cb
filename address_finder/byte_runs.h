#pragma once

#include "address_finder/address_keys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace address_finder {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kTopBits = kEachByte * 0x80;

// Eight bytes at once, the first one lowest.
inline std::uint64_t LoadWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int i = 7; i >= 0; --i)
            word = word << 8 | bytes[i];
    }
    return word;
}

// Bytes tested eight at a time: for each byte, whether its value lies in one of at most two runs
// (ends at most 127), with no carry from one byte into the next.
class ByteRunTest {
  public:
    explicit ByteRunTest(std::span<const ByteRange> runs) {
        // A missing run, from 1 up to 0, holds no byte.
        std::array<ByteRange, 2> two = {ByteRange{1, 0}, ByteRange{1, 0}};
        std::copy_n(runs.begin(), std::min(runs.size(), two.size()), two.begin());
        for (std::size_t i = 0; i < two.size(); ++i) {
            atMostHigh_[i] = kEachByte * (0x80u + two[i].high);
            atLeastLow_[i] = kEachByte * (0x80u - two[i].low);
        }
    }

    // The bytes of the word that lie in a run: the top bit of each is set.
    std::uint64_t In(std::uint64_t word) const {
        const std::uint64_t low7 = word & (kEachByte * 0x7F);
        // The top bit of a byte of (atMostHigh - low7) is set when its value is at most the run's
        // high end; of (low7 + atLeastLow) when it is at least the low end.
        const std::uint64_t inRuns = ((atMostHigh_[0] - low7) & (low7 + atLeastLow_[0])) |
                                     ((atMostHigh_[1] - low7) & (low7 + atLeastLow_[1]));
        return inRuns & ~word & kTopBits;
    }

  private:
    std::array<std::uint64_t, 2> atMostHigh_{};
    std::array<std::uint64_t, 2> atLeastLow_{};
};

} // namespace address_finder
