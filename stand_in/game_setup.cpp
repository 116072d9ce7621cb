#include "stand_in/game_setup.h"

#include "stand_in/game_memory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ranges>
#include <variant>
#include <windows.h>

namespace {

// Where the game keeps the selected car's code unless its settings file names another place.
constexpr std::uint32_t kDefaultCarCodeAddress = 0x668D30;

// The car's section in the settings file: its code up to the first NUL, as the profile lookup
// takes it.
std::string Section(const Car& car) {
    return std::string(car.code.substr(0, car.code.find('\0')));
}

std::string CarCode(std::string text) {
    if (text == "none") return std::string(game_memory::kCarCodeLength, '\0');
    text.resize(game_memory::kCarCodeLength, '\0');
    if (!FindCar(text)) throw StartError("--car: no car '" + text.substr(0, text.find('\0')) + "'");
    return text;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) throw StartError("--settings: bad path '" + path + "'");
    return std::string(full, length);
}

std::string SettingsNextToProgram() {
    char path[MAX_PATH];
    const std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return program.substr(0, program.find_last_of('\\')) + "\\Settings.ini";
}

std::string LookupSetting(const std::string& section, const char* key, const std::string& file) {
    char value[255];
    const DWORD length =
        GetPrivateProfileStringA(section.c_str(), key, "0", value, sizeof value, file.c_str());
    return std::string(value, length);
}

// Hex digits only: the address form of Settings.ini.
bool ParseAddress(const std::string& text, std::uint32_t& address) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, address, 16);
    return !text.empty() && error == std::errc{} && stop == end;
}

std::string Hex(std::uint64_t address) {
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(address));
    return text;
}

std::string MemoryRange() {
    return Hex(game_memory::First()) + "-" + Hex(game_memory::End() - 1);
}

// Where the build keeps something of the given size that the settings file places at address.
// what: names it in the refusal to start when that lies outside the game memory.
std::uint32_t Move(std::uint32_t address, std::size_t size, stand_in::Shift shift,
                   const std::string& what) {
    const std::uint32_t moved = stand_in::Moved(address, shift);
    if (!game_memory::Holds(moved, size))
        throw StartError(what + ": address " + Hex(address) +
                         (shift ? " moved to " + Hex(moved) : "") +
                         " lies outside the game memory " + MemoryRange());
    return moved;
}

// A value to place: the key of its address, and the value in the width the game keeps it in.
struct StartingValue {
    std::string key;
    std::variant<float, std::uint8_t> value;
};

// The car's values as the build starts them: as the settings file's build had them, but for the
// changes given.
std::vector<StartingValue> StartingValues(const Car& car,
                                          std::span<const stand_in::ChangedValue> changes) {
    std::vector<StartingValue> values = {
        {"Offset_EngineCC", car.engineSize},
        {"Offset_EngineMax", car.engineSize},
        {"Offset_HP", car.power},
        {"Offset_Torque", car.torque},
        {"Offset_PB", car.powerband},
        {"Offset_DT", car.driveTrain},
        {"Offset_Turbo", car.turbo},
        {"Offset_Engine", car.engineLayout},
        {"Offset_Cylinder", car.cylinders},
        {"Offset_CylinderMax", car.cylinders},
    };
    for (std::size_t i = 0; i < car.rims.size(); ++i)
        values.push_back({"Offset_Rims" + std::to_string(i + 1), car.rims[i]});
    const std::string section = Section(car);
    for (const stand_in::ChangedValue& change : changes)
        for (StartingValue& start : values)
            if (change.car == section && change.key == start.key) start.value = change.value;
    return values;
}

class SettingsFile {
  public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {
        if (GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES)
            throw StartError("no settings file " + path_);
    }

    bool Supports(const Car& car) const {
        return LookupSetting(Section(car), "Name", path_) != "0";
    }

    // The address that the key gives, or nothing for a missing key.
    std::optional<std::uint32_t> Address(const std::string& section, const std::string& key) const {
        const std::string text = LookupSetting(section, key.c_str(), path_);
        if (text == "0") return std::nullopt;
        std::uint32_t address = 0;
        if (!ParseAddress(text, address))
            throw StartError(Where(section, key) + ": '" + text + "' is not a hexadecimal address");
        return address;
    }

    // Where the build keeps the value of the given width that the key places; nothing for a
    // missing key.
    std::optional<std::uint32_t> Place(const std::string& section, const std::string& key,
                                       std::size_t width, stand_in::Shift shift) const {
        const auto address = Address(section, key);
        if (!address) return std::nullopt;
        return Move(*address, width, shift, Where(section, key));
    }

    std::string Where(const std::string& section, const std::string& key) const {
        return path_ + ": [" + section + "] " + key;
    }

  private:
    std::string path_;
};

// A build whose shifts lay one value over another would hold neither where it says: the game
// memory starts zero-filled, and a car's value goes only where nothing was written before.
void WriteValue(std::uint32_t address, const std::variant<float, std::uint8_t>& value,
                const std::string& what) {
    const auto* byte = std::get_if<std::uint8_t>(&value);
    const std::size_t width = byte ? 1 : 4;
    if (game_memory::ReadBytes(address, width) != std::string(width, '\0'))
        throw StartError(what + ": its place " + Hex(address) + " already holds another value");
    if (byte)
        game_memory::WriteByte(address, *byte);
    else
        game_memory::WriteSingle(address, std::get<float>(value));
}

// The values where the settings file places those of the section `laidOutAs`, each moved by the
// shift that keyShift gives its key.
template <typename KeyShift>
CarPlacement PlaceCar(const SettingsFile& settings, const Car& car,
                      const std::vector<StartingValue>& values, const std::string& laidOutAs,
                      KeyShift keyShift) {
    CarPlacement placement{&car, {}};
    for (const StartingValue& start : values) {
        const std::size_t width = std::holds_alternative<std::uint8_t>(start.value) ? 1 : 4;
        const auto address = settings.Place(laidOutAs, start.key, width, keyShift(start.key));
        if (!address) continue;
        WriteValue(*address, start.value, settings.Where(laidOutAs, start.key));
        placement.addresses[start.key] = *address;
    }
    return placement;
}

// A car that the settings file supports, where the build keeps it.
CarPlacement PlaceSupportedCar(const SettingsFile& settings, const Car& car,
                               const stand_in::Build& build) {
    const std::string section = Section(car);
    return PlaceCar(settings, car, StartingValues(car, build.changedValues), section,
                    [&](const std::string& key) { return build.KeyShift(section, key); });
}

// A car that the settings file does not name, in the record that the build gave it.
void PlaceAddedCar(const SettingsFile& settings, const stand_in::AddedCar& added,
                   const stand_in::Build& build) {
    const auto named = [&](std::string_view code) {
        if (const Car* car = FindCar(code)) return car;
        throw StartError("build " + std::string(build.name) +
                         " adds a car with the values of no "
                         "car '" +
                         std::string(code) + "'");
    };
    const Car& car = *named(added.car);
    const Car& valuesOf = added.valuesOf.empty() ? car : *named(added.valuesOf);
    PlaceCar(settings, car, StartingValues(valuesOf, {}), std::string(added.laidOutAs),
             [&](const std::string& key) { return added.shift + build.FieldShift(key); });
}

// The old value of a car's key, written once more at another offset of its record.
void PlaceRepeatedValue(const stand_in::RepeatedValue& repeated, const GameLayout& layout) {
    const auto placed = std::ranges::find(
        layout.cars, repeated.car, [](const CarPlacement& car) { return Section(*car.car); });
    const std::string what =
        "the repeated " + std::string(repeated.key) + " of " + std::string(repeated.car);
    if (placed == layout.cars.end() || !placed->addresses.contains(std::string(repeated.key)))
        throw StartError(what + ": the build does not place that value");
    for (const StartingValue& start : StartingValues(*placed->car, {}))
        if (start.key == repeated.key)
            WriteValue(Move(placed->addresses.at(start.key), 4, repeated.shift, what), start.value,
                       what);
}

void CheckMemoryCoversCarCode() {
    if (game_memory::Holds(kDefaultCarCodeAddress, game_memory::kCarCodeLength)) return;
    throw StartError("the game memory " + MemoryRange() +
                     " does not cover the car code at 668D30: the stand-in must be linked at "
                     "image base 0x400000 without ASLR");
}

// As Pitwright reads CarCodeOffset: a missing key, or 0, is the usual place.
std::uint32_t CarCodeAddress(const SettingsFile& settings, const stand_in::Build& build) {
    const std::uint32_t named = settings.Address("Settings", "CarCodeOffset").value_or(0);
    return Move(named ? named : kDefaultCarCodeAddress, game_memory::kCarCodeLength, build.carCode,
                settings.Where("Settings", "CarCodeOffset"));
}

// A car's values as they stand in one piece of memory: from its lowest address to the end of its
// highest value, which is at most 4 bytes wide.
struct ValueBlock {
    std::uint32_t address;
    std::string bytes;
};

ValueBlock ValuesOf(const CarPlacement& car) {
    const auto [lowest, highest] = std::ranges::minmax(car.addresses | std::views::values);
    return {lowest, game_memory::ReadBytes(lowest, highest + 4 - lowest)};
}

void PlaceDecoys(const stand_in::Build& build, const GameLayout& layout,
                 const std::string& lastCar) {
    const stand_in::Decoy& decoy = *build.decoy;
    const std::string what = "the decoys of build " + std::string(build.name);
    game_memory::WriteBytes(
        Move(layout.carCodeAddress, lastCar.size(), decoy.staleCarCodeShift, what), lastCar);
    const auto copied = std::ranges::find(
        layout.cars, decoy.copiedCar, [](const CarPlacement& car) { return Section(*car.car); });
    // A settings file without that car has nothing of it to copy.
    if (copied == layout.cars.end() || copied->addresses.empty()) return;
    const ValueBlock block = ValuesOf(*copied);
    game_memory::WriteBytes(Move(block.address, block.bytes.size(), decoy.copyShift, what),
                            block.bytes);
}

const stand_in::Build& BuildNamed(const std::string& name) {
    if (const stand_in::Build* build = stand_in::FindBuild(name)) return *build;
    std::string known;
    for (const stand_in::Build& build : stand_in::kBuilds)
        known += (known.empty() ? "" : ", ") + std::string(build.name);
    throw StartError("--build: no build '" + name + "' (known: " + known + ")");
}

} // namespace

Options ParseOptions(std::span<const char* const> arguments) {
    Options options;
    std::string settingsFile = SettingsNextToProgram();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == "--wrong-build")
            options.wrongBuild = true;
        else if (option == "--car" && hasValue)
            options.car = CarCode(arguments[++i]);
        else if (option == "--last-car" && hasValue)
            options.lastCar = CarCode(arguments[++i]);
        else if (option == "--settings" && hasValue)
            settingsFile = FullPath(arguments[++i]);
        else if (option == "--build" && hasValue)
            options.build = &BuildNamed(arguments[++i]);
        else
            throw StartError("unknown option or missing value: '" + option +
                             "' (use --car CODE|none, --last-car CODE|none, --settings PATH, "
                             "--build NAME, --wrong-build)");
    }
    options.settingsFile = settingsFile;
    return options;
}

GameLayout SetUpGameMemory(const Options& options) {
    CheckMemoryCoversCarCode();
    const stand_in::Build& build = *options.build;
    const SettingsFile settings(options.settingsFile);
    if (const auto marker = settings.Place("Settings", "VersionOffset", 14, build.versionMarker))
        game_memory::WriteBytes(*marker, options.wrongBuild ? "live for speed" : "Live for Speed");
    GameLayout layout{CarCodeAddress(settings, build), {}};
    for (const Car& car : Cars())
        if (settings.Supports(car) && !build.Removed(Section(car)))
            layout.cars.push_back(PlaceSupportedCar(settings, car, build));
    for (const stand_in::AddedCar& added : build.addedCars)
        PlaceAddedCar(settings, added, build);
    for (const stand_in::RepeatedValue& repeated : build.repeatedValues)
        PlaceRepeatedValue(repeated, layout);
    game_memory::WriteBytes(layout.carCodeAddress, options.car);
    if (build.decoy) PlaceDecoys(build, layout, options.lastCar.value_or(options.car));
    return layout;
}
