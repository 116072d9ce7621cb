#pragma once

// The game builds that the stand-in plays (stand_in.exe --build NAME). The first is the build that
// its settings file describes. Each other one moves that build's memory and starts a few values
// elsewhere, as a new release of the game does, and holds decoys: so finding a new build's
// addresses from the previous build's settings file can be tried, and tested, without the game.
// Tests include this file to know where a build keeps what.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace stand_in {

// How far a build moved something from the address that the settings file gives it.
using Shift = std::int32_t;

// Addresses wrap like the game's 32-bit pointers.
constexpr std::uint32_t Moved(std::uint32_t address, Shift shift) {
    return address + static_cast<std::uint32_t>(shift);
}

// A car whose values moved by a shift of their own: apart from the other cars', or a whole
// number of records along the car table, where the build gained or lost a car before it.
struct CarApart {
    std::string_view car; // its section in the settings file
    Shift shift;
};

// A value that every record of the car table keeps elsewhere than the settings file's build does:
// the build laid its records out anew (a field added before it, two fields swapped).
struct MovedField {
    std::string_view key; // such as "Offset_HP"
    Shift shift;          // within the record
};

// A car that the build has and the settings file does not name, as a game's car table holds cars
// that no settings file supports: in a record laid out as another car's.
struct AddedCar {
    std::string_view car;       // its code, one of the stand-in's cars
    std::string_view laidOutAs; // the section of the settings file whose addresses it takes
    Shift shift;                // from those addresses
    // A car of the settings file whose values the record holds instead of its own, as the
    // settings file's build had them (before this build's changes): a new car that kept another
    // car's engine. Empty: the car's own values.
    std::string_view valuesOf = {};
};

// A value that the build starts at another value than the settings file's build does.
struct ChangedValue {
    std::string_view car;
    std::string_view key; // of a 4-byte value, such as "Offset_HP"
    float value;
};

// A value that the build keeps once more at another offset of the car's record, as the settings
// file's build had it: a field of another meaning that starts at the same number (a shift light's
// speed at the old powerband), while the key's own value may have changed.
struct RepeatedValue {
    std::string_view car;
    std::string_view key; // of a 4-byte value
    Shift shift;          // from where the build keeps the key's value
};

// Memory that looks like the real thing and is not, as a game has plenty of. Made once at start,
// it never changes again.
struct Decoy {
    // A second copy of this car's values, from its lowest address to the end of its highest value.
    std::string_view copiedCar;
    Shift copyShift; // from where the build keeps that car's values
    // A stale copy of the car code: the code of the car that the game's last session ended with
    // (stand_in.exe --last-car), by default the car selected at start.
    Shift staleCarCodeShift; // from where the build keeps the car code
};

struct Build {
    std::string_view name;
    Shift versionMarker;
    Shift carCode;
    Shift carTable; // every car's values but those of the cars apart
    std::span<const CarApart> carsApart;
    std::span<const ChangedValue> changedValues;
    std::optional<Decoy> decoy;
    std::span<const MovedField> movedFields = {};
    std::span<const std::string_view> removedCars = {}; // sections of cars the build no longer has
    std::span<const AddedCar> addedCars = {};
    std::span<const RepeatedValue> repeatedValues = {};
    // The rims in a table of their own, apart from the records of the engine values: its shift
    // from where the settings file places them, and the cars whose rims moved by another (a rim
    // record further, where the build added a car before them). Without it, the rims move with
    // their car's record. An added car's rims, if it has any, move with its record.
    std::optional<Shift> rimTable = std::nullopt;
    std::span<const CarApart> rimsApart = {};

    static constexpr bool IsRim(std::string_view key) { return key.starts_with("Offset_Rims"); }

    constexpr Shift CarShift(std::string_view car) const {
        for (const CarApart& apart : carsApart)
            if (apart.car == car) return apart.shift;
        return carTable;
    }

    constexpr Shift FieldShift(std::string_view key) const {
        for (const MovedField& field : movedFields)
            if (field.key == key) return field.shift;
        return 0;
    }

    constexpr Shift RimShift(std::string_view car) const {
        for (const CarApart& apart : rimsApart)
            if (apart.car == car) return apart.shift;
        return rimTable ? *rimTable : CarShift(car);
    }

    // How far the build moved a car's value of the key from where the settings file places it.
    constexpr Shift KeyShift(std::string_view car, std::string_view key) const {
        return IsRim(key) ? RimShift(car) : CarShift(car) + FieldShift(key);
    }

    constexpr bool Removed(std::string_view car) const {
        for (std::string_view removed : removedCars)
            if (removed == car) return true;
        return false;
    }

    // Where the build keeps the value of a car that the settings file places at address; nothing
    // for a car the build no longer has.
    constexpr std::optional<std::uint32_t> Place(std::string_view car, std::string_view key,
                                                 std::uint32_t address) const {
        if (Removed(car)) return std::nullopt;
        return Moved(address, KeyShift(car, key));
    }

    // Whether the build keeps the settings file's car table as it was, moved: no car gained or
    // lost, every record laid out as before, the rims still in it. Plausibility alone finds such
    // a build.
    constexpr bool KeepsTheTable() const {
        return movedFields.empty() && removedCars.empty() && addedCars.empty() && !rimTable &&
               rimsApart.empty();
    }
};

inline constexpr ChangedValue k07GChangedValues[] = {
    {"XRT", "Offset_HP", 252},
    {"FXO", "Offset_Torque", 318},
    {"UF1", "Offset_PB", 5250},
};

inline constexpr CarApart k07HCarsApart[] = {{"FZR", 0x1980}};
inline constexpr ChangedValue k07HChangedValues[] = {
    {"XFG", "Offset_HP", 118},
    {"FZR", "Offset_PB", 8200},
};

// The builds after 0.7H change the table itself, each as the next build after the settings
// file's (the cars' records are 0x1000 apart, XFG to UF1): RB4's record moved out of the table,
// leaving its slot empty, with BF1 after UF1, so that the table one record up fits as many cars;
// power and torque swapped in every record; BF1 added after FXO, the cars after it one record
// further; FZR removed, the cars after it one record back.
inline constexpr CarApart k07ICarsApart[] = {{"RB4", 0x8980}};
inline constexpr AddedCar k07IAddedCars[] = {{"BF1", "UF1", 0x4100}};
inline constexpr MovedField k07JMovedFields[] = {{"Offset_HP", 4}, {"Offset_Torque", -4}};
inline constexpr CarApart k07KCarsApart[] = {{"FZR", 0x2400}, {"FO8", 0x2400}, {"UF1", 0x2400}};
inline constexpr AddedCar k07KAddedCars[] = {{"BF1", "FXO", 0x2400}};
inline constexpr CarApart k07LCarsApart[] = {{"FO8", 0x1800}, {"UF1", 0x1800}};
inline constexpr std::string_view k07LRemovedCars[] = {"FZR"};

// The builds after 0.7L hold the forms of a patch that known values must see through, each again
// as the next build after the settings file's:
// 0.7M swaps power and torque in every record, as 0.7J, for a player who knew one or two cars.
// 0.7N removes XRT and adds BF1 after RB4: the cars before FXO moved, the cars from FXO on are
// where the table's shift puts them, as XFG is, so that XRT and RB4 at that shift would stand on
// the records of RB4 and BF1.
inline constexpr CarApart k07NCarsApart[] = {{"RB4", 0x2600}};
inline constexpr std::string_view k07NRemovedCars[] = {"XRT"};
inline constexpr AddedCar k07NAddedCars[] = {{"BF1", "FXO", 0x2600}};
// 0.7O keeps the rims in a table of their own (a slot of 0x1000 per car, as the settings file's
// addresses show them), far from the records of the engine values, and adds BF1 after XFG: each
// table has a shift of its own, and XFG, before BF1, is one record back in either, one engine
// record for its engine values and one rim record for its rims.
inline constexpr CarApart k07OCarsApart[] = {{"XFG", 0x1800}};
inline constexpr AddedCar k07OAddedCars[] = {{"BF1", "XRT", 0x1800}};
inline constexpr CarApart k07ORimsApart[] = {{"XFG", 0x9A40}};
// 0.7P, a balancing patch, raises FXO's power and torque, and adds BF1 after UF1 with the engine
// that FXO had: a record that holds all of FXO's old values, while FXO's own holds most of them.
inline constexpr ChangedValue k07PChangedValues[] = {
    {"FXO", "Offset_HP", 251},
    {"FXO", "Offset_Torque", 333},
};
inline constexpr AddedCar k07PAddedCars[] = {{"BF1", "UF1", 0x3A00, "FXO"}};
// 0.7Q raises XRT's powerband, and its record keeps the old powerband once more, in a field of its
// own (a shift light's speed).
inline constexpr ChangedValue k07QChangedValues[] = {{"XRT", "Offset_PB", 6900}};
inline constexpr RepeatedValue k07QRepeatedValues[] = {{"XRT", "Offset_PB", 0x40}};
// 0.7R removes RB4, the cars after it one record back; 0.7S is the patch after 0.7R: the same
// table moved 0xC00 further, with the version marker and the car code. A search for 0.7S starts
// from the file that the search for 0.7R wrote, which left cars out.
inline constexpr CarApart k07RCarsApart[] = {{"XFG", 0x2800}, {"XRT", 0x2800}};
inline constexpr std::string_view k07RRemovedCars[] = {"RB4"};
inline constexpr CarApart k07SCarsApart[] = {{"XFG", 0x3400}, {"XRT", 0x3400}};

// Every shift keeps the default Settings.ini's addresses well inside the stand-in's memory, and no
// value on another: the stand-in refuses to start a build that would write one over another.
inline constexpr Build kBuilds[] = {
    {"0.7F-standin", 0, 0, 0, {}, {}, std::nullopt},
    {"0.7G-standin", -0x180, 0x40, 0x2340, {}, k07GChangedValues, Decoy{"FXO", 0x40000, 0x1C0}},
    {"0.7H-standin", 0x220, -0x90, 0x1180, k07HCarsApart, k07HChangedValues,
     Decoy{"FZR", 0x3A000, -0x5A0}},
    {"0.7I-standin",
     0x300,
     0x60,
     0x3100,
     k07ICarsApart,
     {},
     Decoy{"XFG", 0x50000, 0x200},
     {},
     {},
     k07IAddedCars},
    {"0.7J-standin", -0x240, 0x30, 0x2200, {}, {}, Decoy{"UF1", 0x60000, -0x300}, k07JMovedFields},
    {"0.7K-standin",
     0x1A0,
     -0x20,
     0x1400,
     k07KCarsApart,
     {},
     Decoy{"XFG", 0x70000, 0x150},
     {},
     {},
     k07KAddedCars},
    {"0.7L-standin",
     -0x120,
     0x90,
     0x2800,
     k07LCarsApart,
     {},
     Decoy{"XFG", 0x58000, 0x240},
     {},
     k07LRemovedCars},
    {.name = "0.7M-standin",
     .versionMarker = -0x2C0,
     .carCode = 0x70,
     .carTable = 0x2600,
     .carsApart = {},
     .changedValues = {},
     .decoy = Decoy{"UF1", 0x62000, -0x340},
     .movedFields = k07JMovedFields},
    {.name = "0.7N-standin",
     .versionMarker = -0x340,
     .carCode = 0xB0,
     .carTable = 0x3600,
     .carsApart = k07NCarsApart,
     .changedValues = {},
     .decoy = Decoy{"FZR", 0x48000, 0x1A0},
     .removedCars = k07NRemovedCars,
     .addedCars = k07NAddedCars},
    {.name = "0.7O-standin",
     .versionMarker = 0x3C0,
     .carCode = -0x60,
     .carTable = 0x2800,
     .carsApart = k07OCarsApart,
     .changedValues = {},
     .decoy = Decoy{"FXO", 0x52000, -0x220},
     .addedCars = k07OAddedCars,
     .rimTable = 0xAA40,
     .rimsApart = k07ORimsApart},
    {.name = "0.7P-standin",
     .versionMarker = -0x1E0,
     .carCode = 0x20,
     .carTable = 0x2A00,
     .carsApart = {},
     .changedValues = k07PChangedValues,
     .decoy = Decoy{"XFG", 0x5C000, 0x2C0},
     .addedCars = k07PAddedCars},
    {.name = "0.7Q-standin",
     .versionMarker = 0x140,
     .carCode = -0xC0,
     .carTable = 0x1E00,
     .carsApart = {},
     .changedValues = k07QChangedValues,
     .decoy = Decoy{"UF1", 0x66000, 0x100},
     .repeatedValues = k07QRepeatedValues},
    {.name = "0.7R-standin",
     .versionMarker = 0x280,
     .carCode = 0x10,
     .carTable = 0x1800,
     .carsApart = k07RCarsApart,
     .changedValues = {},
     .decoy = Decoy{"FXO", 0x5A000, -0x1E0},
     .removedCars = k07RRemovedCars},
    {.name = "0.7S-standin",
     .versionMarker = 0x320,
     .carCode = 0xC10,
     .carTable = 0x2400,
     .carsApart = k07SCarsApart,
     .changedValues = {},
     .decoy = Decoy{"FXO", 0x5A000, -0x1E0},
     .removedCars = k07RRemovedCars},
};

// The build that the settings file describes.
inline constexpr const Build& kSettingsBuild = kBuilds[0];

// nullptr for a name that no build has.
constexpr const Build* FindBuild(std::string_view name) {
    for (const Build& build : kBuilds)
        if (build.name == name) return &build;
    return nullptr;
}

} // namespace stand_in
