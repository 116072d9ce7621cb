#pragma once

// What a search for a new build's addresses promises, as the end-to-end tests hold it to it:
// every car written with a name has exactly the addresses where the build keeps its values, every
// other car is written as unsupported (Name=0) with the addresses it had and its former name,
// which a later search starts from. The truth comes from stand_in/builds.h and the default
// Settings.ini, never from the code under test.
#include "address_finder/known_values.h"
#include "stand_in/builds.h"
#include "tests/win/stand_in_memory.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace finder_promise {

using Entries = std::map<std::string, std::string>;

// A section's keys and values as the profile functions read them, in UTF-8; the path too.
Entries Section(const std::string& file, const std::string& section);

// The default Settings.ini, which places the stand-in's cars on every build.
std::string DefaultSettings();

// Where the build keeps the version marker and the car code.
std::uint32_t VersionMarker(const stand_in::Build& build);
std::uint32_t CarCode(const stand_in::Build& build);

// What the default Settings.ini says of a car, each address where the build keeps its value.
Entries PlacedCar(const stand_in::Build& build, const std::string& car);

// A car's values in the stand-in's memory at the addresses of its section in a settings file.
address_finder::KnownCar ValuesAt(const RawMemory& memory, const std::string& settings,
                                  const std::string& car);

// The known values that Pitwright kept of the cars that a player viewed on the settings file's
// build: their values as it first read them, on a stand-in of that build that it starts.
std::string KnownValuesOnTheSettingsBuild(const std::vector<std::string>& cars);

// Checks the file written by a search for the build, under the title, from the settings file
// given to it; gives the cars that it wrote with a name.
std::set<std::string> ExpectThePromise(const std::string& written, const std::string& given,
                                       const stand_in::Build& build, const std::string& title);

// The values kept for the next patch, under the build that the written file names: those read at
// the written addresses of exactly the cars found.
void ExpectTheValuesOfTheCarsFoundKept(const std::string& knownValues, const std::string& written,
                                       const RawMemory& memory, const std::set<std::string>& found);

} // namespace finder_promise
