#include "car_editor/known_values_recorder.h"

#include "address_finder/address_keys.h"
#include "address_finder/known_values_file.h"
#include "car_editor/byte_codes.h"
#include "car_editor/stock_values.h"
#include "car_editor/value_rows.h"
#include "files/folder_lock.h"
#include "game_link/game_memory.h"
#include "game_link/hex_address.h"
#include "game_link/written_games.h"
#include "settings/settings_file.h"

namespace car_editor {

namespace {

using address_finder::BuildName;
using address_finder::KnownCar;
using game_link::AttachmentState;
using game_link::MonitorPlatform;

// Settings.ini may have been changed since the game was attached: its build must be the game's.
bool GameIsDescribedBuild(const AttachmentState& state, MonitorPlatform& platform) {
    try {
        return platform.CheckGameVersion(state.process);
    } catch (const game_link::AddressError&) {
        return false;
    }
}

// The keys that the main window reads, and the rims of a car that offers the rim editor.
std::vector<std::string> ShownKeys(const std::string& carCode, MonitorPlatform& platform) {
    std::vector<std::string> keys;
    for (const ValueRow& row : kValueRows)
        keys.emplace_back(row.keys[0]);
    if (OffersRimEditor(platform.LookupCarSetting(carCode, "RimEditor")))
        for (const address_finder::AddressKey& key : address_finder::AddressKeys())
            if (key.kind == address_finder::ValueKind::Rim) keys.emplace_back(key.name);
    return keys;
}

// Address 0 is how Settings.ini says that a car lacks the value.
std::optional<std::uint32_t> ValueAddress(const std::string& setting) {
    try {
        const std::uint32_t address = game_link::ParseHexAddress(setting);
        return address != 0 ? std::optional(address) : std::nullopt;
    } catch (const game_link::AddressError&) {
        return std::nullopt;
    }
}

// A value without an address, or that the game did not give, is left out.
void ReadValue(const AttachmentState& state, MonitorPlatform& platform, const std::string& key,
               KnownCar& car) {
    const auto address = ValueAddress(platform.LookupCarSetting(state.carCode, key));
    if (!address) return;
    const std::size_t index = address_finder::FindAddressKey(key).value();
    std::vector<std::uint8_t> bytes(
        address_finder::ValueWidth(address_finder::AddressKeys()[index].kind));
    if (game_memory::ReadBytes(state.process, *address, bytes))
        car.values.push_back({index, std::move(bytes)});
}

KnownCar ReadCar(const AttachmentState& state, MonitorPlatform& platform) {
    KnownCar car{state.carCode, {}};
    for (const std::string& key : ShownKeys(state.carCode, platform))
        ReadValue(state, platform, key, car);
    return car;
}

} // namespace

void KnownValuesRecorder::BeforeShowing(const AttachmentState& state, MonitorPlatform& platform) {
    if (!state.process || (SameAttachment(state) && Knows(state.carCode))) return;
    const std::optional<BuildName> build = DescribedBuild(platform);
    if (!build) return;
    if (!SameAttachment(state) || *build != build_) ReadFileFor(state, *build);
    if (Knows(state.carCode)) return;
    known_.push_back({state.carCode, {}});
    if (!GameIsDescribedBuild(state, platform)) return;
    // A Pitwright of this folder that writes into the game notes it under the same lock before
    // its write, so the values are read either before any write or not at all.
    const files::FolderLock lock(settings::ProgramFolder());
    if (!lock.Held() || game_link::WrittenInto(state.process)) return;
    const KnownCar car = ReadCar(state, platform);
    if (car.values.empty()) return;
    // Keeping the values is no command of the player's: a file that cannot take them costs the
    // player nothing but the keeping, and is no error to show.
    static_cast<void>(
        address_finder::AddKnownCarsToFile(KnownValuesPath(), build_, std::span(&car, 1)));
}

bool KnownValuesRecorder::SameAttachment(const AttachmentState& state) const {
    return state.process == process_ && state.processId == processId_;
}

bool KnownValuesRecorder::Knows(const std::string& carCode) const {
    return address_finder::FindKnownCar(known_, carCode) != nullptr;
}

void KnownValuesRecorder::ReadFileFor(const AttachmentState& state, const BuildName& build) {
    process_ = state.process;
    processId_ = state.processId;
    build_ = build;
    // A file that cannot be read now is read again when a car's values are kept, and not written
    // unless it could be.
    const platform::Result<std::string> text = address_finder::ReadKnownValues(KnownValuesPath());
    known_ = text ? address_finder::KnownCarsOf(*text, build) : std::vector<KnownCar>{};
}

} // namespace car_editor
