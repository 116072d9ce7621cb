#pragma once

#include "address_finder/known_values.h"

#include <optional>
#include <span>
#include <string>

namespace address_finder {

// The known values' file beside a Settings.ini: KnownValues.ini in the same folder.
std::string KnownValuesPath(const std::string& settingsPath);

// The file's text: "" when there is none yet; nullopt when it cannot be read or is longer than
// any file of known values, which then must not be written either, so that none of it is lost.
std::optional<std::string> ReadKnownValues(const std::string& path);

// What became of learning cars.
enum class Learning {
    NothingNew,      // the file knew every car on that build already
    Written,         // the new cars are in the file
    FileNotWritable, // the file could not be read or replaced; it is as it was
};

// Adds to the file the cars that it does not know yet on build, replacing it in one step. A file
// that cannot be read or written is left as it was: the player loses nothing but the learning.
Learning LearnKnownCars(const std::string& path, const BuildName& build,
                        std::span<const KnownCar> cars);

} // namespace address_finder
