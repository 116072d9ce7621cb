#include "car_editor/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace car_editor {

namespace {

constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";
constexpr std::size_t kSignificantDigits = 7;

// A positive number as d.ddd... x 10^exponent, its digits without trailing zeros.
struct Decimal {
    std::string digits;
    int exponent;
};

void DropTrailingZeros(std::string& digits) {
    digits.erase(digits.find_last_not_of('0') + 1);
}

// Adds one unit in the last digit; 9999999 carries into 1 of the next power of ten.
void RoundUp(Decimal& decimal) {
    std::string& digits = decimal.digits;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++decimal.exponent;
        return;
    }
    ++digits[i - 1];
}

// The float's exact decimal expansion. A float is a whole number of 24 bits times a power of two,
// and 2^-k is 5^k / 10^k: its digits are those of a whole number, counted in base 10^9 limbs, the
// least significant first.
Decimal ExactDecimal(float magnitude) {
    int binaryExponent = 0;
    const float fraction = std::frexp(magnitude, &binaryExponent);
    constexpr int kMantissaBits = std::numeric_limits<float>::digits;
    std::vector<std::uint32_t> limbs{
        static_cast<std::uint32_t>(std::ldexp(fraction, kMantissaBits))};
    binaryExponent -= kMantissaBits;
    const auto multiplyBy = [&limbs](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % 1'000'000'000);
            carry = product / 1'000'000'000;
        }
        if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
    };
    // By as many twos or fives at once as keep a limb's product within 64 bits.
    constexpr int kTwosAtOnce = 29;
    constexpr int kFivesAtOnce = 13;
    for (int left = std::abs(binaryExponent); left > 0;) {
        const int count = std::min(left, binaryExponent > 0 ? kTwosAtOnce : kFivesAtOnce);
        std::uint32_t factor = 1;
        for (int i = 0; i < count; ++i)
            factor *= binaryExponent > 0 ? 2 : 5;
        multiplyBy(factor);
        left -= count;
    }

    std::string digits = std::to_string(limbs.back());
    for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
        const std::string part = std::to_string(*limb);
        digits.append(9 - part.size(), '0').append(part);
    }
    const int exponent = static_cast<int>(digits.size()) - 1 + std::min(binaryExponent, 0);
    return {std::move(digits), exponent};
}

// printf rounds exact halves to even; the value text rounds them away from zero, so the rounding
// starts from the float's exact decimal expansion.
Decimal SevenDigits(float magnitude) {
    Decimal exact = ExactDecimal(magnitude);
    exact.digits.resize(std::max(exact.digits.size(), kSignificantDigits + 1), '0');
    Decimal decimal{exact.digits.substr(0, kSignificantDigits), exact.exponent};
    if (exact.digits[kSignificantDigits] >= '5') RoundUp(decimal);
    DropTrailingZeros(decimal.digits);
    return decimal;
}

// Fixed form below 1E+07, and for small magnitudes while the leading digit is at 1E-06 or above
// and no more than seven decimals are needed.
bool ShowsFixed(const Decimal& decimal) {
    int decimals = static_cast<int>(decimal.digits.size()) - 1 - decimal.exponent;
    return decimal.exponent < 7 && decimal.exponent >= -6 && decimals <= 7;
}

std::string FixedText(const Decimal& decimal, std::string_view separator) {
    std::string whole;
    std::string fraction;
    if (decimal.exponent >= 0) {
        std::size_t wholeDigits = static_cast<std::size_t>(decimal.exponent) + 1;
        whole = decimal.digits.substr(0, wholeDigits);
        whole.resize(wholeDigits, '0');
        if (decimal.digits.size() > wholeDigits) fraction = decimal.digits.substr(wholeDigits);
    } else {
        whole = "0";
        fraction =
            std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + decimal.digits;
    }
    if (fraction.empty()) return whole;
    return whole + std::string(separator) + fraction;
}

std::string ExponentText(const Decimal& decimal, std::string_view separator) {
    std::string text(1, decimal.digits[0]);
    if (decimal.digits.size() > 1) text.append(separator).append(decimal.digits, 1);
    text += decimal.exponent < 0 ? "E-" : "E+";
    std::string exponentDigits = std::to_string(std::abs(decimal.exponent));
    if (exponentDigits.size() < 2) text += '0';
    return text + exponentDigits;
}

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits at the front of text and moves text past it.
std::string_view TakeDigits(std::string_view& text) {
    std::size_t count = 0;
    while (count < text.size() && IsDigit(text[count]))
        ++count;
    std::string_view digits = text.substr(0, count);
    text.remove_prefix(count);
    return digits;
}

// Reads an optional sign at the front of text and moves text past it; true for "-".
bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '-' && text.front() != '+')) return false;
    bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

// A number written as the value text writes it, split into its parts.
struct NumberText {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
    bool exponentNegative = false;
    std::string_view exponent;
};

std::optional<NumberText> ScanNumber(std::string_view text, std::string_view separator) {
    NumberText number;
    number.negative = TakeSign(text);
    number.whole = TakeDigits(text);
    if (text.starts_with(separator)) {
        text.remove_prefix(separator.size());
        number.fraction = TakeDigits(text);
    }
    if (number.whole.empty() && number.fraction.empty()) return std::nullopt;
    if (!text.empty() && (text.front() == 'E' || text.front() == 'e')) {
        text.remove_prefix(1);
        number.exponentNegative = TakeSign(text);
        number.exponent = TakeDigits(text);
        if (number.exponent.empty()) return std::nullopt;
    }
    if (!text.empty()) return std::nullopt;
    return number;
}

// The power of ten of the leading non-zero digit. The exponent saturates: a text long enough to
// make that matter does not fit in memory.
std::int64_t LeadingPower(const NumberText& number) {
    constexpr std::int64_t kSaturation = std::int64_t{1} << 48;
    std::int64_t exponent = 0;
    for (char c : number.exponent)
        exponent = std::min(exponent * 10 + (c - '0'), kSaturation);
    if (number.exponentNegative) exponent = -exponent;

    std::size_t lead = number.whole.find_first_not_of('0');
    if (lead != std::string_view::npos)
        return exponent + static_cast<std::int64_t>(number.whole.size() - lead) - 1;
    return exponent - static_cast<std::int64_t>(number.fraction.find_first_not_of('0')) - 1;
}

std::optional<float> NearestFloat(const NumberText& number) {
    // from_chars takes no "+" and only "." as separator; the added zeros keep digits on both
    // sides of the point.
    std::string plain = "0";
    plain.append(number.whole).append(".").append(number.fraction).append("0");
    if (!number.exponent.empty())
        plain.append(number.exponentNegative ? "e-" : "e").append(number.exponent);
    float magnitude = 0;
    auto result = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude);
    // Out of range is both too large for a float (refused) and too small for any float (zero).
    if (result.ec == std::errc::result_out_of_range) {
        if (LeadingPower(number) >= 0) return std::nullopt;
        magnitude = 0;
    }
    return number.negative ? -magnitude : magnitude;
}

} // namespace

bool IsUnknownValue(float value) {
    return value == 0.0f || std::isnan(value);
}

std::string ValueText(float value, std::string_view decimalSeparator) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return std::string(value < 0 ? kNegativeInfinity : kInfinity);
    if (value == 0.0f) return "0";
    Decimal decimal = SevenDigits(std::fabs(value));
    std::string text = value < 0 ? "-" : "";
    text += ShowsFixed(decimal) ? FixedText(decimal, decimalSeparator)
                                : ExponentText(decimal, decimalSeparator);
    return text;
}

std::optional<float> ReadValueText(std::string_view text, std::string_view decimalSeparator) {
    text = TrimBlanks(text);
    if (text == kInfinity) return std::numeric_limits<float>::infinity();
    if (text == kNegativeInfinity) return -std::numeric_limits<float>::infinity();
    std::optional<NumberText> number = ScanNumber(text, decimalSeparator);
    if (!number) return std::nullopt;
    return NearestFloat(*number);
}

} // namespace car_editor
