#include "car_editor/stock_values.h"

#include "address_finder/address_keys.h"
#include "address_finder/known_values_file.h"
#include "game_link/hex_address.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cstring>

namespace car_editor {

std::string KnownValuesPath() {
    return address_finder::KnownValuesPath(settings::SettingsPath());
}

std::optional<address_finder::BuildName> DescribedBuild(game_link::MonitorPlatform& platform) {
    try {
        return address_finder::BuildName{
            platform.LookupSetting("VersionTitle"),
            game_link::ParseHexAddress(platform.LookupSetting("VersionOffset"))};
    } catch (const game_link::AddressError&) {
        return std::nullopt;
    }
}

namespace {

// The known values' file as last read, with its stamp then.
struct KnownValuesRead {
    std::string path;
    settings::FileStamp stamp;
    std::string text;
};

// The file's text, read again only when its stamp changed: a car is shown at every change of
// car, and the file changes only when a car is added. A file without a stamp (none yet, or one
// whose replace failed half-way) is read every time.
platform::Result<std::string> KnownValuesText(const std::string& path) {
    static KnownValuesRead last;
    const settings::FileStamp stamp = settings::StampOfFile(path);
    if (stamp.found && last.stamp == stamp && last.path == path) return last.text;
    platform::Result<std::string> text = address_finder::ReadKnownValues(path);
    // One replaced while it was read is not kept: its stamp may name the newer text.
    if (text && stamp.found && settings::StampOfFile(path) == stamp) last = {path, stamp, *text};
    return text;
}

} // namespace

std::optional<address_finder::KnownCar> StockValuesOf(const std::string& carCode,
                                                      game_link::MonitorPlatform& platform) {
    const std::optional<address_finder::BuildName> build = DescribedBuild(platform);
    if (!build) return std::nullopt;
    const platform::Result<std::string> text = KnownValuesText(KnownValuesPath());
    if (!text) return std::nullopt;
    const std::vector<address_finder::KnownCar> cars = address_finder::KnownCarsOf(*text, *build);
    const address_finder::KnownCar* car = address_finder::FindKnownCar(cars, carCode);
    if (!car) return std::nullopt;
    return *car;
}

const std::vector<std::uint8_t>* StockBytes(const address_finder::KnownCar& car,
                                            std::string_view key) {
    const std::optional<std::size_t> index = address_finder::FindAddressKey(key);
    const auto value = std::ranges::find_if(
        car.values, [&](const address_finder::KnownValue& kept) { return kept.key == index; });
    return value != car.values.end() ? &value->bytes : nullptr;
}

// The file holds the bytes in memory order, which is this processor's, as the game's is.
float FloatOf(std::span<const std::uint8_t> bytes) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

} // namespace car_editor
