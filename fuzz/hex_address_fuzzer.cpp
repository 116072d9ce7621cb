// Any text as a Settings.ini address: converted to the value of its digits, or refused with itself.
#include "fuzz/fuzz_check.h"
#include "game_link/game_monitor.h"
#include "game_link/hex_address.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace {

using fuzz::Require;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Hex digits in lower case without leading zeros ("0" for zero): how the text's value reads.
std::string Canonical(std::string_view digits) {
    std::string text;
    for (char c : digits.substr(std::min(digits.find_first_not_of('0'), digits.size())))
        text += Lower(c);
    return text.empty() ? "0" : text;
}

// Only a whole text of hex digits whose value has at most eight digits is an address.
bool IsAddressText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsHexDigit) &&
           Canonical(text).size() <= 8;
}

void CheckConverted(const std::string& text, std::uint32_t address) {
    Require(IsAddressText(text), "only a text of at most eight significant hex digits converts");
    std::array<char, 8> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), address, 16).ptr;
    Require(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())) ==
                Canonical(text),
            "the address has the value that its digits say");
    Require(game_link::CarCodeAddress(text) ==
                (address != 0 ? address : settings::kDefaultCarCodeAddress),
            "a car code address of 0 is the usual place, any other is itself");
}

void CheckRefused(const std::string& text, const game_link::AddressError& error) {
    Require(!IsAddressText(text), "a text of hex digits that fits in 32 bits converts");
    Require(error.text() == text, "the refusal carries the text as it was");
    // what() is a C string: a NUL ends it early.
    const std::string reason = "not a hexadecimal address: '" + text + "'";
    Require(error.what() == reason.substr(0, reason.find('\0')),
            "the refusal's reason quotes the text");
    Require(game_link::BadAddressMessage("VersionOffset", error.text()) ==
                "VersionOffset '" + text + "' in Settings.ini is not a hexadecimal address.",
            "the player's message quotes the key and the text whole");
    try {
        game_link::CarCodeAddress(text);
        Require(false, "a text that is no address gives no car code address");
    } catch (const game_link::AddressError& carCodeError) {
        Require(carCodeError.text() == text, "the car code address's refusal carries the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(fuzz::Bytes(data, size));
    std::uint32_t address = 0;
    try {
        address = game_link::ParseHexAddress(text);
    } catch (const game_link::AddressError& error) {
        CheckRefused(text, error);
        return 0;
    }
    CheckConverted(text, address);
    return 0;
}
