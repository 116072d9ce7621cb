/*
 * Checks the text shown for a float and the reading of such text as a user may type it. Two tables
 * give exact expectations: ValueText rounds to seven significant digits and chooses the fixed or
 * the exponent form, and ReadValueText goes by the given separator and refuses text that isn't a
 * number as a whole. A sweep across the float range then ties the two together, measuring each
 * text against its float with helpers that parse it independently, then reading it back and
 * showing it again.
 */
#include "car_editor/value_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

using car_editor::IsUnknownValue;
using car_editor::ReadValueText;
using car_editor::ValueText;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The separators that the table texts are rewritten into; Windows allows several characters.
constexpr std::string_view kSeparators[] = {".", ",", ",,"};

// Goes character by character because a separator can be longer than the "." it replaces: "1.6"
// becomes "1,,6" with ",,".
std::string WithSeparator(std::string_view text, std::string_view separator) {
    std::string result;
    for (char c : text)
        result += c == '.' ? std::string(separator) : std::string(1, c);
    return result;
}

TEST(IsUnknownValueTest, ZerosAndNaNAreUnknown) {
    struct Case {
        float value;
        bool unknown;
    };
    // Both signs of zero and of NaN are unknown. The smallest denormal is not, so a test for
    // "nearly zero" would fail here, and neither is an infinity.
    const Case cases[] = {{0.0f, true},
                          {-0.0f, true},
                          {kNaN, true},
                          {-kNaN, true},
                          {1.0f, false},
                          {-1.0f, false},
                          {std::numeric_limits<float>::denorm_min(), false},
                          {-kInfinity, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsUnknownValue(c.value), c.unknown) << c.value;
}

struct TextCase {
    float value;
    const char* text; // with "." as separator
};

class ValueTextTest : public testing::TestWithParam<TextCase> {};

// The digits must not depend on the separator, so one table text serves for all three.
TEST_P(ValueTextTest, ShowsSevenDigitsInEverySeparator) {
    for (std::string_view separator : kSeparators)
        EXPECT_EQ(ValueText(GetParam().value, separator), WithSeparator(GetParam().text, separator))
            << "separator '" << separator << "'";
}

// The form is chosen after rounding: 9.9999997e-7 rounds up to 1E-06 and so is shown fixed. The
// count of decimals decides for the small ones: 0.0000015 needs seven and stays fixed, while
// 1.25E-06 would need eight and 1.234567E-03 nine.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueTextTest,
    testing::Values(
        // Plain numbers, no trailing zeros, no separator without a digit after it.
        TextCase{150.0f, "150"}, TextCase{1.6f, "1.6"}, TextCase{0.5f, "0.5"},
        TextCase{-2.5f, "-2.5"}, TextCase{0.1f, "0.1"}, TextCase{123.45678f, "123.4568"},
        TextCase{1000000.0f, "1000000"}, TextCase{9999999.0f, "9999999"},
        TextCase{0.1234567f, "0.1234567"},
        // Exact halves round away from zero, unlike printf.
        TextCase{654322.25f, "654322.3"}, TextCase{-654322.25f, "-654322.3"},
        TextCase{1234.5625f, "1234.563"},
        // A carry through all seven digits moves the leading digit.
        TextCase{99999.9961f, "100000"}, TextCase{9.9999997e-7f, "0.000001"},
        // The exponent form from 1E+07 up, after the rounding.
        TextCase{1e7f, "1E+07"}, TextCase{9999999.5f, "1E+07"}, TextCase{1.5e7f, "1.5E+07"},
        TextCase{12345678.0f, "1.234568E+07"}, TextCase{-1e7f, "-1E+07"}, TextCase{1e20f, "1E+20"},
        TextCase{std::numeric_limits<float>::max(), "3.402823E+38"},
        // Small magnitudes: fixed while the leading digit is at 1E-06 or above and at most
        // seven decimals are needed.
        TextCase{0.00001f, "0.00001"}, TextCase{0.0000015f, "0.0000015"},
        TextCase{0.000001f, "0.000001"}, TextCase{1.25e-6f, "1.25E-06"},
        TextCase{0.001234567f, "1.234567E-03"}, TextCase{1e-7f, "1E-07"},
        TextCase{-1.5e-38f, "-1.5E-38"},
        TextCase{std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        // Values that callers show as "Unknown", or that the game hardly gives.
        TextCase{kInfinity, "Infinity"}, TextCase{-kInfinity, "-Infinity"}, TextCase{0.0f, "0"},
        TextCase{-0.0f, "0"}, TextCase{kNaN, "NaN"}));

struct ReadCase {
    const char* text;
    const char* separator;
    // No value means that the text must be refused.
    std::optional<float> value;
};

class ReadValueTextTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadValueTextTest, ReadsTheNearestFloatOrNothing) {
    const ReadCase& c = GetParam();
    std::optional<float> value = ReadValueText(c.text, c.separator);
    ASSERT_EQ(value, c.value) << "'" << c.text << "' with '" << c.separator << "'";
    // The equality above takes -0.0 and 0.0 for the same, so the sign is compared by itself.
    // c.value can be read here because the assertion has shown that both hold a value.
    if (value) {
        EXPECT_EQ(std::signbit(*value), std::signbit(*c.value)) << c.text;
    }
}

// The separator is matched whole: "1.5" is refused with "," and "1,5" with ",,". Blanks are
// allowed around the number but not inside it, and digits may be absent on one side of the
// separator but not on both. A zero stays zero whatever its exponent, as in "0e99999". Infinity is
// read just in the spelling that ValueText gives, so "inf" and "+Infinity" are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadValueTextTest,
    testing::Values(
        ReadCase{"1.5", ".", 1.5f}, ReadCase{"1,5", ",", 1.5f}, ReadCase{"1,,5", ",,", 1.5f},
        ReadCase{"1,5", ".", std::nullopt}, ReadCase{"1.5", ",", std::nullopt},
        ReadCase{"1,5", ",,", std::nullopt}, ReadCase{" \t-2.5\t ", ".", -2.5f},
        ReadCase{"+3", ".", 3.0f}, ReadCase{"1.", ".", 1.0f}, ReadCase{",5", ",", 0.5f},
        ReadCase{"123.4568", ".", 123.4568f}, ReadCase{"0.1234567890123", ".", 0.12345679f},
        ReadCase{"007", ".", 7.0f}, ReadCase{"-0", ".", -0.0f},
        // The exponent form, as shown and as typed.
        ReadCase{"1E+07", ".", 1e7f}, ReadCase{"1,5E+07", ",", 1.5e7f},
        ReadCase{"1.5e-3", ".", 0.0015f}, ReadCase{"2E3", ".", 2000.0f},
        ReadCase{"1.401298E-45", ".", std::numeric_limits<float>::denorm_min()},
        ReadCase{"3.402823E+38", ".", 3.402823e38f}, ReadCase{"Infinity", ".", kInfinity},
        ReadCase{" -Infinity ", ",", -kInfinity},
        // Beyond the float range: refused; below the smallest float: zero of the sign.
        ReadCase{"1E39", ".", std::nullopt}, ReadCase{"-3.5E+38", ".", std::nullopt},
        ReadCase{"1e99999999999999999999", ".", std::nullopt},
        ReadCase{"1000000000000000000000000000000000000000000000e-5", ".", std::nullopt},
        ReadCase{"1E-50", ".", 0.0f}, ReadCase{"-1E-50", ".", -0.0f},
        ReadCase{"1e-99999999999999999999", ".", 0.0f},
        ReadCase{"0.0000000000000000000000000000000000000000000000000001", ".", 0.0f},
        ReadCase{"0e99999", ".", 0.0f},
        // Not a number.
        ReadCase{"", ".", std::nullopt}, ReadCase{" \t ", ".", std::nullopt},
        ReadCase{".", ".", std::nullopt}, ReadCase{"-", ".", std::nullopt},
        ReadCase{"1,000.5", ".", std::nullopt}, ReadCase{"1 000", ".", std::nullopt},
        ReadCase{"1.2.3", ".", std::nullopt}, ReadCase{"--1", ".", std::nullopt},
        ReadCase{"- 1", ".", std::nullopt}, ReadCase{"0x10", ".", std::nullopt},
        ReadCase{"1e", ".", std::nullopt}, ReadCase{"1E+", ".", std::nullopt},
        ReadCase{"E5", ".", std::nullopt}, ReadCase{"1e5.5", ".", std::nullopt},
        ReadCase{"1.5x", ".", std::nullopt}, ReadCase{"Unknown", ".", std::nullopt},
        ReadCase{"NaN", ".", std::nullopt}, ReadCase{"inf", ".", std::nullopt},
        ReadCase{"infinity", ".", std::nullopt}, ReadCase{"+Infinity", ".", std::nullopt}));

// std::from_chars knows no decimal separator but ".". Replacing the first match is enough, as a
// shown number has one separator at most.
std::string DotText(std::string_view text, std::string_view separator) {
    std::string result(text);
    if (std::size_t at = result.find(separator); at != std::string::npos)
        result.replace(at, separator.size(), ".");
    return result;
}

// Counts from the first non-zero digit, so the zeros that lead "0.00001" don't count and it has
// one digit. Zeros after that digit do count: "1000000" has seven.
int SignificantDigits(std::string_view text) {
    // The digits of the exponent are no part of the precision. Without an 'E', find gives npos and
    // the whole text stays.
    text = text.substr(0, text.find('E'));
    std::size_t lead = text.find_first_of("123456789");
    if (lead == std::string_view::npos) return 0;
    int count = 0;
    for (char c : text.substr(lead))
        count += c >= '0' && c <= '9';
    return count;
}

// Takes the exponent from the scientific text, 150 giving "1.5e+02" and so 2. A logarithm could
// round to the wrong side next to a power of ten.
int DecimalExponent(float value) {
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                              std::chars_format::scientific)
                    .ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    text.remove_prefix(text.find('e') + 1);
    // std::from_chars refuses a leading plus but reads a minus.
    if (text.front() == '+') text.remove_prefix(1);
    int exponent = 0;
    std::from_chars(text.data(), text.data() + text.size(), exponent);
    return exponent;
}

// The text holds value to seven significant digits, and reading it back gives a float that
// shows as the same text.
testing::AssertionResult ShowsAndReadsBack(float value, std::string_view separator) {
    std::string text = ValueText(value, separator);
    auto failure = [&] {
        return testing::AssertionFailure() << "value " << value << " (bits 0x" << std::hex
                                           << std::bit_cast<std::uint32_t>(value) << ") shows '"
                                           << text << "' with '" << separator << "': ";
    };
    if (SignificantDigits(text) > 7) return failure() << "more than seven digits";

    std::string dotText = DotText(text, separator);
    double decimal = 0;
    std::from_chars(dotText.data(), dotText.data() + dotText.size(), decimal);
    // The seventh digit of value stands for 10^(exponent - 6), and rounding may be off by half of
    // that: for 150, 0.00005. The small margin below covers the rounding of this arithmetic where
    // the error is exactly half a unit, as for 9999999.5 shown as 1E+07.
    double halfUnit = 0.5 * std::pow(10.0, DecimalExponent(value) - 6);
    if (std::fabs(decimal - value) > halfUnit * (1 + 1e-9)) return failure() << "too far off";

    std::optional<float> read = ReadValueText(text, separator);
    if (!read) return failure() << "does not read back";
    // The texts are compared, not the floats, since seven digits can't tell all floats apart:
    // 654322.25 shows as "654322.3", which reads back as 654322.3125 and shows the same again.
    if (ValueText(*read, separator) != text)
        return failure() << "reads back as " << *read << ", which shows '"
                         << ValueText(*read, separator) << "'";
    return testing::AssertionSuccess();
}

TEST(ValueTextRoundTripTest, EveryFiniteFloatReadsBackWithinSevenDigits) {
    // A prime stride visits every exponent with varied mantissa bits, both signs.
    constexpr std::uint64_t kStride = 42929;
    int checked = 0;
    // The counter has 64 bits because a 32-bit one could never exceed 0xFFFFFFFF and the loop
    // would not end. It starts at the smallest denormal, bits 1.
    for (std::uint64_t bits = 1; bits <= 0xFFFFFFFFu; bits += kStride) {
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        // Infinities and NaN have no digits to measure, and zero has no leading digit; the tables
        // cover them.
        if (!std::isfinite(value) || value == 0.0f) continue;
        for (std::string_view separator : {".", ","})
            ASSERT_TRUE(ShowsAndReadsBack(value, separator));
        ++checked;
    }
    // The stride gives about 100,000 patterns, and about one in 256 is an infinity or NaN. A lower
    // count would mean that the sweep had skipped finite values.
    EXPECT_GT(checked, 99000);
}

} // namespace
