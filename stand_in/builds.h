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

// A car whose values moved apart from the other cars', by a shift of its own.
struct CarApart {
    std::string_view car; // its section in the settings file
    Shift shift;
};

// A value that the build starts at another value than the settings file's build does.
struct ChangedValue {
    std::string_view car;
    std::string_view key; // of a 4-byte value, such as "Offset_HP"
    float value;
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

    constexpr Shift CarShift(std::string_view car) const {
        for (const CarApart& apart : carsApart)
            if (apart.car == car) return apart.shift;
        return carTable;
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

// Every shift keeps the default Settings.ini's addresses well inside the stand-in's memory.
inline constexpr Build kBuilds[] = {
    {"0.7F-standin", 0, 0, 0, {}, {}, std::nullopt},
    {"0.7G-standin", -0x180, 0x40, 0x2340, {}, k07GChangedValues, Decoy{"FXO", 0x40000, 0x1C0}},
    {"0.7H-standin", 0x220, -0x90, 0x1180, k07HCarsApart, k07HChangedValues,
     Decoy{"FZR", 0x3A000, -0x5A0}},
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
