// pitwright.exe --find-addresses as someone who publishes settings for a new patch runs it: the
// real program, from a folder of its own with the default Settings.ini, against the real stand-in,
// its standard output and error read through pipes. Where each build keeps what comes from
// stand_in/builds.h and the default Settings.ini, not from the code under test. What the game
// cannot be made to do, the process seam does, with the command run in this process. The folder's
// name is outside the system's code page, as a Polish or Japanese player's may be on an English
// Windows; the lines that name it come in UTF-8.
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"
#include "address_finder/snapshot_search.h"
#include "app/finder_command.h"
#include "game_link/game_memory.h"
#include "platform/text.h"
#include "settings/profile.h"
#include "settings/settings_file.h"
#include "stand_in/builds.h"
#include "tests/win/file_bytes.h"
#include "tests/win/finder_promise.h"
#include "tests/win/huge_region.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "tests/win/windows_profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string kSettingsTitle(stand_in::kSettingsBuild.name);
const std::string kFolder = "Pitwright Łódź 東京";
// The same in code page 1252, Wine's own and an English Windows'.
const std::string kFolderInTheCodePage = "\\Pitwright ?\xF3"
                                         "d? ??\\Settings.ini";
const std::string kUsage = "Usage: pitwright.exe --find-addresses OUT.ini [--title PATCH]\r\n";
const std::string kCarChangeRefusal =
    "Only a change of car can confirm where the game keeps the selected car's code: Find "
    "Addresses... in Pitwright's window watches you change car. No addresses were written.\r\n";
const std::string kNoCarRefusal =
    "No place holds a car's code: select a car in Live for Speed first. No addresses were "
    "written.\r\n";
constexpr DWORD kCommandTimeoutMs = 30000;
constexpr DWORD kPollMs = 10;

enum ExitCode : DWORD { kWritten = 0, kBadUsage = 1, kRefused = 2 };

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// A pipe whose write end the command inherits as one of its standard handles.
class Pipe {
  public:
    Pipe() {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, &inheritable, 0))
            throw std::runtime_error("cannot create a pipe");
        read_.reset(read);
        write_.reset(write);
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }

    HANDLE writeEnd() const { return write_.get(); }
    // Once the command has its copy: the pipe then ends when the command does.
    void closeWriteEnd() { write_.reset(); }

    // Takes what waits in the pipe, without waiting for more.
    void drain() {
        DWORD waiting = 0;
        while (PeekNamedPipe(read_.get(), nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
            std::string bytes(waiting, '\0');
            DWORD read = 0;
            if (!ReadFile(read_.get(), bytes.data(), waiting, &read, nullptr) || read == 0) return;
            text_.append(bytes, 0, read);
        }
    }
    const std::string& text() const { return text_; }

  private:
    Handle read_{nullptr, CloseHandle};
    Handle write_{nullptr, CloseHandle};
    std::string text_;
};

struct CommandRun {
    DWORD exitCode;
    std::string out;
    std::string error;
};

// pitwright.exe of the folder run to its end with the arguments, in that folder.
CommandRun RunPitwright(const std::string& folder, const std::string& arguments) {
    Pipe out;
    Pipe error;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.writeEnd();
    startup.hStdError = error.writeEnd();
    const std::string commandLine = "\"" + folder + "\\pitwright.exe\" " + arguments;
    std::wstring wideCommandLine = platform::WideFromUtf8(commandLine);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        platform::WideFromUtf8(folder).c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + commandLine + ": error " +
                                 std::to_string(GetLastError()));
    const Handle process(info.hProcess, CloseHandle);
    const Handle thread(info.hThread, CloseHandle);
    out.closeWriteEnd();
    error.closeWriteEnd();
    for (DWORD waited = 0; WaitForSingleObject(info.hProcess, kPollMs) == WAIT_TIMEOUT;
         waited += kPollMs) {
        out.drain();
        error.drain();
        if (waited > kCommandTimeoutMs) {
            TerminateProcess(info.hProcess, 1);
            throw std::runtime_error("no end in time: " + commandLine);
        }
    }
    out.drain();
    error.drain();
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    return {exitCode, out.text(), error.text()};
}

std::uint32_t Address(const std::string& text) {
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

using finder_promise::CarCode;
using finder_promise::DefaultSettings;
using finder_promise::Entries;
using finder_promise::Section;
using finder_promise::VersionMarker;

std::vector<std::string> Cars() {
    std::vector<std::string> cars = WindowsSectionNames(DefaultSettings());
    std::erase(cars, "Settings");
    return cars;
}

// What the default Settings.ini says of a car, with each address moved by the shift.
Entries MovedCar(const std::string& car, stand_in::Shift shift) {
    Entries entries = Section(DefaultSettings(), car);
    for (auto& [key, value] : entries)
        if (key.starts_with("Offset_") && value != "0")
            value = Hex(stand_in::Moved(Address(value), shift));
    return entries;
}

// A car apart from the others is looked for near them. Where the build's decoy copies it near them
// too, two places fit it equally: it is left out, written as unsupported with its old addresses,
// which a later search starts from.
bool CopiedNearTheOthers(const stand_in::Build& build, const std::string& car) {
    if (!build.decoy || build.decoy->copiedCar != car || build.CarShift(car) == build.carTable)
        return false;
    const std::int64_t copy = std::int64_t{build.CarShift(car)} + build.decoy->copyShift;
    return std::abs(copy - build.carTable) <= address_finder::kOwnShiftReach;
}

Entries ExpectedCar(const stand_in::Build& build, const std::string& car) {
    if (!CopiedNearTheOthers(build, car)) return MovedCar(car, build.CarShift(car));
    Entries unsupported = Section(DefaultSettings(), car);
    unsupported["FormerName"] = unsupported.at("Name");
    unsupported["Name"] = "0";
    return unsupported;
}

// The builds that moved the settings file's car table as it was: plausibility alone finds them.
std::vector<const stand_in::Build*> BuildsThatKeepTheTable() {
    std::vector<const stand_in::Build*> builds;
    for (const stand_in::Build& build : stand_in::kBuilds)
        if (&build != &stand_in::kSettingsBuild && build.KeepsTheTable()) builds.push_back(&build);
    return builds;
}

std::string FirstLine(const std::string& file) {
    const Bytes bytes = ReadBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find_first_of("\r\n"));
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
        names.insert(Utf8Path(entry.path().filename()));
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) throw std::runtime_error("a line without CRLF: " + text);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
    return std::ranges::count(Lines(text), line) == 1;
}

class FinderCommandTest : public testing::Test {
  protected:
    std::string file(const std::string& name) const { return folder.path() + "\\" + name; }
    CommandRun run(const std::string& arguments) const {
        return RunPitwright(folder.path(), "--find-addresses " + arguments);
    }

    // The file written holds the build's addresses under the title, and says where it came from.
    void expectSettingsOfBuild(const std::string& written, const stand_in::Build& build,
                               const std::string& title) const {
        EXPECT_EQ(WindowsSectionNames(written), WindowsSectionNames(DefaultSettings()));
        EXPECT_EQ(Section(written, "Settings"),
                  (Entries{{"VersionOffset", Hex(VersionMarker(build))},
                           {"VersionTitle", title},
                           {"CarCodeOffset", Hex(CarCode(build))}}));
        for (const std::string& car : Cars())
            EXPECT_EQ(Section(written, car), ExpectedCar(build, car)) << car;
        // The file is one of the system's code page: a character of the path that it lacks is '?'.
        const std::string comment = FirstLine(written);
        EXPECT_TRUE(comment.starts_with(";")) << comment;
        EXPECT_NE(comment.find(kFolderInTheCodePage), std::string::npos) << comment;
        EXPECT_NE(comment.find(kSettingsTitle), std::string::npos) << comment;
    }

    const OwnPitwrightFolder folder{kFolder};
    const Bytes settingsBefore = ReadBytes(file("Settings.ini"));
    const std::set<std::string> filesBefore = FilesIn(folder.path());
};

// The summary's line when the known values found every car of Settings.ini.
// On the build that Settings.ini describes, the addresses come out as they went in; the file
// carries the title given, else the old one, and a file already at OUT is kept, not lost. The
// first run, under the old title, keeps the values it read as this very build's: each later run
// finds every car at the same addresses, those whose values the image holds elsewhere nearly
// alike between two found by their values.
TEST_F(FinderCommandTest, SettingsBuildGivesItsOwnAddressesBack) {
    struct Case {
        const char* arguments;
        std::string out;
        std::string title;
        const char* oldOut; // already at OUT before the run, when not null
        std::string knownValuesLine;
    };
    const Case cases[] = {
        {"new.ini", "new.ini", kSettingsTitle, "; an earlier try\r\n",
         "No known values of the build before were found: every car was matched by plausibility "
         "only."},
        {"new.ini --title 0.7F-republished", "new.ini", "0.7F-republished", nullptr,
         "No car was left out."},
        // The title goes into the file in its code page, 1252: ó is F3 there.
        {"\"nowe Łódź 東京.ini\" --title 0.7F-Kraków", "nowe Łódź 東京.ini", "0.7F-Kraków", nullptr,
         "No car was left out."},
    };
    const StandInProcess game("--car FXO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string out = file(c.out);
        std::filesystem::remove(FsPath(out));
        const std::string kept = file("Settings-" + kSettingsTitle + ".ini");
        std::filesystem::remove(FsPath(kept));
        if (c.oldOut) WriteText(out, c.oldOut);

        const CommandRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, kWritten);
        EXPECT_EQ(result.error, "");
        expectSettingsOfBuild(out, stand_in::kSettingsBuild, c.title);

        EXPECT_EQ(ReadBytes(file("Settings.ini")), settingsBefore);

        EXPECT_TRUE(HasLine(result.out, c.knownValuesLine)) << result.out;
        EXPECT_TRUE(HasLine(result.out, "No car was left out.")) << result.out;
        EXPECT_TRUE(HasLine(result.out, "The selected car's code is at 668D30.")) << result.out;
        EXPECT_TRUE(
            HasLine(result.out, "Wrote the settings for patch " + c.title + " to '" + out + "'."))
            << result.out;
        if (c.oldOut) {
            EXPECT_TRUE(HasLine(result.out, "The file that was there is kept as '" + kept + "'."))
                << result.out;
            const Bytes old = ReadBytes(kept);
            EXPECT_EQ(std::string(old.begin(), old.end()), c.oldOut);
        } else {
            EXPECT_FALSE(std::filesystem::exists(FsPath(kept)));
        }
    }
    const Bytes written = ReadBytes(file("nowe Łódź 東京.ini"));
    EXPECT_NE(std::string(written.begin(), written.end()).find("VersionTitle=0.7F-Krak\xF3w\r\n"),
              std::string::npos);
}

// Settings.ini is a file of the system's code page: a patch name that it cannot hold is refused,
// not written with '?' in it.
TEST_F(FinderCommandTest, TitleOutsideTheCodePageIsRefused) {
    const StandInProcess game("--car FXO");
    const CommandRun result = run("new.ini --title 0.7F-Łódź");
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_EQ(result.error, "The patch name '0.7F-Łódź' holds characters that Settings.ini, a file "
                            "of the system's code page, cannot hold.\r\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FilesIn(folder.path()), filesBefore);
}

// Each build that moved the table keeps its car code elsewhere than where the cars' shift moves
// the old place, and keeps a stale copy of it that holds the car of the game's last session: the
// selected car when the game started, unless it started with none. Only a change of car, which
// the command line cannot watch, confirms the real place, neither the only place that holds a
// code nor the stale copy when no car is selected. Even with OUT set to Settings.ini itself,
// nothing is written.
TEST_F(FinderCommandTest, MovedBuildIsRefusedWhereOnlyAChangeOfCarConfirmsTheCarCode) {
    struct Case {
        const char* standIn;     // after --build NAME
        const char* selectedCar; // selected by the player before the search, when not null
        const std::string& refusal;
    };
    const Case cases[] = {
        {"--car FXO", nullptr, kCarChangeRefusal},
        {"--car none", "XRT", kCarChangeRefusal},
        {"--car none --last-car FXO", nullptr, kCarChangeRefusal},
        {"--car none --last-car FXO", "XRT", kCarChangeRefusal},
        {"--car none", nullptr, kNoCarRefusal},
    };
    for (const stand_in::Build* build : BuildsThatKeepTheTable()) {
        ASSERT_TRUE(build->decoy);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(build->name) + " " + c.standIn + " then " +
                         (c.selectedCar ? c.selectedCar : "no change"));
            const StandInProcess game("--build " + std::string(build->name) + " " + c.standIn);
            if (c.selectedCar) game.selectCar(c.selectedCar);
            const CommandRun result = run("Settings.ini --title " + std::string(build->name));
            EXPECT_EQ(result.exitCode, kRefused);
            EXPECT_EQ(result.error, c.refusal);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(ReadBytes(file("Settings.ini")), settingsBefore);
            EXPECT_EQ(FilesIn(folder.path()), filesBefore);
        }
    }
}

// A Settings.ini whose car code lay where the cars' shift moves it onto the build's real place:
// that place needs no change of car while it alone holds the selected car's code, so the build is
// found where it moved, but for a car that its decoy copies near the others. With the start car
// still selected, the stale copy holds its code too.
TEST_F(FinderCommandTest, MovedBuildWhoseCarCodeMovedWithTheCarsIsFoundWhereItMoved) {
    for (const stand_in::Build* build : BuildsThatKeepTheTable()) {
        SCOPED_TRACE(build->name);
        const std::string title(build->name);
        folder.set("Settings", "CarCodeOffset", Hex(CarCode(*build) - build->carTable));
        const Bytes settings = ReadBytes(file("Settings.ini"));
        const std::set<std::string> files = FilesIn(folder.path());
        {
            const StandInProcess game("--build " + title + " --car XRT");
            const CommandRun result = run("new.ini --title " + title);
            EXPECT_EQ(result.exitCode, kRefused);
            EXPECT_EQ(result.error, kCarChangeRefusal);
            EXPECT_EQ(ReadBytes(file("Settings.ini")), settings);
            EXPECT_EQ(FilesIn(folder.path()), files);
        }

        const StandInProcess game("--build " + title + " --car none");
        game.selectCar("XRT");
        std::filesystem::remove(FsPath(file("new.ini")));
        const CommandRun result = run("new.ini --title " + title);
        SCOPED_TRACE("Standard output:\n" + result.out);
        EXPECT_EQ(result.exitCode, kWritten);
        EXPECT_EQ(result.error, "");
        expectSettingsOfBuild(file("new.ini"), *build, title);
        EXPECT_TRUE(HasLine(result.out, "The car values moved by +0x" + Hex(build->carTable) + "."))
            << result.out;
        EXPECT_TRUE(
            HasLine(result.out, "The selected car's code is at " + Hex(CarCode(*build)) + "."))
            << result.out;
        for (const std::string& car : Cars()) {
            const std::string leftOut = "Left out and written as unsupported (Name=0): " +
                                        Section(DefaultSettings(), car).at("Name") + " (" + car +
                                        "): its values fit 2 places near the other cars equally.";
            EXPECT_EQ(HasLine(result.out, leftOut), CopiedNearTheOthers(*build, car)) << car;
        }
    }
}

// The cars that a player viewed in Pitwright on the settings file's build: it kept their values
// as it first read them.
const std::vector<std::string> kViewedCars = {"XRT", "FXO", "FO8"};

// The cars that each of the builds 0.7I to 0.7L gives the addresses of, with the known values of
// the viewed cars; every other car is left out. A car without known values is taken only
// between two viewed cars that moved alike: neither XFG, before them, nor UF1, after them, nor in
// 0.7K and 0.7L FZR, between FXO and FO8, which moved by different shifts, nor in 0.7I RB4, whose
// record moved out of the table.
const std::map<std::string, std::set<std::string>> kCarsFoundByBuild = {
    {"0.7I-standin", {"XRT", "FXO", "FZR", "FO8"}},
    {"0.7J-standin", {"XRT", "RB4", "FXO", "FZR", "FO8"}},
    {"0.7K-standin", {"XRT", "RB4", "FXO", "FO8"}},
    {"0.7L-standin", {"XRT", "RB4", "FXO", "FO8"}},
};

// A player used Pitwright on the settings file's build and viewed three cars; then came a build
// whose car table changed: one car's record moved out of it, power and torque swapped places in
// every record, a car added in the middle, one removed. The viewed cars are found where their
// values are; every other car is found where the build keeps it, or written as unsupported; none
// is ever written at another car's place. The values read at the new addresses are kept for the
// next patch, under the new build.
TEST_F(FinderCommandTest, KnownValuesFindTheCarsOfAChangedTableOrLeaveThemOut) {
    WriteText(file("KnownValues.ini"), finder_promise::KnownValuesOnTheSettingsBuild(kViewedCars));
    const Entries usual = Section(file("Settings.ini"), "XRT");
    for (const auto& [name, found] : kCarsFoundByBuild) {
        SCOPED_TRACE(name);
        const stand_in::Build& build = *stand_in::FindBuild(name);
        const std::string title(build.name);
        // The place of the car code, moved as the table moved, needs no change of car.
        folder.set("Settings", "CarCodeOffset", Hex(CarCode(build) - build.carTable));
        const StandInProcess game("--build " + title + " --car none");
        game.selectCar("XRT");
        std::filesystem::remove(FsPath(file("new.ini")));

        const CommandRun result = run("new.ini --title " + title);
        SCOPED_TRACE("Standard output:\n" + result.out);
        ASSERT_EQ(result.exitCode, kWritten) << result.error;
        EXPECT_EQ(Section(file("new.ini"), "Settings").at("VersionOffset"),
                  Hex(VersionMarker(build)));
        for (const std::string& car : Cars()) {
            Entries expected = Section(DefaultSettings(), car);
            if (found.contains(car)) {
                expected = finder_promise::PlacedCar(build, car);
            } else {
                expected["FormerName"] = expected.at("Name");
                expected["Name"] = "0";
            }
            EXPECT_EQ(Section(file("new.ini"), car), expected) << car;
        }
        const std::vector<std::string> lines = Lines(result.out);
        EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) {
            return line.starts_with("Cars found by their known values (3): XR GT Turbo (XRT), "
                                    "FXO Turbo (FXO), Formula V8 (FO8)");
        })) << result.out;

        const Bytes known = ReadBytes(file("KnownValues.ini"));
        const std::vector<address_finder::KnownCar> kept = address_finder::KnownCarsOf(
            std::string(known.begin(), known.end()), {title, VersionMarker(build)});
        const RawMemory memory(game);
        ASSERT_EQ(kept.size(), found.size());
        for (const address_finder::KnownCar& car : kept) {
            EXPECT_TRUE(found.contains(car.carCode)) << car.carCode;
            EXPECT_EQ(car, finder_promise::ValuesAt(memory, file("new.ini"), car.carCode))
                << car.carCode;
        }
    }
    EXPECT_EQ(Section(file("Settings.ini"), "XRT"), usual);
}

// A player viewed a few cars on the settings file's build, often one only (the car driven before
// the patch), and then came a build of a form that known values must see through.
struct FewKnownCarsCase {
    const char* build;
    std::vector<std::string> viewed;
    // The cars that the search must find: the viewed cars whose values stand clearly in one record
    // of their own, and the cars that no other place fits as well beside them. Any other car may
    // be found where the build keeps it, or left out.
    std::set<std::string> found;
};

// A car without known values is found only between two viewed cars that moved alike: outside
// them a car lost and another gained would leave every record as plausible as before.
const FewKnownCarsCase kFewKnownCarsCases[] = {
    // Power and torque swapped: one car's values show it for that car only; two cars that agree
    // show it for all between them.
    {"0.7M-standin", {"FXO"}, {"FXO"}},
    {"0.7M-standin", {"XRT", "FO8"}, {"XRT", "RB4", "FXO", "FZR", "FO8"}},
    // XRT removed and BF1 added before the viewed cars: XRT and RB4 at the viewed cars' shift
    // would stand on the records of RB4 and BF1, so nothing before FXO is certain.
    {"0.7N-standin", {"FO8"}, {"FO8"}},
    {"0.7N-standin", {"FXO", "FO8"}, {"FXO", "FZR", "FO8"}},
    // The rims in a table of their own, by another shift: XRT's engine record and its rims are
    // each found by their own values; FZR's rims lie between no two cars whose rims are known.
    {"0.7O-standin", {"XRT"}, {"XRT"}},
    {"0.7O-standin", {"XRT", "FO8"}, {"XRT", "RB4", "FXO", "FO8"}},
    // FXO's power and torque raised, and BF1 after UF1 holds FXO's old engine whole: FXO is on
    // its own record, where the table's shift and its other values put it, not on BF1's.
    {"0.7P-standin", {"FXO"}, {"FXO"}},
    {"0.7P-standin", {"FXO", "FO8"}, {"FXO", "FZR", "FO8"}},
    // XRT's powerband raised, and the old one kept once more in its record: the powerband did not
    // move, for XRT or any other car, and the table as a whole fits one place only.
    {"0.7Q-standin", {"XRT"}, {"XRT"}},
};

// The patch after a patch that left cars out: the cars viewed on the settings file's build, and
// the cars that each of the two searches must find.
const std::vector<std::string> kViewedBeforeTwoPatches = {"XRT", "FZR", "UF1"};
const std::set<std::string> kFoundAfterEachOfTwoPatches = {"XRT", "FZR", "FO8", "UF1"};

std::string Joined(const std::vector<std::string>& cars) {
    std::string joined;
    for (const std::string& car : cars)
        joined += (joined.empty() ? "" : ", ") + car;
    return joined;
}

// Every build whose table or records changed is searched with known values by one test or the
// other, and each case names a build that there is.
TEST(FinderCommandCases, EveryBuildThatChangedItsTableIsSearchedWithKnownValues) {
    std::set<std::string> searched = {"0.7R-standin", "0.7S-standin"};
    for (const auto& [build, found] : kCarsFoundByBuild)
        searched.insert(build);
    for (const FewKnownCarsCase& c : kFewKnownCarsCases)
        searched.insert(c.build);
    for (const std::string& build : searched)
        EXPECT_TRUE(stand_in::FindBuild(build)) << build;
    for (const stand_in::Build& build : stand_in::kBuilds) {
        const bool changedItsTable = !build.KeepsTheTable() || !build.repeatedValues.empty();
        EXPECT_TRUE(!changedItsTable || searched.contains(std::string(build.name))) << build.name;
    }
}

class FinderCommandWithKnownValuesTest : public FinderCommandTest {
  protected:
    // Settings.ini as shipped, but for the place of the car code, which moved as the build's table
    // did: it needs no change of car. The known values of the cars viewed on its build beside it.
    void startFromTheShippedSettings(const stand_in::Build& build,
                                     const std::vector<std::string>& viewed) const {
        WriteBytes(file("Settings.ini"), settingsBefore);
        folder.set("Settings", "CarCodeOffset", Hex(CarCode(build) - build.carTable));
        WriteText(file("KnownValues.ini"), finder_promise::KnownValuesOnTheSettingsBuild(viewed));
    }

    // Runs the search for the build from the Settings.ini and KnownValues.ini of the folder, with
    // a car selected in a game that started with none, and holds its file to the promise; gives
    // the cars written with a name.
    std::set<std::string> searchHoldsThePromise(const stand_in::Build& build) const {
        const std::string title(build.name);
        const StandInProcess game("--build " + title + " --car none");
        game.selectCar("FXO");
        std::filesystem::remove(FsPath(file("new.ini")));
        const CommandRun result = run("new.ini --title " + title);
        SCOPED_TRACE("Standard output:\n" + result.out);
        EXPECT_EQ(result.exitCode, kWritten) << result.error;
        if (result.exitCode != kWritten) return {};
        const std::set<std::string> found =
            finder_promise::ExpectThePromise(file("new.ini"), file("Settings.ini"), build, title);
        finder_promise::ExpectTheValuesOfTheCarsFoundKept(file("KnownValues.ini"), file("new.ini"),
                                                          RawMemory(game), found);
        return found;
    }
};

// A player who viewed a few cars, or one, before a patch of each form: each car is written with
// its right addresses or left out, never at another car's or another value's place, and the cars
// whose known values are clear are found.
TEST_F(FinderCommandWithKnownValuesTest, FewKnownCarsFindTheirCarsOrLeaveThemOut) {
    for (const FewKnownCarsCase& c : kFewKnownCarsCases) {
        SCOPED_TRACE(std::string(c.build) + ", viewed " + Joined(c.viewed));
        const stand_in::Build* build = stand_in::FindBuild(c.build);
        ASSERT_TRUE(build);
        startFromTheShippedSettings(*build, c.viewed);
        const std::set<std::string> found = searchHoldsThePromise(*build);
        for (const std::string& car : c.found)
            EXPECT_TRUE(found.contains(car)) << car << " is left out";
    }
}

// A patch after a patch: the search for 0.7R, from the settings file's build, leaves out the car
// that 0.7R removed and the cars that it cannot place; its file, and the values that it kept, are
// put in place, and the search for 0.7S starts from them. The addresses of a car left out before
// are an older build's: it is never written at a place moved from them, nor do they count for the
// size of the table's records, so that the cars found stay right.
TEST_F(FinderCommandWithKnownValuesTest, APatchAfterOneThatLeftCarsOutWritesNoCarAtAWrongPlace) {
    ASSERT_TRUE(stand_in::FindBuild("0.7R-standin") && stand_in::FindBuild("0.7S-standin"));
    const stand_in::Build& first = *stand_in::FindBuild("0.7R-standin");
    const stand_in::Build& second = *stand_in::FindBuild("0.7S-standin");
    // The second moved the car code as its table moved after the first: the file that the first
    // search writes places it without a change of car.
    ASSERT_EQ(CarCode(second) - CarCode(first), second.carTable - first.carTable);
    startFromTheShippedSettings(first, kViewedBeforeTwoPatches);
    const std::set<std::string> foundFirst = searchHoldsThePromise(first);
    for (const std::string& car : kFoundAfterEachOfTwoPatches)
        EXPECT_TRUE(foundFirst.contains(car)) << car << " is left out after the first patch";
    ASSERT_LT(foundFirst.size(), SupportedCars().size()) << "the first search left no car out";

    ASSERT_TRUE(CopyFileW(platform::WideFromUtf8(file("new.ini")).c_str(),
                          platform::WideFromUtf8(file("Settings.ini")).c_str(), FALSE));
    const std::set<std::string> foundSecond = searchHoldsThePromise(second);
    for (const std::string& car : kFoundAfterEachOfTwoPatches)
        EXPECT_TRUE(foundSecond.contains(car)) << car << " is left out after the second patch";
}

// The values of the cars found are kept beside the file written, but where they cannot be, that
// is said, and the settings stay written: a known values file held open by another program cannot
// be replaced, and one that is a folder cannot be read, so no known values were used either.
TEST_F(FinderCommandTest, KnownValuesThatCannotBeKeptAreSaidSoAndTheSettingsStayWritten) {
    const StandInProcess game("--car FXO");
    const std::string knownValues = file("KnownValues.ini");
    {
        WriteText(knownValues, "; kept before\r\n");
        const Handle held(CreateFileW(platform::WideFromUtf8(knownValues).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
                          CloseHandle);
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        const CommandRun result = run("new.ini");
        EXPECT_EQ(result.exitCode, kWritten);
        EXPECT_EQ(result.error, "");
        EXPECT_TRUE(std::filesystem::exists(FsPath(file("new.ini"))));
        EXPECT_TRUE(HasLine(result.out, "Could not write '" + knownValues + "':")) << result.out;
        EXPECT_TRUE(HasLine(result.out, "The values of the cars found were not kept; the settings "
                                        "are saved all the same."))
            << result.out;
        const Bytes kept = ReadBytes(knownValues);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "; kept before\r\n");
    }
    std::filesystem::remove(FsPath(knownValues));
    std::filesystem::remove(FsPath(file("new.ini")));
    std::filesystem::create_directory(FsPath(knownValues));
    const CommandRun result = run("new.ini");
    EXPECT_EQ(result.exitCode, kWritten);
    EXPECT_TRUE(std::filesystem::exists(FsPath(file("new.ini"))));
    // Once for the search, once for keeping the values found.
    EXPECT_EQ(std::ranges::count(Lines(result.out), "Could not read '" + knownValues + "':"), 2)
        << result.out;
    EXPECT_TRUE(HasLine(result.out, "No known values were used.")) << result.out;
    EXPECT_TRUE(HasLine(result.out, "The values of the cars found were not kept; the settings are "
                                    "saved all the same."))
        << result.out;
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(knownValues)));
    std::filesystem::remove(FsPath(knownValues));
}

// A known values file is read whole or not at all, and never made longer than the longest that is
// read: the next reading would refuse it, and no patch would find a car by its values again. One
// longer than that is neither used nor written over; one that the values found would make longer
// keeps them out. Either way the settings are written.
TEST_F(FinderCommandTest, KnownValuesAreNeverWrittenPastTheLongestThatIsRead) {
    constexpr std::size_t kLongest = 16 * 1024 * 1024;
    const StandInProcess game("--car FXO");
    const std::string knownValues = file("KnownValues.ini");
    const std::string tooLong =
        "'" + knownValues + "' is larger than 16 MiB, more than any known values hold.";
    const std::string wouldGrow =
        "'" + knownValues + "' would grow larger than 16 MiB, more than any known values hold.";
    for (const std::size_t size : {kLongest, kLongest + 1}) {
        SCOPED_TRACE(size);
        WriteText(knownValues, "; " + std::string(size - 4, 'x') + "\r\n");
        const Bytes before = ReadBytes(knownValues);
        ASSERT_EQ(before.size(), size);
        std::filesystem::remove(FsPath(file("new.ini")));

        const CommandRun result = run("new.ini");
        EXPECT_EQ(result.exitCode, kWritten) << result.error;
        EXPECT_TRUE(std::filesystem::exists(FsPath(file("new.ini"))));
        const std::vector<std::string> lines = Lines(result.out);
        const bool read = size == kLongest;
        // Once for the search, once for keeping the values found.
        EXPECT_EQ(std::ranges::count(lines, tooLong), read ? 0 : 2) << result.out;
        EXPECT_EQ(HasLine(result.out, "No known values were used."), !read) << result.out;
        EXPECT_EQ(HasLine(result.out, wouldGrow), read) << result.out;
        EXPECT_TRUE(HasLine(result.out, "The values of the cars found were not kept; the settings "
                                        "are saved all the same."))
            << result.out;
        EXPECT_TRUE(ReadBytes(knownValues) == before);
    }
}

// The file at OUT cannot be replaced while another program holds it open: the copy of it that was
// kept goes again, and every file is as it was.
TEST_F(FinderCommandTest, AWriteThatFailsLeavesNoCopyBehind) {
    WriteText(file("new.ini"), "; an earlier try\r\n");
    const std::set<std::string> files = FilesIn(folder.path());
    const StandInProcess game("--car FXO");
    const Handle held(CreateFileW(platform::WideFromUtf8(file("new.ini")).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
                      CloseHandle);
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);

    const CommandRun result = run("new.ini --title 0.7F-again");
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_TRUE(result.error.starts_with("Could not write '" + file("new.ini") + "':\r\n"))
        << result.error;
    EXPECT_EQ(Lines(result.error).size(), 2u) << result.error;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FilesIn(folder.path()), files);
    const Bytes old = ReadBytes(file("new.ini"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "; an earlier try\r\n");
}

// A Settings.ini is read whole or not at all: one longer than the longest that is read is refused,
// never searched for as much of it as was read.
TEST_F(FinderCommandTest, SettingsLongerThanTheLimitAreRefusedNotCut) {
    constexpr std::size_t kLongest = 16 * 1024 * 1024;
    const StandInProcess game("--car FXO");
    for (const std::size_t size : {kLongest, kLongest + 1}) {
        SCOPED_TRACE(size);
        // The sections come after a long first comment line, beyond where a cut would end.
        const std::string padding =
            "; " + std::string(size - settingsBefore.size() - 4, 'x') + "\r\n";
        WriteText(file("Settings.ini"),
                  padding + std::string(settingsBefore.begin(), settingsBefore.end()));
        ASSERT_EQ(std::filesystem::file_size(FsPath(file("Settings.ini"))), size);
        std::filesystem::remove(FsPath(file("new.ini")));
        std::filesystem::remove(FsPath(file("KnownValues.ini")));

        const CommandRun result = run("new.ini");
        if (size == kLongest) {
            EXPECT_EQ(result.exitCode, kWritten) << result.error;
            EXPECT_TRUE(std::filesystem::exists(FsPath(file("new.ini"))));
            continue;
        }
        EXPECT_EQ(result.exitCode, kRefused);
        EXPECT_EQ(result.error, "'" + file("Settings.ini") +
                                    "' is larger than 16 MiB, more than any Settings.ini holds; "
                                    "no addresses were written.\r\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(FsPath(file("new.ini"))));
        EXPECT_EQ(FilesIn(folder.path()), filesBefore);
    }
}

// The cars that a known values' file holds, by their code without NULs, and the builds' titles.
std::set<std::string> KnownCodes(const std::string& file) {
    const Bytes bytes = ReadBytes(file);
    std::set<std::string> codes;
    for (const address_finder::KnownBuildCar& entry :
         address_finder::ParseKnownValues(std::string(bytes.begin(), bytes.end())))
        codes.insert(entry.build.versionTitle + " " +
                     entry.car.carCode.substr(0, entry.car.carCode.find('\0')));
    return codes;
}

bool ShowsCarNamed(const PitwrightProcess& app, const std::string& name) {
    return PitwrightProcess::isVisible(app.control(car_editor::MainControl::SettingsPanel)) &&
           app.text(app.control(car_editor::MainControl::SettingsPanel)) == "Settings - " + name;
}

// Values that Pitwright wrote into a game are no values of the game's: a Pitwright of the same
// folder started anew keeps no car of that game process, and the command keeps none of the values
// it found there, and says so. The game's values were kept before the write, so the keeping works.
TEST_F(FinderCommandTest, AGameThatPitwrightWroteIntoKeepsNoValuesAfterARestart) {
    const StandInProcess game("--car FXO");
    const std::string knownValues = file("KnownValues.ini");
    const std::set<std::string> firstShown = {kSettingsTitle + " FXO"};
    {
        const PitwrightProcess app(folder.path());
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCarNamed(app, "FXO Turbo"); }));
        EXPECT_EQ(KnownCodes(knownValues), firstShown);
        app.setText(app.control(car_editor::MainControl::PowerBox), "300");
        app.click(app.control(car_editor::MainControl::ApplyButton));
        ASSERT_TRUE(app.waitUntil([&] {
            return game.shownValues().find("Power        300") != std::string::npos;
        })) << game.shownValues();
    }
    const Bytes written = ReadBytes(file("WrittenGames.ini"));
    EXPECT_NE(std::string(written.begin(), written.end())
                  .find("\r\n" + std::to_string(game.processId()) + " "),
              std::string::npos);
    {
        const PitwrightProcess app(folder.path());
        game.selectCar("XRT");
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCarNamed(app, "XR GT Turbo"); }));
        app.tick();
        EXPECT_EQ(KnownCodes(knownValues), firstShown);
    }
    const CommandRun result = run("new.ini --title 0.7F-next");
    EXPECT_EQ(result.exitCode, kWritten) << result.error;
    EXPECT_TRUE(HasLine(result.out, "No values were kept: Pitwright wrote into this game, so its "
                                    "values may not be the game's own."))
        << result.out;
    EXPECT_EQ(KnownCodes(knownValues), firstShown);
}

// The main window keeps a car's values under the build as its lookup names it, in the system's
// code page; the command names the build of a UTF-8 Settings.ini alike, and finds the car by
// them, where the title's UTF-8 bytes would name another build.
TEST_F(FinderCommandTest, ValuesKeptByTheWindowAreFoundUnderATitleBeyondAscii) {
    const StandInProcess game("--car FXO");
    std::string text(settingsBefore.begin(), settingsBefore.end());
    const std::string title = "VersionTitle=" + kSettingsTitle + "\r\n";
    ASSERT_NE(text.find(title), std::string::npos);
    text.replace(text.find(title), title.size(), "VersionTitle=0.7F-Krak\xC3\xB3w\r\n");
    WriteText(file("Settings.ini"), "\xEF\xBB\xBF" + text);
    {
        const PitwrightProcess app(folder.path());
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCarNamed(app, "FXO Turbo"); }));
    }
    // ó is F3 in code page 1252.
    EXPECT_EQ(KnownCodes(file("KnownValues.ini")), std::set<std::string>{"0.7F-Krak\xF3w FXO"});
    const CommandRun result = run("new.ini");
    EXPECT_EQ(result.exitCode, kWritten) << result.error;
    EXPECT_TRUE(HasLine(result.out, "Cars found by their known values (1): FXO Turbo (FXO)."))
        << result.out;
}

// Settings.ini saved as Notepad's "Unicode" (UTF-16, either byte order, after its byte order
// mark) is read as Windows reads it, and the new file is written in the same encoding, where a
// patch name outside the system's code page has a place. One that is no UTF-16 text is refused.
std::string Utf16(const std::string& ansi, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const wchar_t c : platform::WideFromAnsi(ansi)) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST_F(FinderCommandTest, AUtf16SettingsFileIsReadAndRewrittenInUtf16) {
    const StandInProcess game("--car FXO");
    const std::string title = "0.7F-\xE6\x9D\xB1\xE4\xBA\xAC"; // 東京, outside code page 1252
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string utf16 =
            Utf16(std::string(settingsBefore.begin(), settingsBefore.end()), bigEndian);
        WriteText(file("Settings.ini"), utf16);
        std::filesystem::remove(FsPath(file("new.ini")));

        const CommandRun result = run("new.ini --title " + title);
        EXPECT_EQ(result.exitCode, kWritten) << result.error;
        const Bytes bytes = ReadBytes(file("new.ini"));
        const std::string newFile(bytes.begin(), bytes.end());
        EXPECT_EQ(newFile.substr(0, 2), utf16.substr(0, 2));
        EXPECT_EQ(WindowsSectionNames(file("new.ini")), WindowsSectionNames(DefaultSettings()));
        EXPECT_EQ(Section(file("new.ini"), "Settings"),
                  (Entries{{"VersionOffset", Hex(VersionMarker(stand_in::kSettingsBuild))},
                           {"VersionTitle", title},
                           {"CarCodeOffset", "668D30"}}));
        for (const std::string& car : Cars())
            EXPECT_EQ(Section(file("new.ini"), car), Section(DefaultSettings(), car)) << car;
        // The first line names the old file, its folder's characters all kept.
        const std::optional<std::string> text = settings::ProfileText(newFile);
        ASSERT_TRUE(text);
        EXPECT_NE(text->substr(0, text->find('\r')).find(kFolder + "\\Settings.ini"),
                  std::string::npos)
            << *text;
    }

    // The main window reads it as well: the car is shown, where the file's "0" for every key
    // gave the version message before.
    const PitwrightProcess app(folder.path());
    EXPECT_TRUE(app.waitUntil([&] { return ShowsCarNamed(app, "FXO Turbo"); }));

    WriteText(file("Settings.ini"), Utf16("[Settings]\r\n", false) + "x");
    EXPECT_TRUE(app.waitUntil([&] {
        return app.text(app.control(car_editor::MainControl::ErrorMessage)) ==
               "Settings.ini in '" + folder.path() +
                   "' cannot be read: it starts as a Unicode (UTF-16) file but is not one: its "
                   "text cannot be decoded.";
    })) << app.text(app.control(car_editor::MainControl::ErrorMessage));
    std::filesystem::remove(FsPath(file("new.ini")));
    const CommandRun result = run("new.ini");
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_EQ(result.error, "'" + file("Settings.ini") +
                                "' starts as a Unicode (UTF-16) file but is not one: its text "
                                "cannot be decoded; no addresses were written.\r\n");
    EXPECT_FALSE(std::filesystem::exists(FsPath(file("new.ini"))));
}

TEST_F(FinderCommandTest, NoGameIsARefusalThatWritesNothing) {
    for (const char* out : {"new.ini", "Settings.ini"}) {
        SCOPED_TRACE(out);
        const CommandRun result = run(std::string(out) + " --title 0.7G");
        EXPECT_EQ(result.exitCode, kRefused);
        EXPECT_EQ(result.error, "Live for Speed is not running.\r\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadBytes(file("Settings.ini")), settingsBefore);
        EXPECT_EQ(FilesIn(folder.path()), filesBefore);
    }
}

// Arguments that are not the command's are told before anything is looked for: with no game
// running, a search would be refused with 2 instead.
TEST_F(FinderCommandTest, BadUsageSaysWhyAndHowAndWritesNothing) {
    struct Case {
        const char* arguments;
        const char* why;
    };
    const Case cases[] = {
        {"", "OUT.ini, the file to write, is missing."},
        {"--title 0.7G", "OUT.ini, the file to write, is missing."},
        {"\"\"", "OUT.ini, the file to write, is missing."},
        {"new.ini --fast", "Unknown option --fast."},
        {"new.ini --title", "--title needs the patch's name."},
        {"new.ini --title 0.7G --title 0.7H", "--title is given twice."},
        {"new.ini other.ini", "One file is written; other.ini is one too many."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, kBadUsage);
        EXPECT_EQ(result.error, std::string(c.why) + "\r\n" + kUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FilesIn(folder.path()), filesBefore);
    }
}

// The game's process handles that the seam opened and did not close yet, and the closings of
// anything else: a handle closed twice, or one that the seam never gave.
class CountedProcessHandles {
  public:
    CountedProcessHandles() {
        game_memory::g_processApi.OpenProcess = Open;
        game_memory::g_processApi.CloseHandle = Close;
    }
    ~CountedProcessHandles() {
        game_memory::g_processApi.OpenProcess = game_memory::kWindowsProcessApi.OpenProcess;
        game_memory::g_processApi.CloseHandle = game_memory::kWindowsProcessApi.CloseHandle;
        open_.clear();
        opened_ = strayClosings_ = 0;
    }
    CountedProcessHandles(const CountedProcessHandles&) = delete;
    CountedProcessHandles& operator=(const CountedProcessHandles&) = delete;

    static int Opened() { return opened_; }
    static std::size_t StillOpen() { return open_.size(); }
    static int StrayClosings() { return strayClosings_; }

  private:
    static HANDLE WINAPI Open(DWORD access, BOOL inherit, DWORD processId) {
        const HANDLE process = OpenProcess(access, inherit, processId);
        if (process) {
            open_.insert(process);
            ++opened_;
        }
        return process;
    }
    static BOOL WINAPI Close(HANDLE handle) {
        if (!open_.erase(handle)) ++strayClosings_;
        return CloseHandle(handle);
    }

    static inline std::set<HANDLE> open_;
    static inline int opened_ = 0;
    static inline int strayClosings_ = 0;
};

// The command in this process, where the seam reports the game's first region larger than a
// 32-bit program can hold: it refuses with the reason, writes nothing, and lets the game go.
TEST(FinderCommandInThisProcess, ARegionTooLargeToHoldIsARefusalWithTheReason) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit program has room for any region of the game";
    ASSERT_TRUE(CopyFileA(DefaultSettings().c_str(), settings::SettingsPath().c_str(), FALSE));
    const std::string out = settings::ProgramFolder() + "\\new.ini";
    std::filesystem::remove(FsPath(out));
    const StandInProcess game("--car FXO");
    const HugeFirstRegion huge;
    const CountedProcessHandles handles;
    Pipe error;
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, error.writeEnd());
    const std::string arguments[] = {out};
    const int exitCode = app::RunFinderCommand(arguments);
    SetStdHandle(STD_ERROR_HANDLE, standardError);
    error.drain();
    EXPECT_EQ(static_cast<DWORD>(exitCode), kRefused);
    EXPECT_EQ(error.text(), "The game's memory cannot be read: its region at 400000 of 1792 MiB is "
                            "more than Pitwright can hold.\r\n");
    EXPECT_FALSE(std::filesystem::exists(FsPath(out)));
    EXPECT_EQ(handles.Opened(), 1);
    EXPECT_EQ(handles.StillOpen(), 0u);
    EXPECT_EQ(handles.StrayClosings(), 0);
}

} // namespace
