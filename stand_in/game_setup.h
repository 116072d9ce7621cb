#pragma once

#include "stand_in/builds.h"
#include "stand_in/cars.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Anything that keeps the stand-in from starting; main prints it and exits with a failure.
class StartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string car = "XRT"; // three bytes: the car selected at start
    // The car that the game's last session ended with, which a stale copy of the car code keeps;
    // the car selected at start unless given.
    std::optional<std::string> lastCar;
    std::string settingsFile; // full path
    const stand_in::Build* build = &stand_in::kSettingsBuild;
    bool wrongBuild = false; // spell the version marker in lower case
};

// The command line after the program name: --car CODE (two letters end in a NUL; "none" is no
// car), --last-car CODE (the same), --settings PATH, --build NAME (one of stand_in::kBuilds),
// --wrong-build.
Options ParseOptions(std::span<const char* const> arguments);

// A car that the settings file supports, and the game address of each of its values, by key.
struct CarPlacement {
    const Car* car;
    std::map<std::string, std::uint32_t> addresses;
};

// Where the game keeps the selected car's code and each supported car's values.
struct GameLayout {
    std::uint32_t carCodeAddress;
    std::vector<CarPlacement> cars;
};

// Writes the version marker, every supported car's starting values, the selected car's code and
// the build's decoys into the game memory: at the addresses the settings file gives, moved as the
// build moves them.
GameLayout SetUpGameMemory(const Options& options);
