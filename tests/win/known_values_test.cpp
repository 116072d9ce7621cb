// The values of each car that the main window shows, kept in the file beside Settings.ini the
// first time the car is shown on a build, with the game served by a fake.
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"
#include "address_finder/known_values_file.h"
#include "files/file_access.h"
#include "game_link/game_monitor.h"
#include "tests/win/editor_fixture.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_stamp.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <bit>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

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
    // Also the new content that a replace failing half-way left, which is read in the file's place.
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::remove_all(path + ".new", ignored);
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

// Stock: the values kept for this build and car, brought back into both windows and the game.

using Strings = std::vector<std::string>;

constexpr const char* kNoStock = "Pitwright has not seen this car's own values on this build.";
constexpr MainControl kValueLabels[] = {MainControl::EngineSizeLabel, MainControl::PowerLabel,
                                        MainControl::TorqueLabel,     MainControl::PowerbandLabel,
                                        MainControl::DriveTrainLabel, MainControl::TurboLabel,
                                        MainControl::EngineLabel};
// Every address of the eight values, and the key whose kept value it holds: both addresses of a
// value written twice hold the value kept from the first.
constexpr std::pair<const char*, const char*> kValueAddresses[] = {
    {"Offset_EngineCC", "Offset_EngineCC"},
    {"Offset_EngineMax", "Offset_EngineCC"},
    {"Offset_HP", "Offset_HP"},
    {"Offset_Torque", "Offset_Torque"},
    {"Offset_PB", "Offset_PB"},
    {"Offset_DT", "Offset_DT"},
    {"Offset_Turbo", "Offset_Turbo"},
    {"Offset_Engine", "Offset_Engine"},
    {"Offset_Cylinder", "Offset_Cylinder"},
    {"Offset_CylinderMax", "Offset_Cylinder"}};

// A float given by its bits, as the file and the game's memory hold them: low byte first.
KnownValue Bits(std::string_view key, std::uint32_t bits) {
    return {address_finder::FindAddressKey(key).value(),
            {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
             static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

// Bits that a float passed by value may not keep, and floats that no control shows as they are.
constexpr std::uint32_t kSignallingNaN = 0x7F800001;
constexpr std::uint32_t kNegativeZero = 0x80000000;
constexpr std::uint32_t kOneAndALittle = 0x3F800001; // 1.00000012, shown as "1"

const KnownValue& ValueOf(const KnownCar& car, std::string_view key) {
    const std::size_t index = address_finder::FindAddressKey(key).value();
    for (const KnownValue& value : car.values)
        if (value.key == index) return value;
    throw std::logic_error("no kept value of " + std::string(key));
}

class StockTest : public KnownValuesTest {
  protected:
    HWND RimPanel() {
        return GetDlgItem(Editor().hwnd(), ui::ControlId(rim_editor::RimControl::Panel));
    }
    std::string MainTip(MainControl control) const {
        return driver::Tip(main.hwnd(), Main(MainControl::SettingsPanel),
                           static_cast<UINT_PTR>(ui::ControlId(control)));
    }
    std::string RimTip(rim_editor::RimControl control) {
        return driver::Tip(Editor().hwnd(), RimPanel(),
                           static_cast<UINT_PTR>(ui::ControlId(control)));
    }

    // Each caption in bold with its tip, and each other one that has a tip all the same.
    static Strings Marks(HWND caption, const std::string& tip) {
        const bool bold = driver::Bold(caption);
        if (!bold && tip.empty()) return {};
        return {driver::Text(caption) + (bold ? " " : " (not bold) ") + tip};
    }
    Strings MainMarks() const {
        Strings marks;
        for (MainControl label : kValueLabels)
            for (std::string& mark : Marks(Main(label), MainTip(label)))
                marks.push_back(std::move(mark));
        return marks;
    }
    Strings RimMarks() {
        Strings marks;
        for (int index = 0; index < 29; ++index)
            for (std::string& mark :
                 Marks(Rim(rim_editor::RowLabel(index)), RimTip(rim_editor::RowLabel(index))))
                marks.push_back(std::move(mark));
        return marks;
    }

    // The bytes that the game holds at address.
    Bytes InGame(std::uint32_t address, std::size_t size) const {
        Bytes bytes;
        for (std::uint32_t at = address; at < address + size; ++at)
            bytes.push_back(game.GetByte(at).value_or(0xEE));
        return bytes;
    }
    void ExpectKeptInGame(const fake::TestCar& car, const KnownCar& kept) const {
        for (const auto& [address, key] : kValueAddresses) {
            const Bytes& bytes = ValueOf(kept, key).bytes;
            EXPECT_EQ(InGame(car.At(address), bytes.size()), bytes) << address;
        }
    }
    void ExpectKeptRimsInGame(const fake::TestCar& car, const KnownCar& kept) const {
        for (int index = 0; index < 29; ++index) {
            const Bytes& bytes = ValueOf(kept, "Offset_Rims" + std::to_string(index + 1)).bytes;
            EXPECT_EQ(InGame(car.Rim(index), 4), bytes) << "row " << index + 1;
        }
    }
    void WriteKept(const KnownCar& car) {
        WriteText(path, address_finder::FormatKnownValues(Cars{{kBuild, car}}));
    }
    void ClickStock() { driver::Click(Main(MainControl::StockButton)); }
};

const fake::CarValues kStockValues{1.6f, 112.5f, 140.0f, 6500.0f, 1, 12, 0, 4};

std::string Number(const std::string& whole, const std::string& fraction) {
    return whole + ui::DecimalSeparator() + fraction;
}

// Each edit marks its value's caption, with the stock value in its tip, for as long as the value
// shows other than the stock value, whoever set it; Apply changes no mark, and Stock writes the
// kept values, shows them, and clears every mark. The comment is no value of the car.
TEST_F(StockTest, StockBringsBackTheFirstValuesAndTheMarksFollowWhatIsShown) {
    Load(kXfg, kStockValues);
    const KnownCar kept = Shown(kXfg, kStockValues);
    ASSERT_EQ(InFile(), (Cars{{kBuild, kept}}));
    EXPECT_TRUE(driver::Enabled(Main(MainControl::StockButton)));
    EXPECT_EQ(MainTip(MainControl::StockButton), "");
    EXPECT_EQ(MainMarks(), Strings{});
    driver::Type(Main(MainControl::CommentBox), "kept for the wet");

    struct Edit {
        const char* name;
        std::function<void()> edit;
        std::string mark;
    };
    const Edit edits[] = {
        {"engine size", [&] { driver::Type(Main(MainControl::EngineSizeBox), "2"); },
         "Engine Size: Stock: " + Number("1", "6")},
        {"power", [&] { driver::Type(Main(MainControl::PowerBox), "300"); },
         "General HP: Stock: " + Number("112", "5")},
        {"torque", [&] { driver::Type(Main(MainControl::TorqueBox), "150"); },
         "Torque: Stock: 140"},
        {"powerband", [&] { driver::Type(Main(MainControl::PowerbandBox), "7000"); },
         "Powerband: Stock: 6500"},
        {"drive train", [&] { driver::Choose(Main(MainControl::DriveTrainList), 2); },
         "Drive Train: Stock: RWD"},
        {"turbo", [&] { driver::Click(Main(MainControl::TurboBox)); }, "Turbo: Stock: Off"},
        {"cylinders", [&] { driver::Choose(Main(MainControl::CylinderList), 7); },
         "Engine: Stock: In-Line, 4"},
    };
    Strings marks;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.edit();
        marks.push_back(edit.mark);
        EXPECT_EQ(MainMarks(), marks);
    }
    // The same number written otherwise shows the stock value; a preset's load sets values too.
    driver::Type(Main(MainControl::PowerBox), Number("112", "50"));
    EXPECT_EQ(MainMarks().size(), marks.size() - 1);
    driver::Type(Main(MainControl::PowerBox), "300");
    driver::Click(Main(MainControl::ApplyButton));
    ASSERT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 300.0f);
    EXPECT_EQ(MainMarks().size(), marks.size());

    game.ForgetWrites();
    ClickStock();
    ExpectKeptInGame(kXfg, kept);
    EXPECT_EQ(MainMarks(), Strings{});
    EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), Number("112", "5"));
    EXPECT_EQ(driver::Text(Main(MainControl::EngineSizeBox)), Number("1", "6"));
    EXPECT_EQ(driver::Selection(Main(MainControl::DriveTrainList)), 0);
    EXPECT_EQ(driver::Selection(Main(MainControl::CylinderList)), 3);
    EXPECT_FALSE(driver::Checked(Main(MainControl::TurboBox)));
    EXPECT_EQ(driver::Text(Main(MainControl::CommentBox)), "kept for the wet");
    EXPECT_FALSE(driver::Enabled(Main(MainControl::ApplyButton)));
    EXPECT_TRUE(boxes.shown.empty());
    // Stock changed no kept value.
    EXPECT_EQ(InFile(), (Cars{{kBuild, kept}}));
}

// Values that no control shows as they are go back as they were kept, bit for bit: a signalling
// NaN, a negative zero, a float of more digits than a box shows, and codes without a list entry or
// a tick. Alt+S presses Stock.
TEST_F(StockTest, KeptValuesThatNoControlShowsGoBackBitForBit) {
    const KnownCar kept{kXfg.code,
                        {Bits("Offset_EngineCC", kNegativeZero), Bits("Offset_HP", kSignallingNaN),
                         Bits("Offset_Torque", kOneAndALittle), Float("Offset_PB", 7000.0f),
                         Byte("Offset_DT", 7), Byte("Offset_Turbo", 5), Byte("Offset_Engine", 5),
                         Byte("Offset_Cylinder", 16)}};
    WriteKept(kept);
    Load(kXfg, kStockValues);
    ASSERT_EQ(InFile(), (Cars{{kBuild, kept}})) << "a car kept is never kept again";
    EXPECT_EQ(MainMarks(),
              (Strings{"Engine Size: Stock: Unknown", "General HP: Stock: Unknown",
                       "Torque: Stock: 1", "Powerband: Stock: 7000", "Drive Train: Stock: code 7",
                       "Turbo: Stock: code 5", "Engine: Stock: code 5, code 16"}));

    driver::PressAccessKey(main.hwnd(), 's');
    ExpectKeptInGame(kXfg, kept);
    EXPECT_EQ(MainMarks(), Strings{});
    EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "Unknown");
    EXPECT_FALSE(driver::Enabled(Main(MainControl::PowerBox)));
    EXPECT_EQ(driver::Text(Main(MainControl::TorqueBox)), "1");
    for (MainControl list :
         {MainControl::DriveTrainList, MainControl::EngineLayoutList, MainControl::CylinderList})
        EXPECT_EQ(driver::Selection(Main(list)), -1) << ui::ControlId(list);
    EXPECT_EQ(SendMessageA(Main(MainControl::TurboBox), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    EXPECT_FALSE(driver::Enabled(Main(MainControl::ApplyButton)));
    EXPECT_TRUE(boxes.shown.empty());
}

// Stock is disabled, its tip says why, wherever this build and car have no kept values: before
// any car, for a car none of whose values could be read, and where the file could not be written.
TEST_F(StockTest, StockIsOfferedOnlyForACarWithKeptValuesOnThisBuild) {
    const auto expectUnavailable = [&](const char* situation) {
        SCOPED_TRACE(situation);
        EXPECT_FALSE(driver::Enabled(Main(MainControl::StockButton)));
        EXPECT_EQ(MainTip(MainControl::StockButton), kNoStock);
        EXPECT_EQ(MainMarks(), Strings{});
    };
    expectUnavailable("no car yet");

    for (const char* key : {"Offset_EngineCC", "Offset_HP", "Offset_Torque", "Offset_PB",
                            "Offset_DT", "Offset_Turbo", "Offset_Engine", "Offset_Cylinder"})
        settings.Set(kUf1.code, key, "0");
    settings.Write();
    Load(kUf1, kUf1Values);
    expectUnavailable("no value readable");

    ASSERT_TRUE(std::filesystem::create_directory(path));
    LoadWithRims(kFzr, FzrRims());
    expectUnavailable("a folder in the file's place");
    PressRimEditor();
    EXPECT_FALSE(driver::Enabled(Rim(rim_editor::RimControl::StockButton)));
    EXPECT_EQ(RimTip(rim_editor::RimControl::StockButton), kNoStock);
    EXPECT_EQ(RimMarks(), Strings{});
    EXPECT_TRUE(boxes.shown.empty());
}

// The file is looked at again when Stock is pressed: values gone meanwhile leave the game as it
// is and say why.
TEST_F(StockTest, StockPressedAfterTheKeptValuesWentSaysSoAndWritesNothing) {
    LoadWithRims(kFzr, FzrRims());
    PressRimEditor();
    ASSERT_TRUE(driver::Enabled(Main(MainControl::StockButton)));
    ASSERT_TRUE(driver::Enabled(Rim(rim_editor::RimControl::StockButton)));
    driver::Type(Main(MainControl::PowerBox), "300");
    std::filesystem::remove(path);
    game.ForgetWrites();
    ClickStock();
    driver::Click(Rim(rim_editor::RimControl::StockButton));
    EXPECT_TRUE(game.NothingWritten());
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const driver::MessageBoxes::Box& box : boxes.shown)
        EXPECT_EQ(box.text, kNoStock);
    EXPECT_FALSE(driver::Enabled(Main(MainControl::StockButton)));
    EXPECT_FALSE(driver::Enabled(Rim(rim_editor::RimControl::StockButton)));
    EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "300");
}

// A Settings.ini that names the build otherwise is found by Stock as by every command that writes:
// the car is read again under the new name, which has no kept values, and that is said in place of
// writing. Neither window offers Stock then, and the press wrote nothing.
TEST_F(StockTest, StockPressedAfterSettingsNamedTheBuildOtherwiseReadsTheCarAgain) {
    LoadWithRims(kFzr, FzrRims());
    PressRimEditor();
    ASSERT_TRUE(driver::Enabled(Main(MainControl::StockButton)));
    ASSERT_TRUE(driver::Enabled(Rim(rim_editor::RimControl::StockButton)));
    driver::Type(Main(MainControl::PowerBox), "300");
    settings.Set("Settings", "VersionTitle", "0.7F2").Write();
    game.ForgetWrites();
    ClickStock();
    EXPECT_TRUE(game.NothingWritten());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, game_link::kSettingsChanged);
    EXPECT_FALSE(driver::Enabled(Main(MainControl::StockButton)));
    EXPECT_EQ(MainTip(MainControl::StockButton), kNoStock);
    EXPECT_FALSE(driver::Enabled(Rim(rim_editor::RimControl::StockButton)));
    EXPECT_EQ(RimTip(rim_editor::RimControl::StockButton), kNoStock);
    EXPECT_EQ(driver::Text(Main(MainControl::PowerBox)), "150") << "the game's value, read again";
}

// The rim editor's marks follow its sliders, and its Stock writes back the kept rims bit for bit,
// those that a slider cannot show among them, which the rows then show as a read does.
TEST_F(StockTest, RimStockBringsBackTheKeptRimsBitForBit) {
    Rims rims{};
    for (std::size_t i = 0; i < rims.size(); ++i)
        rims[i] = static_cast<float>(i % 25);
    rims[1] = 2.5f;
    rims[2] = -0.0f;
    rims[4] = 30.0f;
    game.PutRims(kFzr, rims);
    game.PutBytes(kFzr.Rim(3), std::string_view("\x01\x00\x80\x7F", 4)); // a signalling NaN
    Load(kFzr);
    PressRimEditor();
    const std::vector<KnownCar> cars{InFile()[0].car};
    const KnownCar& kept = cars[0];
    ASSERT_EQ(ValueOf(kept, "Offset_Rims4").bytes, (Bytes{0x01, 0x00, 0x80, 0x7F}));
    const std::vector<RimRow> asRead = Rows();
    EXPECT_TRUE(driver::Enabled(Rim(rim_editor::RimControl::StockButton)));
    EXPECT_EQ(RimTip(rim_editor::RimControl::StockButton), "");
    EXPECT_EQ(RimMarks(), Strings{});

    driver::Scroll(Slider(0), SB_LINERIGHT);
    EXPECT_EQ(RimMarks(), Strings{"Option 1: Stock: 0"});
    driver::Scroll(Slider(0), SB_LINELEFT);
    EXPECT_EQ(RimMarks(), Strings{}) << "the slider back where the stock value stands";
    driver::Scroll(Slider(7), SB_LINERIGHT);
    driver::Scroll(Slider(1), SB_LINERIGHT);
    driver::Scroll(Slider(3), SB_LINERIGHT);
    driver::Scroll(Slider(2), SB_LINERIGHT);
    const Strings marked{"Option 2: Stock: " + Number("2", "5"), "Option 3: Stock: 0",
                         "Option 4: Stock: NaN", "Option 8: Stock: 7"};
    EXPECT_EQ(RimMarks(), marked);
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    ASSERT_EQ(game.GetFloat(kFzr.Rim(7)), 8.0f);
    EXPECT_EQ(RimMarks(), marked);

    driver::Click(Rim(rim_editor::RimControl::StockButton));
    ExpectKeptRimsInGame(kFzr, kept);
    EXPECT_EQ(Rows(), asRead);
    EXPECT_EQ(RimMarks(), Strings{});
    EXPECT_FALSE(driver::Enabled(Rim(rim_editor::RimControl::ApplyButton)));
    EXPECT_TRUE(boxes.shown.empty());
    // A row that shows the game's value is left in the game by Apply, as after a read.
    game.ForgetWrites();
    driver::Scroll(Slider(0), SB_LINERIGHT);
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    for (int row : {1, 3, 4})
        EXPECT_FALSE(game.Written(kFzr.Rim(row))) << "row " << row + 1;
    EXPECT_TRUE(game.Written(kFzr.Rim(0)));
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
        // Attached anew with no car, which the attaching tick would read and keep at once.
        game.SelectCar("");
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
        // Attached anew with no car, which the attaching tick would read and keep at once.
        game.SelectCar("");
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
