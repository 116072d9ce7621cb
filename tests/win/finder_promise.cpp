#include "tests/win/finder_promise.h"

#include "address_finder/address_keys.h"
#include "platform/text.h"
#include "tests/win/file_bytes.h"
#include "tests/win/stand_in_process.h"
#include "tests/win/windows_profile.h"

#include <algorithm>
#include <cwchar>
#include <gtest/gtest.h>

namespace finder_promise {

namespace {

// Reads hexadecimal with or without a 0x prefix; std::stoul throws on text that does not start
// with a number, which ends the test.
std::uint32_t Address(const std::string& text) {
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// A key's value, "0" where the section has none, as the profile lookup gives it.
std::string Value(const Entries& entries, const std::string& key) {
    const auto found = entries.find(key);
    return found == entries.end() ? "0" : found->second;
}

} // namespace

Entries Section(const std::string& file, const std::string& section) {
    std::vector<wchar_t> entries(32768);
    const DWORD length = GetPrivateProfileSectionW(
        platform::WideFromUtf8(section).c_str(), entries.data(), static_cast<DWORD>(entries.size()),
        platform::WideFromUtf8(file).c_str());
    Entries read;
    // The buffer holds entries that each end in a null, so "A=1" and "B=2" start at 0 and 4, and
    // the step to 8 ends the loop. A missing section gives length 0 and an empty map.
    for (const wchar_t* entry = entries.data(); entry < entries.data() + length;
         entry += std::wcslen(entry) + 1) {
        const std::string text = platform::Utf8FromWide(entry);
        read[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    }
    return read;
}

std::string DefaultSettings() {
    return StandInProcess::binFolder() + "\\Settings.ini";
}

std::uint32_t VersionMarker(const stand_in::Build& build) {
    // at() throws when the default file has no VersionOffset, so a broken fixture is not mistaken
    // for address 0.
    return stand_in::Moved(Address(Section(DefaultSettings(), "Settings").at("VersionOffset")),
                           build.versionMarker);
}

// The default Settings.ini gives no CarCodeOffset: the stand-in keeps the car code where the game
// always has, moved by the build.
std::uint32_t CarCode(const stand_in::Build& build) {
    // For 0.7G-standin this gives 668D70, a shift of 0x40.
    return stand_in::Moved(0x668D30, build.carCode);
}

Entries PlacedCar(const stand_in::Build& build, const std::string& car) {
    Entries entries = Section(DefaultSettings(), car);
    // Only addresses in use are moved; Name, other settings and offsets of "0" stay as they are.
    // Place must give an address for the car, so ask only for cars that the build still has.
    for (auto& [key, value] : entries)
        if (key.starts_with("Offset_") && value != "0")
            value = Hex(*build.Place(car, key, Address(value)));
    return entries;
}

address_finder::KnownCar ValuesAt(const RawMemory& memory, const std::string& settings,
                                  const std::string& car) {
    address_finder::KnownCar values{car, {}};
    for (const auto& [key, value] : Section(settings, car)) {
        const auto index = address_finder::FindAddressKey(key);
        // Skips keys that are not addresses, such as Name, and addresses the car does not have.
        if (!index || value == "0") continue;
        const std::size_t width =
            address_finder::ValueWidth(address_finder::AddressKeys()[*index].kind);
        const std::string bytes = memory.bytes(Address(value), width);
        values.values.push_back({*index, {bytes.begin(), bytes.end()}});
    }
    // The map yields keys in text order; sorting by key index gives a fixed order for comparing
    // with the cars read back from a known values file.
    std::ranges::sort(values.values, {}, &address_finder::KnownValue::key);
    return values;
}

std::string KnownValuesOnTheSettingsBuild(const std::vector<std::string>& cars) {
    // Started without --build, and kept in scope until every car has been read from its memory.
    const StandInProcess game("--car XRT");
    const RawMemory memory(game);
    const address_finder::BuildName build{std::string(stand_in::kSettingsBuild.name),
                                          VersionMarker(stand_in::kSettingsBuild)};
    std::vector<address_finder::KnownBuildCar> known;
    for (const std::string& car : cars)
        known.push_back({build, ValuesAt(memory, DefaultSettings(), car)});
    return address_finder::FormatKnownValues(known);
}

std::set<std::string> ExpectThePromise(const std::string& written, const std::string& given,
                                       const stand_in::Build& build, const std::string& title) {
    EXPECT_EQ(WindowsSectionNames(written), WindowsSectionNames(given));
    const Entries settings = Section(written, "Settings");
    EXPECT_EQ(Value(settings, "VersionOffset"), Hex(VersionMarker(build)));
    EXPECT_EQ(Value(settings, "VersionTitle"), title);
    EXPECT_EQ(Value(settings, "CarCodeOffset"), Hex(CarCode(build)));
    std::set<std::string> found;
    // Whole sections are compared, so an extra, missing or differently formatted entry fails too.
    // The checks are EXPECT_ because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    for (const std::string& car : SupportedCars()) {
        const Entries wrote = Section(written, car);
        if (Value(wrote, "Name") != "0") {
            found.insert(car);
            // Tested before PlacedCar, which needs a place for the car. The car still counts as
            // found, since the set reports what was written.
            if (build.Removed(car))
                ADD_FAILURE() << car << " is written with a name, but the build has no such car";
            else
                EXPECT_EQ(wrote, PlacedCar(build, car)) << car << ": not where the build keeps it";
            continue;
        }
        // Left out: as it was given, under its name of the build that the default file describes,
        // whether it had that name in the file given or was left out there before.
        Entries leftOut = Section(given, car);
        leftOut["Name"] = "0";
        leftOut["FormerName"] = Section(DefaultSettings(), car).at("Name");
        EXPECT_EQ(wrote, leftOut) << car << ": left out, not as it was given";
    }
    return found;
}

// Memory is read again here, so call this before anything edits the game's car values.
void ExpectTheValuesOfTheCarsFoundKept(const std::string& knownValues, const std::string& written,
                                       const RawMemory& memory,
                                       const std::set<std::string>& found) {
    const Entries settings = Section(written, "Settings");
    const Bytes text = ReadBytes(knownValues);
    const std::vector<address_finder::KnownCar> kept = address_finder::KnownCarsOf(
        std::string(text.begin(), text.end()),
        {Value(settings, "VersionTitle"), Address(Value(settings, "VersionOffset"))});
    std::set<std::string> keptCars;
    for (const address_finder::KnownCar& car : kept) {
        keptCars.insert(car.carCode);
        EXPECT_EQ(car, ValuesAt(memory, written, car.carCode)) << car.carCode;
    }
    // Comparing the sets catches both a found car whose values were not kept and a kept car that
    // was not found.
    EXPECT_EQ(keptCars, found);
}

} // namespace finder_promise
