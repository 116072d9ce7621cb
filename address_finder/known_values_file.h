#pragma once

#include "address_finder/known_values.h"
#include "platform/result.h"

#include <span>
#include <string>

namespace address_finder {

// The known values' file beside a Settings.ini: KnownValues.ini in the same folder.
std::string KnownValuesPath(const std::string& settingsPath);

// The file's text: "" when there is none yet. The reason why not when it cannot be read or is
// longer than any file of known values, which then must not be written either, so that none of it
// is lost. Where a replace of the file failed half-way, the file is missing and its text is read
// from where the replace left it.
platform::Result<std::string> ReadKnownValues(const std::string& path);

// What adding cars to the file did.
enum class Addition {
    NothingNew, // the file knew every car on that build already
    Written,    // the new cars are in the file
};

// Adds to the file the cars that it does not know yet on build, replacing it in one step, under
// the lock of its folder (files/folder_lock.h), so that two Pitwright processes that add cars at
// once keep both. A file that cannot be read or written, whose lock another process does not let
// go of, or that would grow longer than the next reading takes, is left as it was, with the reason
// why: the player loses nothing but the keeping.
platform::Result<Addition> AddKnownCarsToFile(const std::string& path, const BuildName& build,
                                              std::span<const KnownCar> cars);

} // namespace address_finder
