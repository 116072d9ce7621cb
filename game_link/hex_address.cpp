/*
 * Turns hexadecimal text into a 32-bit address digit by digit, and throws an AddressError that
 * carries the whole text when it cannot.
 */
#include "game_link/hex_address.h"

namespace game_link {

AddressError::AddressError(std::string offendingText)
    : std::runtime_error("not a hexadecimal address: '" + offendingText + "'"),
      text_(std::move(offendingText)) {}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::uint32_t ParseHexAddress(std::string_view text) {
    if (text.empty()) throw AddressError(std::string(text));
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = HexDigitValue(c);
        if (digit < 0) throw AddressError(std::string(text));
        // "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value stays below 2^36 and cannot wrap, however long the
        // text.
        if (value > 0xFFFFFFFFu) throw AddressError(std::string(text));
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace game_link
