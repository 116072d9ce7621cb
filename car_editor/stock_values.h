#pragma once

#include "address_finder/known_values.h"
#include "game_link/game_monitor.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A car's stock values: the values the game had before anything was written into the car, as
// Pitwright keeps them per build and car in the known values' file beside Settings.ini.
namespace car_editor {

// Why the Stock buttons are disabled, and what pressing one says when the values went meanwhile.
inline constexpr const char* kNoStockValues =
    "Pitwright has not seen this car's own values on this build.";

// The known values' file beside Settings.ini.
std::string KnownValuesPath();

// The build that Settings.ini describes now; nullopt when its VersionOffset is no address.
std::optional<address_finder::BuildName> DescribedBuild(game_link::MonitorPlatform& platform);

// The car's values kept for the build that Settings.ini describes; nullopt when none are kept or
// the file cannot be read. The file is read again whenever its stamp changed.
std::optional<address_finder::KnownCar> StockValuesOf(const std::string& carCode,
                                                      game_link::MonitorPlatform& platform);

// The kept bytes of an address key, in memory order; nullptr when the car's values lack it.
const std::vector<std::uint8_t>* StockBytes(const address_finder::KnownCar& car,
                                            std::string_view key);

// The float that four bytes in memory order hold.
float FloatOf(std::span<const std::uint8_t> bytes);

} // namespace car_editor
