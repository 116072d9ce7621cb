#include "stand_in/game_setup.h"

#include "stand_in/game_memory.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <variant>
#include <windows.h>

namespace {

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

std::string ReadIni(const std::string& section, const char* key, const std::string& file) {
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

// A value to place: the key of its address, and the value in the width the game keeps it in.
struct StartingValue {
    std::string key;
    std::variant<float, std::uint8_t> value;
};

std::vector<StartingValue> StartingValues(const Car& car) {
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
    return values;
}

std::string MemoryRange() {
    char range[40];
    std::snprintf(range, sizeof range, "%llX-%llX",
                  static_cast<unsigned long long>(game_memory::First()),
                  static_cast<unsigned long long>(game_memory::End() - 1));
    return range;
}

class SettingsFile {
  public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {
        if (GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES)
            throw StartError("no settings file " + path_);
    }

    // The section of a car code is its characters up to the first NUL, as the profile lookup
    // takes it.
    bool Supports(const Car& car) const { return ReadIni(Section(car), "Name", path_) != "0"; }

    // The address of a value of the given width, or nothing for a missing key.
    std::optional<std::uint32_t> Address(const std::string& section, const std::string& key,
                                         std::size_t width) const {
        const std::string text = ReadIni(section, key.c_str(), path_);
        if (text == "0") return std::nullopt;
        std::uint32_t address = 0;
        if (!ParseAddress(text, address))
            throw Error(section, key, "'" + text + "' is not a hexadecimal address");
        if (!game_memory::Holds(address, width))
            throw Error(section, key,
                        "address " + text + " lies outside the game memory " + MemoryRange());
        return address;
    }

    static std::string Section(const Car& car) {
        return std::string(car.code.substr(0, car.code.find('\0')));
    }

  private:
    StartError Error(const std::string& section, const std::string& key,
                     const std::string& what) const {
        return StartError(path_ + ": [" + section + "] " + key + ": " + what);
    }

    std::string path_;
};

CarPlacement PlaceCar(const SettingsFile& settings, const Car& car) {
    CarPlacement placement{&car, {}};
    const std::string section = SettingsFile::Section(car);
    for (const StartingValue& start : StartingValues(car)) {
        const auto* byte = std::get_if<std::uint8_t>(&start.value);
        const auto address = settings.Address(section, start.key, byte ? 1 : 4);
        if (!address) continue;
        if (byte)
            game_memory::WriteByte(*address, *byte);
        else
            game_memory::WriteSingle(*address, std::get<float>(start.value));
        placement.addresses[start.key] = *address;
    }
    return placement;
}

void CheckMemoryCoversCarCode() {
    if (game_memory::Holds(game_memory::kCarCodeAddress, game_memory::kCarCodeLength)) return;
    throw StartError("the game memory " + MemoryRange() +
                     " does not cover the car code at 668D30: the stand-in must be linked at "
                     "image base 0x400000 without ASLR");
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
        else if (option == "--settings" && hasValue)
            settingsFile = FullPath(arguments[++i]);
        else
            throw StartError("unknown option or missing value: '" + option +
                             "' (use --car CODE|none, --settings PATH, --wrong-build)");
    }
    options.settingsFile = settingsFile;
    return options;
}

std::vector<CarPlacement> SetUpGameMemory(const Options& options) {
    CheckMemoryCoversCarCode();
    const SettingsFile settings(options.settingsFile);
    if (const auto marker = settings.Address("Settings", "VersionOffset", 14))
        game_memory::WriteBytes(*marker, options.wrongBuild ? "live for speed" : "Live for Speed");
    std::vector<CarPlacement> placements;
    for (const Car& car : Cars())
        if (settings.Supports(car)) placements.push_back(PlaceCar(settings, car));
    game_memory::WriteBytes(game_memory::kCarCodeAddress, options.car);
    return placements;
}
