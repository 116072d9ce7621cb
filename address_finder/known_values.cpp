/*
 * Turns the text of the known values file into a list of cars and back, without touching the disk.
 * Reading goes line by line: a section name opens a car, value lines fill it, and a malformed line
 * or name yields nothing instead of an error. What was read, and what a caller wants written, then
 * passes through one shared filter that drops unusable values and repeated cars. Since writing
 * uses the same filter as reading, a text built here holds what a later reading would keep. Adding
 * to a text parses it first, so that the filter already holds its cars when the new ones arrive.
 */
#include "address_finder/known_values.h"

#include "address_finder/address_keys.h"
#include "address_finder/settings_text.h"
#include "game_link/hex_address.h"

#include "settings/profile.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace address_finder {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Counted in decoded bytes, so a NUL or blank written as %00 or %20 counts as one.
constexpr std::size_t kCarCodeLength = 3;
constexpr std::string_view kDigits = "0123456789ABCDEF";

constexpr std::string_view kFileComment[] = {
    "; Pitwright's known values: each car's values as Pitwright first read them on a game build,",
    "; before anything was written into the car. A section is one car on one build:",
    "; [VersionTitle VersionOffset CarCode], where a blank, '%', '[', ']' and every byte that is",
    "; not printable ASCII are written as %XX. Each key is an address key of the car's section in",
    "; Settings.ini, and its value the bytes that stood at that address, in hexadecimal, in the",
    "; order they stand in memory.",
};

// Changes ASCII letters alone, independent of the locale; bytes of a code page above 127 stay as
// they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower case is read too, though AppendHexByte writes upper case.
std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

std::optional<std::uint8_t> HexByte(char high, char low) {
    const auto h = HexDigit(high), l = HexDigit(low);
    if (!h || !l) return std::nullopt;
    return static_cast<std::uint8_t>(*h << 4 | *l);
}

// Both digits are written even for a small byte, 0x0A as "0A", because ValueBytes refuses a text
// that is not two digits for each byte.
void AppendHexByte(std::string& text, std::uint8_t byte) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
}

// Keeps a field of a section name free of what ends or splits it.
bool NeedsEscape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The blank is among the escaped bytes, which is what lets ReadSectionName split the fields at
    // plain blanks.
    return byte <= ' ' || byte > '~' || c == '%' || c == '[' || c == ']';
}

// For example "XF " becomes "XF%20", and "XF" with a NUL after it becomes "XF%00".
std::string Escape(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        if (!NeedsEscape(c)) {
            text += c;
            continue;
        }
        text += '%';
        AppendHexByte(text, static_cast<std::uint8_t>(c));
    }
    return text;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that Escape would have written as %XX is refused when it stands raw.
        if (NeedsEscape(text[i]) && text[i] != '%') return std::nullopt;
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, while "%41"
        // has size 3 and passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto byte = HexByte(text[i + 1], text[i + 2]);
        if (!byte) return std::nullopt;
        bytes += static_cast<char>(*byte);
        // Together with the loop's own step this passes the three characters of the escape.
        i += 2;
    }
    return bytes;
}

// A value's bytes: exactly two hexadecimal digits for each byte of the key's width.
std::optional<std::vector<std::uint8_t>> ValueBytes(std::string_view text, std::size_t width) {
    // Checked first, so the length is even and text[i + 1] below stays inside the text. With width
    // 2, "0A1F" gives the bytes 0A 1F and "A1F" is refused.
    if (text.size() != 2 * width) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto byte = HexByte(text[i], text[i + 1]);
        if (!byte) return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}

std::string SectionName(const BuildName& build, const std::string& carCode) {
    return "[" + Escape(build.versionTitle) + " " + AddressText(build.versionOffset) + " " +
           Escape(carCode) + "]";
}

// A section name's three fields, each apart from the next by one blank.
std::optional<KnownBuildCar> ReadSectionName(std::string_view line) {
    // The length test comes first because front() and back() need a character, and the subtraction
    // below needs two.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    const std::string_view name = line.substr(1, line.size() - 2);
    const std::size_t first = name.find(' ');
    // Without a first blank, first + 1 wraps round to 0 and this search finds nothing either, so
    // the test below refuses the name.
    const std::size_t second = name.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos ||
        name.find(' ', second + 1) != std::string_view::npos)
        return std::nullopt;
    const auto title = Unescape(name.substr(0, first));
    const auto code = Unescape(name.substr(second + 1));
    // The length is tested after decoding: "XF%20" is five characters in the name but a code of
    // three bytes.
    if (!title || !code || code->size() != kCarCodeLength) return std::nullopt;
    try {
        const std::uint32_t offset =
            game_link::ParseHexAddress(name.substr(first + 1, second - first - 1));
        return KnownBuildCar{{*title, offset}, {*code, {}}};
    } catch (const game_link::AddressError&) {
        return std::nullopt;
    }
}

// A line of the form key=value whose key is an address key and whose value has its width.
std::optional<KnownValue> ReadValueLine(std::string_view line) {
    // The first '=' splits the line, and blanks around the key and the value are allowed.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto key = FindAddressKey(settings::TrimBlanks(line.substr(0, equals)));
    if (!key) return std::nullopt;
    auto bytes = ValueBytes(settings::TrimBlanks(line.substr(equals + 1)),
                            ValueWidth(AddressKeys()[*key].kind));
    if (!bytes) return std::nullopt;
    return KnownValue{*key, std::move(*bytes)};
}

// The part of a car code that the profile lookup names its section by, in one case: the lookup
// drops what follows a NUL and the blanks around the rest, so a code of two letters and a blank
// ("XF ") is the car of the section [XF], as a code of two letters and a NUL is.
std::string SectionKey(std::string_view codeOrSection) {
    // The cut at the NUL comes before the trimming, so that a blank standing just before the NUL
    // is dropped too.
    std::string key(settings::TrimBlanks(codeOrSection.substr(0, codeOrSection.find('\0'))));
    std::ranges::transform(key, key.begin(), Lower);
    return key;
}

// The cars of a file: one of each build's cars, each with at most one value of each key, and
// only values that a file can hold.
class CarList {
  public:
    // Whether the car is new to the list and was taken.
    bool Add(KnownBuildCar entry) {
        if (entry.car.carCode.size() != kCarCodeLength) return false;
        KeepWellFormedValues(entry.car.values);
        // A car left empty is turned away before its name is taken, so a later section of the same
        // car that does hold values can still be added.
        if (entry.car.values.empty()) return false;
        // The title is compared exactly, the code by its SectionKey: "XF " and "xf " on one build
        // are one car. This must come before the move below, which empties the entry.
        const auto [at, added] = taken_.emplace(entry.build.versionTitle, entry.build.versionOffset,
                                                SectionKey(entry.car.carCode));
        if (!added) return false;
        cars_.push_back(std::move(entry));
        return true;
    }

    // Call it right after an Add that returned true. It gives the car as filtered, and the
    // reference may not outlive the next Add.
    const KnownBuildCar& Last() const { return cars_.back(); }
    std::vector<KnownBuildCar> Take() { return std::move(cars_); }

  private:
    // Of each key the first value of its width, in key order.
    static void KeepWellFormedValues(std::vector<KnownValue>& values) {
        const auto keys = AddressKeys();
        std::erase_if(values, [&](const KnownValue& value) {
            // The range test guards the lookup in keys on the next line.
            return value.key >= keys.size() ||
                   value.bytes.size() != ValueWidth(keys[value.key].kind);
        });
        // Stable, so values of one key keep their given order, and sorted, because std::unique
        // drops only neighbours. Keys 5, 2, 5 become 2, 5, 5, and the first given 5 is kept.
        std::ranges::stable_sort(values, {}, &KnownValue::key);
        const auto sameKey = [](const KnownValue& a, const KnownValue& b) {
            return a.key == b.key;
        };
        values.erase(std::unique(values.begin(), values.end(), sameKey), values.end());
    }

    std::vector<KnownBuildCar> cars_;
    // Build title, build offset and SectionKey of each car in cars_.
    std::set<std::tuple<std::string, std::uint32_t, std::string>> taken_;
};

std::string LineEndOf(std::string_view text) {
    // The first line's ending decides for the whole text; a text without a line feed gets "\r\n".
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return "\r\n";
    return end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

// Looks each key up unchecked, so the entry must have passed through CarList.
void AppendCar(std::string& text, const KnownBuildCar& entry, const std::string& lineEnd) {
    text += SectionName(entry.build, entry.car.carCode) + lineEnd;
    const auto keys = AddressKeys();
    for (const KnownValue& value : entry.car.values) {
        text += std::string(keys[value.key].name) + "=";
        for (std::uint8_t byte : value.bytes)
            AppendHexByte(text, byte);
        text += lineEnd;
    }
}

void AppendComment(std::string& text, const std::string& lineEnd) {
    for (std::string_view line : kFileComment)
        text += std::string(line) + lineEnd;
}

} // namespace

std::vector<KnownBuildCar> ParseKnownValues(std::string_view text) {
    // Left in place, the mark would stand before a '[' on the first line and hide that section.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<KnownBuildCar> sections;
    // Lines of a section whose name is not a build and car land nowhere.
    KnownBuildCar* current = nullptr;
    while (!text.empty()) {
        // A last line without a line feed ends at the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = settings::TrimBlanks(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.starts_with('[')) {
            auto section = ReadSectionName(line);
            // Growing the vector may move the earlier sections, but current is set anew at that
            // same moment. A refused name clears it, so the lines below do not fall to the section
            // before.
            current = section ? &sections.emplace_back(std::move(*section)) : nullptr;
            continue;
        }
        if (!current || line.starts_with(';')) continue;
        auto value = ReadValueLine(line);
        // The first well-formed value of a key wins; a malformed line before it does not use up
        // the key.
        if (value && std::ranges::find(current->car.values, value->key, &KnownValue::key) ==
                         current->car.values.end())
            current->car.values.push_back(std::move(*value));
    }
    // A repeated section of a car is dropped whole, not merged, even if it holds keys that the
    // first one lacks.
    CarList cars;
    for (KnownBuildCar& section : sections)
        cars.Add(std::move(section));
    return cars.Take();
}

std::string FormatKnownValues(std::span<const KnownBuildCar> cars) {
    CarList list;
    for (const KnownBuildCar& car : cars)
        list.Add(car);
    const std::string lineEnd = "\r\n";
    std::string text;
    AppendComment(text, lineEnd);
    for (const KnownBuildCar& car : list.Take())
        AppendCar(text, car, lineEnd);
    return text;
}

std::vector<KnownCar> KnownCarsOf(std::string_view text, const BuildName& build) {
    std::vector<KnownCar> cars;
    for (KnownBuildCar& entry : ParseKnownValues(text))
        if (entry.build == build) cars.push_back(std::move(entry.car));
    return cars;
}

// The result points into the caller's cars and lasts no longer than they do. The first match wins,
// so "xf" finds a car coded "XF ".
const KnownCar* FindKnownCar(std::span<const KnownCar> cars, std::string_view codeOrSection) {
    const std::string key = SectionKey(codeOrSection);
    const auto found = std::ranges::find_if(
        cars, [&](const KnownCar& car) { return SectionKey(car.carCode) == key; });
    return found == cars.end() ? nullptr : &*found;
}

std::optional<std::string> AddKnownCars(std::string_view text, const BuildName& build,
                                        std::span<const KnownCar> cars) {
    CarList list;
    // The text's own cars go in first, so that a new car already known for the build is refused
    // below.
    for (KnownBuildCar& known : ParseKnownValues(text))
        list.Add(std::move(known));
    std::vector<KnownBuildCar> added;
    // Add also refuses a car given twice in cars. The filtered copy is kept, not the caller's,
    // because AppendCar relies on valid keys.
    for (const KnownCar& car : cars)
        if (list.Add({build, car})) added.push_back(list.Last());
    if (added.empty()) return std::nullopt;
    const std::string lineEnd = LineEndOf(text);
    // The old text is copied byte for byte rather than formatted again, which keeps its comments
    // and the lines that parsing skips.
    std::string result(text);
    if (result.empty())
        AppendComment(result, lineEnd);
    else if (!result.ends_with('\n'))
        result += lineEnd;
    for (const KnownBuildCar& car : added)
        AppendCar(result, car, lineEnd);
    return result;
}

} // namespace address_finder
