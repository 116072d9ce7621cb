// The values of each car that the main window shows, kept in the file beside Settings.ini the
// first time the car is shown on a build, with the game served by a fake.
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"
#include "files/file_access.h"
#include "tests/win/editor_fixture.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_stamp.h"

#include <bit>
#include <filesystem>

namespace {

using address_finder::BuildName;
using address_finder::KnownBuildCar;
using address_finder::KnownCar;
using address_finder::KnownValue;
using car_editor::MainControl;
using Cars = std::vector<KnownBuildCar>;

const BuildName kBuild{fake::kVersionTitle, fake::kVersionOffset};

KnownValue Float(std::string_view key, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {address_finder::FindAddressKey(key).value(),
            {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
             static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

KnownValue Byte(std::string_view key, std::uint8_t value) {
    return {address_finder::FindAddressKey(key).value(), {value}};
}

// The eight values that the window shows, as the game held them, in the file's key order.
KnownCar Shown(const fake::TestCar& car, const fake::CarValues& values) {
    return {car.code,
            {Float("Offset_EngineCC", values.engineCC), Float("Offset_HP", values.hp),
             Float("Offset_Torque", values.torque), Float("Offset_PB", values.powerband),
             Byte("Offset_DT", values.driveTrain), Byte("Offset_Turbo", values.turbo),
             Byte("Offset_Engine", values.engine), Byte("Offset_Cylinder", values.cylinders)}};
}

KnownCar WithRims(KnownCar car, const Rims& rims) {
    for (std::size_t i = 0; i < rims.size(); ++i)
        car.values.push_back(Float("Offset_Rims" + std::to_string(i + 1), rims[i]));
    return car;
}

FILETIME WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return CompareFileTime(&a, &b) == 0;
}

class KnownValuesTest : public RimEditorFixture {
  protected:
    KnownValuesTest() { Remove(); }
    ~KnownValuesTest() override { Remove(); }

    const std::string path = settings::ProgramFolder() + "\\KnownValues.ini";

    Cars InFile() const {
        const Bytes bytes = ReadBytes(path);
        return address_finder::ParseKnownValues(std::string(bytes.begin(), bytes.end()));
    }
    bool FileExists() const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    void ApplyPower(const std::string& power) {
        driver::Type(Main(MainControl::PowerBox), power);
        driver::Click(Main(MainControl::ApplyButton));
    }

  private:
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const fake::CarValues kXfgValues{1.6f, 112.5f, 140.0f, 6500.0f, 1, 0, 0, 4};
const fake::CarValues kUf1Values{1.0f, 50.0f, 75.0f, 5000.0f, 1, 0, 0, 4};
Rims FzrRims() {
    Rims rims{};
    for (std::size_t i = 0; i < rims.size(); ++i)
        rims[i] = static_cast<float>(i) - 14.5f;
    return rims;
}

// Values edited after the first showing, in this run or in a later one, never replace the first.
TEST_F(KnownValuesTest, ShowingACarKeepsItsFirstValuesOnce) {
    Load(kXfg, kXfgValues);
    const Cars first = {{kBuild, Shown(kXfg, kXfgValues)}};
    EXPECT_EQ(InFile(), first);

    ApplyPower("300");
    ASSERT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 300.0f);
    LoadWithRims(kFzr, FzrRims());
    const Cars both = {first[0], {kBuild, WithRims(Shown(kFzr, {}), FzrRims())}};
    EXPECT_EQ(InFile(), both);

    // A file that learns nothing is not written again.
    StampAsNew(path);
    const FILETIME stamp = WriteTime(path);
    const Bytes before = ReadBytes(path);
    Select(kXfg);
    EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "300");
    {
        game_link::WindowsGamePlatform platform;
        car_editor::MainWindow nextRun{platform};
        nextRun.Show();
        nextRun.OnMonitorTick(); // attaches
        nextRun.OnMonitorTick(); // shows the car
        ASSERT_EQ(nextRun.State().shownCarCode, kXfg.code);
        EXPECT_EQ(driver::Text(nextRun.Control(MainControl::PowerBox)), "300");
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(SameTime(WriteTime(path), stamp));
    EXPECT_TRUE(boxes.shown.empty());
}

// A value that cannot be read is left out, and a car of which nothing can be read is no car yet.
TEST_F(KnownValuesTest, KeepsOnlyTheValuesThatCouldBeRead) {
    settings.Remove(kXfg.code, "Offset_Torque")
        .Set(kXfg.code, "Offset_PB", "0")
        .Set(kXfg.code, "Offset_DT", "1G")
        .Set(kXfg.code, "Offset_Turbo", "0x" + fake::Hex(kXfg.At("Offset_Turbo")))
        .Set(kXfg.code, "Offset_Engine", fake::Hex(0x700000)); // memory the game does not have
    for (const char* key : {"Offset_EngineCC", "Offset_HP", "Offset_PB", "Offset_DT",
                            "Offset_Turbo", "Offset_Engine", "Offset_Cylinder"})
        settings.Set(kUf1.code, key, "0");
    settings.Set(kUf1.code, "Offset_Torque", fake::Hex(0x700000)).Write();

    Load(kXfg, kXfgValues);
    Load(kUf1, kUf1Values);
    const KnownCar readable{kXfg.code,
                            {Float("Offset_EngineCC", kXfgValues.engineCC),
                             Float("Offset_HP", kXfgValues.hp), Byte("Offset_Cylinder", 4)}};
    EXPECT_EQ(InFile(), (Cars{{kBuild, readable}}));
    EXPECT_TRUE(boxes.shown.empty());
}

// Values read from another build would be taken for that build's after the next patch.
TEST_F(KnownValuesTest, KeepsNothingOfAGameThatIsNotTheBuildSettingsDescribe) {
    const std::pair<const char*, std::function<void()>> situations[] = {
        {"another build from the start",
         [&] { game.PutBytes(fake::kVersionOffset, "Live for Spied"); }},
        {"Settings.ini changed to another build while attached",
         [&] {
             Load(kXfg, kXfgValues);
             std::filesystem::remove(path);
             settings.Set("Settings", "VersionTitle", "0.7G")
                 .Set("Settings", "VersionOffset", fake::Hex(fake::kVersionOffset + 0x40))
                 .Write();
         }},
    };
    for (const auto& [name, situation] : situations) {
        SCOPED_TRACE(name);
        situation();
        Load(kUf1, kUf1Values);
        LoadWithRims(kRb4, FzrRims());
        EXPECT_FALSE(FileExists());
        game.Restart();
        game.PutVersionMarker();
        settings.Set("Settings", "VersionTitle", fake::kVersionTitle)
            .Set("Settings", "VersionOffset", fake::Hex(fake::kVersionOffset))
            .Write();
        Tick();
    }
}

// What the fault answers: the error a folder that may not be written gives.
UINT WINAPI NoTemporaryName(LPCWSTR, LPCWSTR, UINT, LPWSTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

// A folder that cannot be written costs the player nothing but the keeping. A car tried while it
// could not be written is not tried again until the game is attached anew: its values may have
// been edited since.
TEST_F(KnownValuesTest, AFolderThatCannotBeWrittenIsNoErrorForThePlayer) {
    const std::pair<const char*, std::function<void()>> faults[] = {
        {"no new file in the folder", [] { files::g_fileApi.GetTempFileNameW = NoTemporaryName; }},
        {"a folder in the file's place",
         [&] { ASSERT_TRUE(std::filesystem::create_directory(path)); }},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        fault();
        Load(kXfg, kXfgValues);
        EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "112.5");
        ApplyPower("300");
        EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 300.0f);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(InFile().empty());

        files::g_fileApi = files::kWindowsFileApi;
        std::filesystem::remove_all(path);
        Load(kUf1, kUf1Values);
        Select(kXfg);
        EXPECT_EQ(InFile(), (Cars{{kBuild, Shown(kUf1, kUf1Values)}}));
        std::filesystem::remove(path);
        // Attached anew with no car, which the attaching tick would read and keep at once.
        game.SelectCar("");
        game.Restart();
        Tick();
    }
}

// A file of known values is never made longer than the longest that is read, which would keep
// every car out of it from then on; one that is longer already is not written over. Neither is an
// error for the player.
TEST_F(KnownValuesTest, AFileAtTheLongestThatIsReadIsNeverWrittenOver) {
    constexpr std::size_t kLongest = 16 * 1024 * 1024;
    for (const std::size_t size : {kLongest, kLongest + 1}) {
        SCOPED_TRACE(size);
        WriteText(path, "; " + std::string(size - 4, 'x') + "\r\n");
        const Bytes before = ReadBytes(path);
        ASSERT_EQ(before.size(), size);
        Load(kXfg, kXfgValues);
        EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "112.5");
        EXPECT_TRUE(ReadBytes(path) == before);
        EXPECT_TRUE(boxes.shown.empty());
        game.Restart();
        Tick();
    }
}

} // namespace
