#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace address_finder {

// The file beside Settings.ini that keeps, per game build and car, the values the car had when
// Pitwright first read it on that build, before anything was written into it: what tells the car
// apart from its neighbours in the game's memory after a patch.
inline constexpr std::string_view kKnownValuesFileName = "KnownValues.ini";

// A game build as its Settings.ini names it.
struct BuildName {
    // VersionTitle as the program's profile lookup gives it: in the system's code page, whatever
    // the encoding of Settings.ini.
    std::string versionTitle;
    std::uint32_t versionOffset = 0;

    bool operator==(const BuildName&) const = default;
};

// One value of a car as it stood in the game's memory.
struct KnownValue {
    std::size_t key = 0;             // an index into AddressKeys()
    std::vector<std::uint8_t> bytes; // ValueWidth() of the key's kind, in memory order

    bool operator==(const KnownValue&) const = default;
};

// A car's values on one build.
struct KnownCar {
    std::string carCode;            // the three bytes of the game's car code, NULs included
    std::vector<KnownValue> values; // at most one per key, in the order of AddressKeys()

    bool operator==(const KnownCar&) const = default;
};

// A car of the file, and the build its values were read on.
struct KnownBuildCar {
    BuildName build;
    KnownCar car;

    bool operator==(const KnownBuildCar&) const = default;
};

// Every car that a text of the file holds, in its order. Takes any bytes. Left out: a section
// whose name is not a build and a car code, a line that is not an address key with a value of
// its width, a key given before in the section, a car left with no value, and a car that an
// earlier section holds for the same build (FindKnownCar's sense of the same car).
std::vector<KnownBuildCar> ParseKnownValues(std::string_view text);

// The text of a file with these cars, after a comment that says what the file is. Left out, so
// that the text reads back as exactly what it holds: a value of a key out of range, of another
// width than its key's, or of a key given before; a car whose code is not three bytes, one left
// with no value, and one already given for its build. Values are written in key order.
std::string FormatKnownValues(std::span<const KnownBuildCar> cars);

// The cars that a text of the file knows on one build, in its order.
std::vector<KnownCar> KnownCarsOf(std::string_view text, const BuildName& build);

// The car that the profile lookup would take for a car code or a Settings.ini section name: the
// same characters before the first NUL, without blanks around them, in either case. nullptr when
// none is known.
const KnownCar* FindKnownCar(std::span<const KnownCar> cars, std::string_view codeOrSection);

// The text with the cars added under build that it does not know yet for that build (a car
// already known is never changed), written after its last line so that all it held stays as it
// was; the cars are left out as FormatKnownValues leaves them out. nullopt when none is new.
std::optional<std::string> AddKnownCars(std::string_view text, const BuildName& build,
                                        std::span<const KnownCar> cars);

} // namespace address_finder
