#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The game's byte codes and the list indexes and check box that show them.
namespace car_editor {

// How many entries the main window's lists hold: "RWD" to "AWD", "In-Line" to "V", "1" to "12".
inline constexpr int kDriveTrains = 3;
inline constexpr int kEngineLayouts = 3;
inline constexpr int kCylinderCounts = 12;

// A code without an entry shows no choice (nullopt), which is never written: the window must not
// keep the previous car's choice and write it into this car.

// Index to select in "RWD", "FWD", "AWD".
std::optional<int> DriveTrainIndex(std::uint8_t code);

struct TurboState {
    // A car without a turbo code (0) has its box disabled; it keeps its tick and is never written.
    bool enabled;
    // nullopt for an enabled box: no choice.
    std::optional<bool> ticked;
};
TurboState TurboFromCode(std::uint8_t code);

// Index to select in "In-Line", "Flat", "V".
std::optional<int> EngineIndex(std::uint8_t code);

// Index to select in the list "1" to "12".
std::optional<int> CylinderIndex(std::uint8_t count);

// The selected index plus one.
std::uint8_t DriveTrainCode(int selectedIndex);

std::uint8_t TurboCode(bool ticked);

// A car's "RimEditor" setting offers the rim editor exactly when it reads as the number 1.
bool OffersRimEditor(std::string_view setting);

} // namespace car_editor
