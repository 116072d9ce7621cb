/*
 * Checks that hexadecimal text either becomes a 32-bit address or is refused with an error that
 * carries the same text.
 */
#include "game_link/hex_address.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Without an address the text must be refused.
struct HexCase {
    const char* text;
    std::optional<std::uint32_t> address;
};

class HexAddressTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexAddressTest, ConvertsOrRefusesWithTheText) {
    const HexCase& c = GetParam();
    if (c.address) {
        EXPECT_EQ(game_link::ParseHexAddress(c.text), *c.address);
        return;
    }
    try {
        game_link::ParseHexAddress(c.text);
        FAIL() << "accepted '" << c.text << "'";
    } catch (const game_link::AddressError& e) {
        EXPECT_EQ(e.text(), c.text);
    }
}

// The value sets the limit, not the length: sixteen digits with leading zeros pass, while
// 100000000 is one too large. "123" is 256 + 32 + 3 = 291.
INSTANTIATE_TEST_SUITE_P(
    Table, HexAddressTest,
    testing::Values(HexCase{"0", 0u}, HexCase{"", std::nullopt}, HexCase{"0x668D30", std::nullopt},
                    HexCase{"668d30", 0x668D30u}, HexCase{"668D30", 0x668D30u},
                    HexCase{"123", 291u}, HexCase{" 1", std::nullopt}, HexCase{"1 ", std::nullopt},
                    HexCase{"-1", std::nullopt}, HexCase{"+1", std::nullopt},
                    HexCase{"FFFFFFFF", 0xFFFFFFFFu}, HexCase{"00000000FFFFFFFF", 0xFFFFFFFFu},
                    HexCase{"100000000", std::nullopt}, HexCase{"1G", std::nullopt},
                    HexCase{"6_8", std::nullopt}));

} // namespace
