// Value texts: any float shown and read back, and any text read as a number. The first byte picks
// the separator ("," for ",", ";" for ",,", anything else for "."); the next four are a float's
// bits; all but the first are also a text typed into a box.
#include "car_editor/value_text.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

using car_editor::ReadValueText;
using car_editor::ValueText;
using fuzz::Require;

bool SameFloat(std::optional<float> a, std::optional<float> b) {
    if (!a || !b) return !a && !b;
    return std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text with the separator as "." and nothing else changed.
std::string DotText(std::string text, std::string_view separator) {
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, at + 1))
        text.replace(at, separator.size(), ".");
    return text;
}

constexpr std::string_view kNumberCharacters = "0123456789+-eE.";

// The C library's reading of a text of number characters; nullopt when it does not take the
// whole text.
std::optional<double> LibraryReading(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

int DecimalExponent(double value) {
    // The last byte stays NUL and ends the text.
    std::array<char, 32> buffer{};
    std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, value,
                  std::chars_format::scientific);
    return std::atoi(std::strchr(buffer.data(), 'e') + 1);
}

// Seven digits tell floats apart only where the floats lie closer together than one unit of the
// seventh digit. Near the top of some decades they do not (below 1E+28 floats lie 1.2E+21 apart,
// the seventh digit steps by 1E+21): there the float nearest to a text may show another text.
bool SevenDigitsTellApart(float read, double shown) {
    const float magnitude = std::fabs(read);
    const double spacing = static_cast<double>(
        std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude);
    const double smaller = std::min(static_cast<double>(magnitude), std::fabs(shown));
    return spacing < std::pow(10.0, DecimalExponent(smaller) - 6);
}

int SignificantDigits(std::string_view text) {
    text = text.substr(0, text.find('E'));
    const std::size_t lead = text.find_first_of("123456789");
    if (lead == std::string_view::npos) return 0;
    int count = 0;
    for (char c : text.substr(lead))
        count += IsDigit(c);
    return count;
}

void CheckFiniteText(float value, const std::string& text, std::string_view separator) {
    Require(SignificantDigits(text) <= 7, "at most seven significant digits");
    Require((text.front() == '-') == std::signbit(value), "a leading \"-\" for negative values");
    const std::string mantissa = text.substr(0, text.find('E'));
    const bool hasSeparator = mantissa.find(separator) != std::string::npos;
    Require(!mantissa.ends_with(separator) && !(hasSeparator && mantissa.ends_with('0')),
            "no trailing zeros, and no separator without a digit after it");
    Require(!text.starts_with(separator) && !text.starts_with("-" + std::string(separator)),
            "a \"0\" before the separator for magnitudes below 1");

    const auto decimal = LibraryReading(DotText(text, separator));
    Require(decimal.has_value(), "the text is a plain decimal number");
    const double halfUnit = 0.5 * std::pow(10.0, DecimalExponent(value) - 6);
    // An exact half rounds away from zero, so the text may lie half a unit off; the slack covers
    // the double's own error in holding the text's value, some 1E-16 of it.
    Require(std::fabs(*decimal - value) <= halfUnit * (1 + 1e-6), "the seventh digit is rounded");
    const double magnitude = std::fabs(*decimal);
    if (magnitude >= 1e7) Require(text.find("E+") != std::string::npos, "exponent form from 1E+07");
    if (magnitude >= 1 && magnitude < 1e7)
        Require(text.find('E') == std::string::npos, "fixed form from 1 to below 1E+07");
}

// What a box shows reads back as the float that shows the same text, wherever seven digits tell
// floats apart; showing that float again and reading it gives the very same float.
void CheckShownAndReadBack(float value, std::string_view separator) {
    Require(car_editor::IsUnknownValue(value) == (value == 0.0f || std::isnan(value)),
            "zeros and NaNs, and nothing else, are unknown");
    const std::string text = ValueText(value, separator);
    Require(!text.empty(), "every float shows a text");
    if (std::isnan(value)) {
        Require(text == "NaN" && !ReadValueText(text, separator),
                "a NaN shows \"NaN\", not a number");
        return;
    }
    if (std::isfinite(value) && value != 0.0f) CheckFiniteText(value, text, separator);
    const auto read = ReadValueText(text, separator);
    Require(read.has_value(), "every shown text reads back");
    Require(std::isfinite(value) || *read == value, "an infinity reads back as itself");
    const bool number = std::isfinite(value) && value != 0.0f;
    if (number && !SevenDigitsTellApart(*read, *LibraryReading(DotText(text, separator)))) return;
    Require(ValueText(*read, separator) == text, "the float read back shows the same text");
    Require(SameFloat(ReadValueText(ValueText(*read, separator), separator), read),
            "a float read from a value text reads back as the same float");
}

// Numbers past the float range by more than the rounding can bring back.
constexpr double kBeyondFloats = 3.4028235677973366e38;

void CheckAgainstLibrary(const std::string& text, std::string_view separator,
                         std::optional<float> read) {
    // A point is only the separator's stand-in where it is not a character of its own.
    if (separator != "." && text.find('.') != std::string::npos) return;
    const std::string dotText = DotText(text, separator);
    if (dotText.find_first_not_of(kNumberCharacters) != std::string::npos) return;
    const auto library = LibraryReading(dotText);
    if (!library) {
        Require(!read, "only a number is read");
        return;
    }
    const double magnitude = std::fabs(*library);
    if (magnitude > kBeyondFloats * (1 + 1e-12)) {
        Require(!read, "a number beyond the float range is refused");
        return;
    }
    if (magnitude > std::numeric_limits<float>::max()) return; // at the edge of rounding
    Require(read.has_value(), "a number within the float range is read");
    const float nearest = static_cast<float>(*library);
    // Rounding through a double may miss the nearest float by one step, never more.
    Require(*read == nearest || std::nextafter(nearest, *read) == *read,
            "the text reads as the nearest float");
    Require(std::signbit(*read) == std::signbit(*library), "the sign is kept, also on zero");
}

void CheckRead(const std::string& text, std::string_view separator) {
    const auto read = ReadValueText(text, separator);
    Require(SameFloat(ReadValueText(" \t" + text + "\t ", separator), read),
            "blanks around the number change nothing");
    if (!text.empty() && IsDigit(text.front())) {
        Require(SameFloat(ReadValueText("+" + text, separator), read), "\"+\" changes nothing");
        const auto negated = read ? std::optional(-*read) : std::nullopt;
        Require(SameFloat(ReadValueText("-" + text, separator), negated),
                "\"-\" reads as the negative");
    }
    CheckAgainstLibrary(text, separator, read);
    if (read) CheckShownAndReadBack(*read, separator);
}

// "," and "." as most locales have them, and one of several characters, which a locale may have.
std::string_view Separator(std::uint8_t choice) {
    if (choice == ',') return ",";
    if (choice == ';') return ",,";
    return ".";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view separator = Separator(data[0]);
    const auto rest = fuzz::Bytes(data + 1, size - 1);
    if (rest.size() >= 4) {
        const auto bits = static_cast<std::uint32_t>(rest[0] | rest[1] << 8 | rest[2] << 16) |
                          static_cast<std::uint32_t>(rest[3]) << 24;
        CheckShownAndReadBack(std::bit_cast<float>(bits), separator);
    }
    CheckRead(fuzz::Text(rest), separator);
    return 0;
}
