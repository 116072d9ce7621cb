#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace game_link {

// A settings value that should be a game address but is not hexadecimal text.
class AddressError : public std::runtime_error {
  public:
    explicit AddressError(std::string offendingText);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// Reads a whole text of hex digits (either case, no prefix, sign or blank) as a 32-bit address.
// Throws AddressError for an empty text, any other character, or a value beyond 32 bits.
std::uint32_t ParseHexAddress(std::string_view text);

} // namespace game_link
