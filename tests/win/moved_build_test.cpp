// The stand-in as another game build (stand_in.exe --build NAME), against the real pitwright.exe:
// the default Settings.ini no longer fits the game, and one with the addresses that the build
// moved to does. The test knows where a build keeps what from stand_in/builds.h, and reads the
// stand-in's memory directly, so that its checks do not lean on the code under test.
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "game_link/game_monitor.h"
#include "game_link/hex_address.h"
#include "stand_in/builds.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "ui/locale.h"

#include <array>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using car_editor::MainControl;

const std::string kVersionMessage =
    "Invalid Live for Speed Version, Patch '0.7F-standin' is required.";
const std::string kNotRunning = "Live for Speed is not running.";

std::vector<const stand_in::Build*> MovedBuilds() {
    std::vector<const stand_in::Build*> builds;
    for (const stand_in::Build& build : stand_in::kBuilds)
        if (&build != &stand_in::kSettingsBuild) builds.push_back(&build);
    return builds;
}

// Each value address that the default Settings.ini gives a car, by key.
std::vector<std::pair<std::string, std::uint32_t>> ValueAddresses(const std::string& car) {
    char entries[8192];
    const DWORD length =
        GetPrivateProfileSectionA(car.c_str(), entries, sizeof entries,
                                  (StandInProcess::binFolder() + "\\Settings.ini").c_str());
    std::vector<std::pair<std::string, std::uint32_t>> addresses;
    for (const char* entry = entries; entry < entries + length; entry += std::strlen(entry) + 1) {
        const std::string text = entry;
        const std::string key = text.substr(0, text.find('='));
        const std::string value = text.substr(text.find('=') + 1);
        if (key.starts_with("Offset_") && value != "0")
            addresses.emplace_back(key, game_link::ParseHexAddress(value));
    }
    return addresses;
}

// The game keeps its byte codes in one byte, every other value in four.
std::size_t Width(const std::string& key) {
    for (const char* byteKey :
         {"Offset_DT", "Offset_Turbo", "Offset_Engine", "Offset_Cylinder", "Offset_CylinderMax"})
        if (key == byteKey) return 1;
    return 4;
}

std::uint32_t VersionMarker(const stand_in::Build& build) {
    return stand_in::Moved(game_link::ParseHexAddress(Setting("Settings", "VersionOffset")),
                           build.versionMarker);
}

// The stand-in reads the default Settings.ini's CarCodeOffset as Pitwright does.
std::uint32_t CarCode(const stand_in::Build& build) {
    return stand_in::Moved(game_link::CarCodeAddress(Setting("Settings", "CarCodeOffset")),
                           build.carCode);
}

std::string BytesOf(float value) {
    const auto bytes = std::bit_cast<std::array<char, 4>>(value);
    return std::string(bytes.begin(), bytes.end());
}

// What the main window shows: its message, or the caption of its settings panel.
std::string Shown(const PitwrightProcess& app) {
    if (PitwrightProcess::isVisible(app.control(MainControl::ErrorPanel)))
        return app.text(app.control(MainControl::ErrorMessage));
    return app.text(app.control(MainControl::SettingsPanel));
}

std::optional<float> BoxValue(const PitwrightProcess& app, MainControl box) {
    return car_editor::ReadValueText(app.text(app.control(box)), ui::DecimalSeparator());
}

std::string StandInArguments(const stand_in::Build& build, const std::string& car) {
    return "--build " + std::string(build.name) + " --car " + car;
}

TEST(MovedBuild, StandInHoldsEveryValueWhereTheBuildMovedIt) {
    const StandInProcess usual("--car FXO");
    const RawMemory before(usual);
    for (const stand_in::Build* build : MovedBuilds()) {
        SCOPED_TRACE(build->name);
        const StandInProcess game(StandInArguments(*build, "FXO"));
        const RawMemory after(game);
        std::size_t changed = 0;
        for (const std::string& car : SupportedCars()) {
            for (const auto& [key, address] : ValueAddresses(car)) {
                const std::size_t width = Width(key);
                std::string expected = before.bytes(address, width);
                for (const stand_in::ChangedValue& change : build->changedValues) {
                    if (change.car != car || change.key != key) continue;
                    EXPECT_NE(before.single(address), change.value) << car << " " << key;
                    expected = BytesOf(change.value);
                    ++changed;
                }
                const auto place = build->Place(car, key, address);
                if (!place) continue;
                EXPECT_EQ(after.bytes(*place, width), expected) << car << " " << key;
            }
        }
        // A car that the settings file does not name has a power in the record it was given; one
        // that holds another car's values holds every one of them as the settings file's build
        // had them, whatever this build changed of that car.
        for (const stand_in::AddedCar& added : build->addedCars) {
            SCOPED_TRACE(added.car);
            const std::string laidOutAs(added.laidOutAs);
            const auto placed = [&](const std::string& key) {
                return stand_in::Moved(game_link::ParseHexAddress(Setting(laidOutAs, key)),
                                       added.shift + build->FieldShift(key));
            };
            EXPECT_GT(after.single(placed("Offset_HP")), 0.0f);
            if (added.valuesOf.empty()) continue;
            std::size_t held = 0;
            for (const auto& [key, address] : ValueAddresses(std::string(added.valuesOf))) {
                if (Setting(laidOutAs, key) == "0") continue;
                EXPECT_EQ(after.bytes(placed(key), Width(key)), before.bytes(address, Width(key)))
                    << key;
                ++held;
            }
            EXPECT_GE(held, 8u) << "the record holds too few of the car's values to be its sibling";
        }
        EXPECT_EQ(changed, build->changedValues.size()) << "a change names no value";

        // A value kept once more in its car's record: as the settings file's build had it.
        for (const stand_in::RepeatedValue& repeated : build->repeatedValues) {
            const std::string car(repeated.car);
            const std::string key(repeated.key);
            const std::uint32_t address = game_link::ParseHexAddress(Setting(car, key));
            const std::uint32_t at =
                stand_in::Moved(*build->Place(car, key, address), repeated.shift);
            EXPECT_EQ(after.bytes(at, 4), before.bytes(address, 4)) << car << " " << key;
            // The settings file's records are 0x1000 apart, each starting at a multiple of it.
            const std::uint32_t record = stand_in::Moved(address & ~0xFFFu, build->CarShift(car));
            EXPECT_TRUE(at >= record && at < record + 0x1000) << "outside the car's record";
        }

        // Rims in a table of their own have left the records: where the car's record moved, its
        // rims are not.
        if (build->rimTable) {
            std::size_t rimCars = 0;
            for (const std::string& car : SupportedCars()) {
                if (Setting(car, "Offset_Rims1") == "0" || build->Removed(car)) continue;
                const std::uint32_t rim = game_link::ParseHexAddress(Setting(car, "Offset_Rims1"));
                EXPECT_NE(build->RimShift(car), build->CarShift(car)) << car;
                EXPECT_EQ(after.bytes(stand_in::Moved(rim, build->CarShift(car)), 4),
                          std::string(4, '\0'))
                    << car;
                ++rimCars;
            }
            EXPECT_GT(rimCars, 0u);
        }

        const std::uint32_t usualMarker = VersionMarker(stand_in::kSettingsBuild);
        EXPECT_EQ(after.bytes(VersionMarker(*build), 14), "Live for Speed");
        EXPECT_NE(VersionMarker(*build), usualMarker);
        EXPECT_NE(after.bytes(usualMarker, 14), "Live for Speed");
        const std::uint32_t usualCarCode = CarCode(stand_in::kSettingsBuild);
        EXPECT_EQ(after.bytes(CarCode(*build), 3), "FXO");
        EXPECT_NE(after.bytes(usualCarCode, 3), "FXO");
    }
}

// The stale copy of the car code holds the car that the last session ended with: the car selected
// at start unless the stand-in is told another.
TEST(MovedBuild, StandInHoldsDecoysThatDoNotFollowTheGame) {
    for (const stand_in::Build* build : MovedBuilds()) {
        SCOPED_TRACE(build->name);
        ASSERT_TRUE(build->decoy);
        const stand_in::Decoy& decoy = *build->decoy;
        const StandInProcess game(StandInArguments(*build, "FXO"));
        const RawMemory memory(game);

        const std::string copied(decoy.copiedCar);
        for (const auto& [key, address] : ValueAddresses(copied)) {
            const std::uint32_t at = *build->Place(copied, key, address);
            EXPECT_EQ(memory.bytes(stand_in::Moved(at, decoy.copyShift), Width(key)),
                      memory.bytes(at, Width(key)))
                << key;
        }

        const std::uint32_t carCode = CarCode(*build);
        const std::uint32_t stale = stand_in::Moved(carCode, decoy.staleCarCodeShift);
        EXPECT_EQ(memory.bytes(stale, 3), "FXO");
        game.selectCar("XRT");
        EXPECT_EQ(memory.bytes(carCode, 3), "XRT");
        EXPECT_EQ(memory.bytes(stale, 3), "FXO");
        const std::string header = "Car code at " + Hex(carCode) + ": XRT";
        EXPECT_EQ(game.shownValues().substr(0, header.size()), header);

        // Started with no car, after a session that ended with another one.
        const StandInProcess none(StandInArguments(*build, "none --last-car XFG"));
        const RawMemory noneMemory(none);
        EXPECT_EQ(noneMemory.bytes(carCode, 3), std::string(3, '\0'));
        EXPECT_EQ(noneMemory.bytes(stale, 3), "XFG");
    }
}

TEST(MovedBuild, DefaultSettingsNameTheBuildTheyDescribe) {
    PitwrightProcess app;
    for (const stand_in::Build* build : MovedBuilds()) {
        SCOPED_TRACE(build->name);
        {
            const StandInProcess game("--build " + std::string(build->name));
            EXPECT_TRUE(app.waitUntil([&] { return Shown(app) == kVersionMessage; })) << Shown(app);
        }
        ASSERT_TRUE(app.waitUntil([&] { return Shown(app) == kNotRunning; })) << Shown(app);
    }
}

// What a player writes into Settings.ini for the build: every address of the default one moved
// as the build moved it, the car code's place and the build's name.
void DescribeBuild(const OwnPitwrightFolder& folder, const stand_in::Build& build) {
    folder.set("Settings", "VersionOffset", Hex(VersionMarker(build)));
    folder.set("Settings", "VersionTitle", std::string(build.name));
    folder.set("Settings", "CarCodeOffset", Hex(CarCode(build)));
    for (const std::string& car : SupportedCars())
        for (const auto& [key, address] : ValueAddresses(car)) {
            if (const auto place = build.Place(car, key, address))
                folder.set(car, key, Hex(*place));
            else
                folder.set(car, "Name", "0");
        }
}

// Pitwright follows the car code to its new place, reads the car where the build keeps it, and
// writes there: not where the settings file's build kept it, nor into the decoy. The car is the
// one that the decoy copies, which also moved apart or starts at other values in the builds.
TEST(MovedBuild, SettingsOfTheMovedAddressesAttachAndApplyLandsThere) {
    for (const stand_in::Build* build : MovedBuilds()) {
        SCOPED_TRACE(build->name);
        const std::string car(build->decoy->copiedCar);
        // Any other car that the build has, selected first.
        const std::string first = build->Removed("XRT") ? "FXO" : "XRT";
        ASSERT_NE(first, car);
        const OwnPitwrightFolder folder;
        DescribeBuild(folder, *build);
        const StandInProcess game(StandInArguments(*build, first));
        const RawMemory memory(game);
        PitwrightProcess app(folder.path());
        ASSERT_TRUE(app.waitUntil([&] {
            return Shown(app) == "Settings - " + Setting(first, "Name");
        })) << Shown(app);

        game.selectCar(car);
        ASSERT_TRUE(app.waitUntil([&] {
            return Shown(app) == "Settings - " + Setting(car, "Name");
        })) << Shown(app);
        const auto usual = [&](const std::string& key) {
            return game_link::ParseHexAddress(Setting(car, key));
        };
        const auto moved = [&](const std::string& key) {
            return *build->Place(car, key, usual(key));
        };
        EXPECT_EQ(BoxValue(app, MainControl::PowerBox), memory.single(moved("Offset_HP")));
        EXPECT_EQ(BoxValue(app, MainControl::TorqueBox), memory.single(moved("Offset_Torque")));
        EXPECT_EQ(BoxValue(app, MainControl::PowerbandBox), memory.single(moved("Offset_PB")));

        const std::uint32_t decoy = stand_in::Moved(moved("Offset_HP"), build->decoy->copyShift);
        const std::string decoyBefore = memory.bytes(decoy, 4);
        const std::string usualBefore = memory.bytes(usual("Offset_HP"), 4);
        app.setText(app.control(MainControl::PowerBox), Number("333", "5"));
        app.click(app.control(MainControl::ApplyButton));
        EXPECT_EQ(memory.single(moved("Offset_HP")), 333.5f);
        EXPECT_EQ(memory.bytes(usual("Offset_HP"), 4), usualBefore);
        EXPECT_EQ(memory.bytes(decoy, 4), decoyBefore);
        EXPECT_TRUE(app.waitUntil([&] {
            return game.shownValues().find("Power        333.5\r\n") != std::string::npos;
        })) << game.shownValues();
    }
}

// Settings.ini replaced under the attached game by the file of another build, as a copy over it:
// Apply writes at neither file's addresses and says why, the window shows the version message
// and closes the rim editor, and the right file put back attaches again.
TEST(MovedBuild, SettingsOfAnotherBuildPutInPlaceUnderTheGameStopWrites) {
    namespace dialogs = file_dialog_driver;
    const stand_in::Build& other = *MovedBuilds().front();
    const OwnPitwrightFolder folder;
    const std::string settings = folder.path() + "\\Settings.ini";
    const std::string kept = folder.path() + "\\Settings-kept.ini";
    const std::string otherSettings = folder.path() + "\\Settings-other.ini";
    ASSERT_TRUE(CopyFileA(settings.c_str(), kept.c_str(), FALSE));
    DescribeBuild(folder, other);
    ASSERT_TRUE(CopyFileA(settings.c_str(), otherSettings.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(kept.c_str(), settings.c_str(), FALSE));
    const StandInProcess game(StandInArguments(stand_in::kSettingsBuild, "XRT"));
    const RawMemory memory(game);
    PitwrightProcess app(folder.path());
    const std::string shownCar = "Settings - " + Setting("XRT", "Name");
    ASSERT_TRUE(app.waitUntil([&] { return Shown(app) == shownCar; })) << Shown(app);
    app.click(app.control(MainControl::RimEditorButton));
    ASSERT_TRUE(app.waitUntil([&] { return app.rimEditor() != nullptr; }));

    // Every value of the car at the addresses of either file.
    const auto values = [&] {
        std::vector<std::string> bytes;
        for (const auto& [key, address] : ValueAddresses("XRT"))
            for (const std::uint32_t at :
                 {address, stand_in::Moved(address, other.CarShift("XRT"))})
                bytes.push_back(memory.bytes(at, Width(key)));
        return bytes;
    };
    app.setText(app.control(MainControl::PowerBox), Number("333", "5"));
    const std::vector<std::string> before = values();
    const std::string otherMessage =
        "Invalid Live for Speed Version, Patch '" + std::string(other.name) + "' is required.";
    ASSERT_TRUE(CopyFileA(otherSettings.c_str(), settings.c_str(), FALSE));
    // Posted: Apply shows a message box, whether it or the tick sees the new file first.
    PostMessageA(app.control(MainControl::ApplyButton), BM_CLICK, 0, 0);
    const auto box = dialogs::WaitForMessageBox(app.processId(), app.window());
    ASSERT_TRUE(box) << dialogs::DescribeWindows(app.processId());
    EXPECT_EQ(box->text, otherMessage);
    dialogs::Press(box->window, IDOK);
    EXPECT_TRUE(dialogs::WaitUntilClosed(box->window));
    EXPECT_EQ(values(), before);
    EXPECT_TRUE(app.waitUntil([&] { return Shown(app) == otherMessage && !app.rimEditor(); }))
        << Shown(app);

    ASSERT_TRUE(CopyFileA(kept.c_str(), settings.c_str(), FALSE));
    EXPECT_TRUE(app.waitUntil([&] { return Shown(app) == shownCar; })) << Shown(app);
}

} // namespace
