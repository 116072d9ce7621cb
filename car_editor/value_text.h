#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace car_editor {

// What a text box shows for a float that the game did not give.
inline constexpr std::string_view kUnknown = "Unknown";

// Positive zero, negative zero and NaN: the game did not give the value.
bool IsUnknownValue(float value);

// The text in which a float is shown in a text box: at most seven significant digits, the
// exponent form from 1E+07 up and for very small magnitudes, and the user's decimal separator
// (which may be several characters).
std::string ValueText(float value, std::string_view decimalSeparator);

// Reads a text box back into the nearest float; nullopt when the text is not such a number or
// lies beyond the float range. A magnitude too small for any float reads as zero.
std::optional<float> ReadValueText(std::string_view text, std::string_view decimalSeparator);

} // namespace car_editor
