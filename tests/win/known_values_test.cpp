// The values of each car that the main window shows, kept in the file beside Settings.ini the
// first time the car is shown on a build, with the game served by a fake.
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"
#include "address_finder/known_values_file.h"
#include "files/file_access.h"
#include "tests/win/editor_fixture.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_stamp.h"

#include <bit>
#include <filesystem>
#include <set>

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
    // Written into, this game keeps no more values: the next car is shown in a new one.
    game.Restart();
    Tick();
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

// What the faults answer: the error a folder that may not be written gives, to every new file.
UINT WINAPI NoTemporaryName(LPCWSTR, LPCWSTR, UINT, LPWSTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

HANDLE WINAPI NoNewFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                        DWORD disposition, DWORD attributes, HANDLE model) {
    if (disposition == CREATE_ALWAYS || disposition == CREATE_NEW) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(name, access, share, security, disposition, attributes, model);
}

// A folder that cannot be written costs the player nothing but the keeping. A car tried while it
// could not be written is not tried again until the game is attached anew: its values may have
// been edited since. A write into the game goes on where the folder cannot note it, and the game
// keeps no values from then on all the same.
TEST_F(KnownValuesTest, AFolderThatCannotBeWrittenIsNoErrorForThePlayer) {
    const std::pair<const char*, std::function<void()>> faults[] = {
        {"no new file in the folder",
         [] {
             files::g_fileApi.GetTempFileNameW = NoTemporaryName;
             files::g_fileApi.CreateFileW = NoNewFile;
         }},
        {"a folder in the file's place",
         [&] { ASSERT_TRUE(std::filesystem::create_directory(path)); }},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        fault();
        Load(kXfg, kXfgValues);
        EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "112.5");
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(InFile().empty());

        files::g_fileApi = files::kWindowsFileApi;
        std::filesystem::remove_all(path);
        Load(kUf1, kUf1Values);
        Select(kXfg);
        EXPECT_EQ(InFile(), (Cars{{kBuild, Shown(kUf1, kUf1Values)}}));
        std::filesystem::remove_all(path);
        fault();
        ApplyPower("300");
        EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 300.0f);
        EXPECT_TRUE(boxes.shown.empty());
        files::g_fileApi = files::kWindowsFileApi;
        std::filesystem::remove_all(path);
        Load(kRb4);
        EXPECT_FALSE(FileExists());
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

// The processes that Pitwright wrote into, as the file beside Settings.ini lists them: an id and a
// start time a line.
std::vector<std::string> WrittenGames() {
    const Bytes bytes = ReadBytes(settings::ProgramFolder() + "\\WrittenGames.ini");
    std::vector<std::string> games;
    std::string line;
    for (const char c : std::string(bytes.begin(), bytes.end())) {
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty() && !line.starts_with(';')) games.push_back(line);
        line.clear();
    }
    return games;
}

// A value that Pitwright wrote is no value of the game's: once either window wrote into a game
// process, no car of it is kept, whatever came after the write in that process: another car, the
// window attached anew, Settings.ini naming the build anew. A new process of the game is the
// game's own again, and the processes that ended leave the list.
TEST_F(KnownValuesTest, NothingIsKeptFromAGameThatPitwrightWroteInto) {
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"the main window's Apply", [&] { ApplyPower("300"); }},
        {"the rim editor's Apply",
         [&] {
             Rims whole{};
             for (std::size_t i = 0; i < whole.size(); ++i)
                 whole[i] = static_cast<float>(i) - 14.0f;
             ShowRims(kFzr, whole);
             driver::Click(Rim(rim_editor::RimControl::ApplyButton));
         }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        Load(kXfg, kXfgValues);
        ASSERT_EQ(InFile().size(), 1u);
        const std::vector<std::string> before = WrittenGames();
        write();
        ASSERT_FALSE(game.NothingWritten());
        const Cars kept = InFile();
        EXPECT_EQ(WrittenGames().size(), 1u);
        EXPECT_NE(WrittenGames(), before);

        Load(kUf1, kUf1Values);
        game.running = false;
        Tick();
        game.running = true;
        Load(kRb4);
        settings.Set("Settings", "VersionTitle", "0.7F again").Write();
        Select(kXfg);
        EXPECT_EQ(InFile(), kept);
        EXPECT_TRUE(boxes.shown.empty());

        settings.Set("Settings", "VersionTitle", fake::kVersionTitle).Write();
        game.Restart();
        game.ForgetWrites();
        Tick();
        Load(kUf1, kUf1Values);
        Cars keptThen = kept;
        keptThen.push_back({kBuild, Shown(kUf1, kUf1Values)});
        EXPECT_EQ(InFile(), keptThen);
        std::filesystem::remove(path);
        game.Restart();
        Tick();
    }
}

// What a replace that fails half-way leaves, as Windows documents it: with 1176 the file is gone,
// with 1177 it has another name; either way the new content keeps the replacement's name.
DWORD g_halfWayError = 0;
BOOL WINAPI ReplaceFailsHalfWay(LPCWSTR replaced, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    const std::filesystem::path target(replaced);
    if (g_halfWayError == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
        std::filesystem::remove(target);
    else
        std::filesystem::rename(target, target.parent_path() / "renamed-aside.ini");
    SetLastError(g_halfWayError);
    return FALSE;
}

BOOL WINAPI MoveFails(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// All that was known is in the new content that the failed replace left: it is read from there,
// and the next car is added to it, never to a fresh file.
TEST_F(KnownValuesTest, AReplaceThatFailedHalfWayNeverBeginsAFreshFile) {
    for (const DWORD error :
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}) {
        SCOPED_TRACE(error);
        Load(kXfg, kXfgValues);
        g_halfWayError = error;
        files::g_fileApi.ReplaceFileW = ReplaceFailsHalfWay;
        files::g_fileApi.MoveFileExW = MoveFails;
        Load(kUf1, kUf1Values);
        files::g_fileApi = files::kWindowsFileApi;
        ASSERT_FALSE(FileExists());
        EXPECT_TRUE(boxes.shown.empty());

        LoadWithRims(kFzr, FzrRims());
        EXPECT_EQ(InFile(), (Cars{{kBuild, Shown(kXfg, kXfgValues)},
                                  {kBuild, Shown(kUf1, kUf1Values)},
                                  {kBuild, WithRims(Shown(kFzr, {}), FzrRims())}}));
        std::filesystem::remove(path);
        std::filesystem::remove(settings::ProgramFolder() + "\\renamed-aside.ini");
        game.Restart();
        Tick();
    }
}

// Two Pitwright processes of one folder that keep cars at once: each reads the file, adds its car
// and replaces the file, and without the folder's lock one would replace what the other had just
// added. The other process is this test program again, which runs the test below.
constexpr char kAddingProcess[] = "PITWRIGHT_TEST_ADDING_PROCESS";
constexpr int kCarsEach = 40;

std::string CarOf(char process, int index) {
    return std::string(1, process) + static_cast<char>('A' + index / 10) +
           static_cast<char>('0' + index % 10);
}

TEST(KnownValuesAddingProcess, AddsItsCarsOneByOne) {
    char process[8]{};
    if (!GetEnvironmentVariableA(kAddingProcess, process, sizeof process))
        GTEST_SKIP() << "run by TwoProcessesAddingCarsAtOnceKeepBoth";
    for (int i = 0; i < kCarsEach; ++i) {
        const KnownCar car{CarOf(process[0], i), {Byte("Offset_DT", static_cast<std::uint8_t>(i))}};
        const auto added = address_finder::AddKnownCarsToFile(
            settings::ProgramFolder() + "\\KnownValues.ini", kBuild, std::span(&car, 1));
        ASSERT_TRUE(added) << added.Reason();
    }
}

PROCESS_INFORMATION StartAddingProcess(char name) {
    SetEnvironmentVariableA(kAddingProcess, std::string(1, name).c_str());
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine =
        L"\"" + std::wstring(program) + L"\" --gtest_filter=KnownValuesAddingProcess.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info));
    SetEnvironmentVariableA(kAddingProcess, nullptr);
    return info;
}

TEST_F(KnownValuesTest, TwoProcessesAddingCarsAtOnceKeepBoth) {
    const PROCESS_INFORMATION first = StartAddingProcess('P');
    const PROCESS_INFORMATION second = StartAddingProcess('Q');
    for (const PROCESS_INFORMATION& info : {first, second}) {
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
        DWORD exitCode = 1;
        GetExitCodeProcess(info.hProcess, &exitCode);
        EXPECT_EQ(exitCode, 0u);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    std::set<std::string> kept;
    for (const KnownBuildCar& car : InFile())
        kept.insert(car.car.carCode);
    std::set<std::string> expected;
    for (int i = 0; i < kCarsEach; ++i)
        expected.insert({CarOf('P', i), CarOf('Q', i)});
    EXPECT_EQ(kept, expected);
}

} // namespace
