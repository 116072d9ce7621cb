/*
 * Checks how a timer tick follows the running game, when a changed settings file stops a write,
 * whether an earlier selection still holds, and the small helpers for car codes and addresses. One
 * fake answers as the platform and receives the view's calls, and appends both to a single log, so
 * the tests can compare the exact order across the two. A test arranges the fake's answers, passes
 * in an attachment state, calls the function and compares log and state. The state carries what is
 * remembered between calls; tests with two ticks keep it and clear the log in between.
 */
#include "game_link/game_monitor.h"

#include "game_link/hex_address.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

namespace {

using game_link::AttachmentState;
using game_link::ProcessHandle;
using Log = std::vector<std::string>;

ProcessHandle Handle(int n) {
    return reinterpret_cast<ProcessHandle>(static_cast<std::intptr_t>(n));
}

// Upper case, without prefix or leading zeros: 0x66A070 is logged as "66A070". The expected logs
// are spelled this way. At most eight digits and the NUL go into the buffer.
std::string Hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(address));
    return text;
}

// Where the game keeps the car code when Settings.ini names no place, and another place.
constexpr std::uint32_t kUsualPlace = 0x668D30;
// Differs from the usual place so that a log tells which address a tick used: the one kept in the
// state or the one worked out afresh from the settings.
constexpr std::uint32_t kMovedPlace = 0x66A070;

// What the game and Settings.ini answer on a tick; every question asked is logged in order.
struct World : game_link::MonitorPlatform, game_link::MonitorView {
    // The defaults describe a game that attaches without trouble, so a case changes only the
    // answers it is about.
    bool gameRunning = true;
    std::uint32_t windowProcess = 7; // the process that shows the game window
    bool openSucceeds = true;
    std::optional<bool> versionMatches = true; // nullopt: VersionOffset is not hexadecimal
    std::string car = "XRT";
    // The [Settings] keys of Settings.ini; a missing one reads as "0", as the profile lookup has
    // it.
    std::map<std::string, std::string> settings = {{"VersionTitle", "0.7F"}};
    // Answers every car setting lookup, whatever the car and key. With "0", the answer for a
    // missing key, the car counts as unsupported.
    std::string name = "XR GT Turbo";
    // Default-constructed it is a success, so the file is readable unless a case assigns a
    // Failure.
    platform::Result<void> settingsReadable; // or why Settings.ini cannot be read
    bool rimShown = false;
    bool heldStillShown = false; // the held game runs on with a window of its own
    // Left at its default it equals the stamp of a default state, so the cases that don't set it
    // see an unchanged file and no check of it in their logs.
    settings::FileStamp stamp;   // Settings.ini as it is now
    Log log;

    // The number 42 is arbitrary; 0 is the answer for no window and makes the tick stop with the
    // "not running" error.
    game_link::WindowId FindGameWindow() override {
        log.push_back("find window");
        return gameRunning ? 42 : 0;
    }
    std::uint32_t WindowProcessId(game_link::WindowId) override {
        log.push_back("process id");
        return windowProcess;
    }
    // The handle is 5 for any process id. After a change of process the state therefore holds the
    // same handle value, and only the process id and the "close" and "open" entries show that it
    // was replaced.
    ProcessHandle OpenGameProcess(std::uint32_t) override {
        log.push_back("open");
        return openSucceeds ? Handle(5) : nullptr;
    }
    void CloseProcess(ProcessHandle) override { log.push_back("close"); }
    bool StillShown(ProcessHandle, std::uint32_t) override {
        log.push_back("held game still shown?");
        return heldStillShown;
    }
    // Has three outcomes: the build matches, it doesn't, or the offset can't be parsed and the
    // call throws. The entry is logged before the throw, so the question is visible in all three.
    // The text "0x5F" comes back in the expected error message.
    bool CheckGameVersion(ProcessHandle) override {
        log.push_back("check version");
        if (!versionMatches) throw game_link::AddressError("0x5F");
        return *versionMatches;
    }
    // The address goes into the log but doesn't affect the answer: the same car is found wherever
    // the tick looks, so only the log proves that it looked in the right place.
    std::string ReadCarCode(ProcessHandle, std::uint32_t address) override {
        log.push_back("read car at " + Hex(address));
        return car;
    }
    // The one question that leaves no log entry. A test sees it only by its effects: the stamp
    // kept in the state, and the file checks that follow when the stamp differs.
    settings::FileStamp SettingsStamp() override { return stamp; }
    std::string LookupSetting(const std::string& key) override {
        log.push_back("setting " + key);
        const auto found = settings.find(key);
        return found == settings.end() ? "0" : found->second;
    }
    std::string LookupCarSetting(const std::string&, const std::string& key) override {
        log.push_back("car setting " + key);
        return name;
    }
    platform::Result<void> SettingsFileReadable() override {
        log.push_back("settings file?");
        return settingsReadable;
    }
    // The three kinds of message get prefixes of their own, so a log also proves which channel a
    // text went through: a plain error, a wrong build or a problem with the settings file.
    void ShowError(const std::string& message) override { log.push_back("error: " + message); }
    void ShowSettings() override { log.push_back("settings shown"); }
    void ShowWrongBuild(const std::string& message, std::uint32_t processId) override {
        log.push_back("wrong build of process " + std::to_string(processId) + ": " + message);
    }
    void ShowSettingsProblem(const std::string& message) override {
        log.push_back("settings problem: " + message);
    }
    void ShowCarValues(const std::string& carCode) override {
        log.push_back("read car memory " + carCode);
    }
    void SetSettingsCaption(const std::string& caption) override {
        log.push_back("caption " + caption);
    }
    bool RimEditorShown() override {
        log.push_back("rim shown?");
        return rimShown;
    }
    void CloseRimEditor() override { log.push_back("close rim"); }
};

// One row of the tick table: the state before, the changes to the default world, then the state
// and the exact calls expected. The arranging function is a plain pointer, so its lambda can't
// capture anything. The text in the first field also becomes the test's name and must stay unique.
struct Situation {
    const char* what;
    AttachmentState before;
    void (*arrange)(World&);
    AttachmentState after;
    Log calls;
};

class TickTest : public testing::TestWithParam<Situation> {};

TEST_P(TickTest, AsksAndDoesExactlyThis) {
    const Situation& s = GetParam();
    World world;
    s.arrange(world);
    AttachmentState state = s.before;
    // The same object is passed as platform and as view, which puts the calls to both into one log
    // in their true order.
    game_link::TimerTick(state, world, world);
    // The whole log is compared, so an extra question fails a case just as a missing one does. The
    // settings stamp is not compared here; separate tests below cover it.
    EXPECT_EQ(world.log, s.calls);
    EXPECT_EQ(state.process, s.after.process);
    EXPECT_EQ(state.carCode, s.after.carCode);
    EXPECT_EQ(state.shownCarCode, s.after.shownCarCode);
    EXPECT_EQ(state.processId, s.after.processId);
    EXPECT_EQ(state.carCodeAddress, s.after.carCodeAddress);
}

// The explicit length keeps the NULs. Built from the literal alone, the string would end at the
// first NUL: this one would be empty and the next would hold two characters instead of three.
const std::string kNoCar("\0\0\0", 3);
const std::string kTwoLetters("XR\0", 3);

// States list process, car code, shown car code, process id and car code address; fields left out
// at the end take their defaults. Attached rows start at kMovedPlace although the world's settings
// name no place. A read at 66A070 thus proves that the tick used the remembered address, and one
// at 668D30 that it attached anew and worked the address out again.
INSTANTIATE_TEST_SUITE_P(
    Situations, TickTest,
    testing::Values(
        Situation{"not running, rim editor closed",
                  {},
                  [](World& w) { w.gameRunning = false; },
                  {},
                  {"find window", "error: Live for Speed is not running.", "rim shown?"}},
        Situation{"game gone while attached",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // Releasing empties the process and the shown car code but leaves the last
                      // car code, "XRT", in place. The rim editor is asked about after the error
                      // and closed only because it is shown; the row below, with no editor open,
                      // ends at the question.
                      w.gameRunning = false;
                      w.rimShown = true;
                  },
                  {nullptr, "XRT", ""},
                  {"find window", "close", "error: Live for Speed is not running.", "rim shown?",
                   "close rim"}},
        Situation{"window closes between its two lookups",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) { w.windowProcess = 0; },
                  {nullptr, "XRT", ""},
                  {"find window", "process id", "close", "error: Live for Speed is not running.",
                   "rim shown?"}},
        Situation{"process cannot be opened",
                  {},
                  [](World& w) { w.openSucceeds = false; },
                  {},
                  {"find window", "process id", "settings file?", "open",
                   "error: Unable to access the Live for Speed process."}},
        // Every lookup would give "0": the game would read as another build, patch '0'.
        Situation{"Settings.ini cannot be read",
                  {},
                  [](World& w) {
                      // The reason reaches the user word for word. The tick stops before it opens
                      // the process, so there is no "open" in the log and no handle to close.
                      w.settingsReadable =
                          platform::Failure{"Settings.ini was not found in 'C:\\LFS'."};
                  },
                  {},
                  {"find window", "process id", "settings file?",
                   "settings problem: Settings.ini was not found in 'C:\\LFS'."}},
        Situation{"wrong build",
                  {},
                  [](World& w) { w.versionMatches = false; },
                  {},
                  {"find window", "process id", "settings file?", "open", "check version",
                   "setting VersionTitle",
                   "wrong build of process 7: Invalid Live for Speed Version, Patch '0.7F' is "
                   "required.",
                   "close"}},
        Situation{"VersionOffset not hexadecimal",
                  {},
                  [](World& w) { w.versionMatches = std::nullopt; },
                  {},
                  {"find window", "process id", "settings file?", "open", "check version",
                   "error: VersionOffset '0x5F' in Settings.ini is not a hexadecimal address.",
                   "close"}},
        // The settings panel shows once the car is read from this process, never before.
        Situation{"attaches and reads the car at once",
                  {},
                  [](World&) {},
                  {Handle(5), "XRT", "XRT", 7, kUsualPlace},
                  {"find window", "process id", "settings file?", "open", "check version",
                   "setting CarCodeOffset", "read car at 668D30", "car setting Name",
                   "read car memory XRT", "caption Settings - XR GT Turbo", "settings shown"}},
        Situation{"attaches with the car code where CarCodeOffset says",
                  {},
                  [](World& w) { w.settings["CarCodeOffset"] = "66a070"; },
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  {"find window", "process id", "settings file?", "open", "check version",
                   "setting CarCodeOffset", "read car at 66A070", "car setting Name",
                   "read car memory XRT", "caption Settings - XR GT Turbo", "settings shown"}},
        Situation{"attaches to a game with no car selected",
                  {},
                  [](World& w) { w.car = kNoCar; },
                  {Handle(5), kNoCar, "", 7, kUsualPlace},
                  {"find window", "process id", "settings file?", "open", "check version",
                   "setting CarCodeOffset", "read car at 668D30", "error: Please select a car.",
                   "rim shown?"}},
        Situation{"CarCodeOffset not hexadecimal",
                  {},
                  [](World& w) { w.settings["CarCodeOffset"] = "0x66A070"; },
                  {},
                  {"find window", "process id", "settings file?", "open", "check version",
                   "setting CarCodeOffset",
                   "error: CarCodeOffset '0x66A070' in Settings.ini is not a hexadecimal address.",
                   "close"}},
        Situation{"steady: same car",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World&) {},
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070"}},
        Situation{"new supported car",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // Both codes in the state move to "FZR". The name is looked up first, since
                      // it decides whether the car is supported; the values are read and the
                      // caption set before the panel shows.
                      w.car = "FZR";
                      w.name = "FZ50 GTR";
                  },
                  {Handle(5), "FZR", "FZR", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070", "car setting Name",
                   "read car memory FZR", "caption Settings - FZ50 GTR", "settings shown"}},
        Situation{"unsupported car, with its NUL",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // The state keeps the code raw, all three characters with the NUL, while the
                      // message shows it without. The shown car code becomes empty because no
                      // values of this car were put on display.
                      w.car = kTwoLetters;
                      w.name = "0";
                  },
                  {Handle(5), kTwoLetters, "", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070", "car setting Name",
                   "error: The Car 'XR' is not supported yet.", "rim shown?"}},
        Situation{"unsupported car closes the rim editor",
                  {Handle(5), "FZR", "FZR", 7, kMovedPlace},
                  [](World& w) {
                      // The world's car stays at its default "XRT" while the state says "FZR", so
                      // this too is a change of car, to one whose name reads as "0".
                      w.name = "0";
                      w.rimShown = true;
                  },
                  {Handle(5), "XRT", "", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070", "car setting Name",
                   "error: The Car 'XRT' is not supported yet.", "rim shown?", "close rim"}},
        Situation{"no car selected",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) { w.car = kNoCar; },
                  {Handle(5), kNoCar, "", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070", "error: Please select a car.",
                   "rim shown?"}},
        Situation{"no car selected closes the rim editor",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // Three NULs mean that no car is selected, so the tick reports it straight
                      // after the read, without a name lookup. The game stays attached: handle,
                      // process id and address are unchanged.
                      w.car = kNoCar;
                      w.rimShown = true;
                  },
                  {Handle(5), kNoCar, "", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070", "error: Please select a car.",
                   "rim shown?", "close rim"}},
        Situation{"three blanks are no car",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) { w.car = "   "; },
                  {Handle(5), "   ", "", 7, kMovedPlace},
                  {"find window", "process id", "read car at 66A070", "error: Please select a car.",
                   "rim shown?"}},
        Situation{"game window of another process: released, then attached to it",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // The window belongs to process 8 while 7 is held, and 7 no longer shows
                      // one. The tick lets go of 7, closes the rim editor and attaches to 8, all
                      // in one call. The address changes from kMovedPlace to kUsualPlace because
                      // it is looked up anew and no CarCodeOffset is set.
                      w.windowProcess = 8;
                      w.rimShown = true;
                  },
                  {Handle(5), "XRT", "XRT", 8, kUsualPlace},
                  {"find window", "process id", "held game still shown?", "close", "rim shown?",
                   "close rim", "settings file?", "open", "check version", "setting CarCodeOffset",
                   "read car at 668D30", "car setting Name", "read car memory XRT",
                   "caption Settings - XR GT Turbo", "settings shown"}},
        Situation{"game window of another process while the held one still shows its own",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // As long as the held game still shows a window it keeps its attachment: the
                      // tick goes on reading from process 7 at the old address and doesn't ask
                      // about the rim editor, which stays open.
                      w.windowProcess = 8;
                      w.heldStillShown = true;
                      w.rimShown = true;
                  },
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  {"find window", "process id", "held game still shown?", "read car at 66A070"}},
        Situation{"game window of another process that cannot be opened",
                  {Handle(5), "XRT", "XRT", 7, kMovedPlace},
                  [](World& w) {
                      // The old process is released before the new one is opened, so a failed open
                      // leaves nothing attached. The rim editor was already dealt with at the
                      // release and isn't asked about again after the error.
                      w.windowProcess = 8;
                      w.openSucceeds = false;
                  },
                  {nullptr, "XRT", "", 0},
                  {"find window", "process id", "held game still shown?", "close", "rim shown?",
                   "settings file?", "open",
                   "error: Unable to access the Live for Speed process."}}),
    [](const testing::TestParamInfo<Situation>& p) {
        // A googletest name may hold only letters, digits and underscores, so other characters
        // become underscores. Two descriptions that differ only in punctuation would give the same
        // name and clash.
        std::string name;
        for (char c : std::string(p.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        // The cast to unsigned char above matters because isalnum is undefined for negative
        // values, which a plain char can hold.
        return name;
    });

TEST(TickTest, ReadsACarAgainAfterLeavingIt) {
    World world;
    AttachmentState state{Handle(5), "XRT", "XRT", 7, kMovedPlace};
    // The first tick sees no car and empties the shown code. When "XRT" returns, its values must
    // be read again, although it was the car shown at the start.
    world.car = kNoCar;
    game_link::TimerTick(state, world, world);
    world.car = "XRT";
    // Only the log is cleared; the state goes on into the second tick, so the expectation covers
    // that tick alone.
    world.log.clear();
    game_link::TimerTick(state, world, world);
    EXPECT_EQ(world.log,
              (Log{"find window", "process id", "read car at 66A070", "car setting Name",
                   "read car memory XRT", "caption Settings - XR GT Turbo", "settings shown"}));
}

// The same car in the new process is read there before the panel shows again: what the window
// showed was the old process's.
TEST(TickTest, ReadsTheCarOfAGameRestartedBetweenTwoTicks) {
    World world;
    AttachmentState state{Handle(5), "XRT", "XRT", 7, kMovedPlace};
    // Another process id with the same car code. Comparing car codes alone would miss this change,
    // so the id has to trigger the new attachment.
    world.windowProcess = 9;
    game_link::TimerTick(state, world, world);
    EXPECT_EQ(world.log,
              (Log{"find window", "process id", "held game still shown?", "close", "rim shown?",
                   "settings file?", "open", "check version", "setting CarCodeOffset",
                   "read car at 668D30", "car setting Name", "read car memory XRT",
                   "caption Settings - XR GT Turbo", "settings shown"}));
    EXPECT_EQ(state.processId, 9u);
    world.log.clear();
    // The second tick is a steady one: three calls, no check of the file and no new read of the
    // values. It reads at 668D30, the address found when attaching, and not at the one the test
    // began with.
    game_link::TimerTick(state, world, world);
    EXPECT_EQ(world.log, (Log{"find window", "process id", "read car at 668D30"}));
}

// The two stamps differ in a single number, which is enough for the file to count as replaced.
constexpr settings::FileStamp kCheckedFile{true, 1000, 900};
constexpr settings::FileStamp kReplacedFile{true, 2000, 900};

TEST(TickTest, AttachingRemembersTheSettingsFileItChecked) {
    World world;
    world.stamp = kCheckedFile;
    // A detached state with a default stamp: the tick has to attach and store the stamp of the
    // file it checked.
    AttachmentState state;
    game_link::TimerTick(state, world, world);
    EXPECT_EQ(state.settingsStamp, kCheckedFile);
    world.log.clear();
    game_link::TimerTick(state, world, world);
    // The first two entries are the window and the process id. If the file were checked again,
    // "settings file?" would stand at index 2 in place of the read.
    EXPECT_EQ(world.log.at(2), "read car at 668D30") << "an unchanged file is not checked again";
}

// Whatever replaced Settings.ini under the held game, it is checked as at attachment before the
// car is followed: the build, then where the car code now is.
TEST(TickTest, SettingsFileReplacedUnderTheGameIsCheckedAgain) {
    // The readable result comes last and has a default, so only the row about an unreadable file
    // needs to give it. The calls leave out the two lookups that every tick starts with.
    struct Case {
        const char* what;
        std::optional<bool> versionMatches;
        std::string carCodeOffset;
        Log calls;
        bool attached;
        platform::Result<void> settingsReadable = {};
    };
    const Case cases[] = {
        {"a file that cannot be read",
         true,
         "0",
         {"settings file?", "settings problem: Settings.ini was not found in 'C:\\P'.", "close",
          "rim shown?", "close rim"},
         false,
         platform::Failure{"Settings.ini was not found in 'C:\\P'."}},
        {"another build's file",
         false,
         "0",
         {"settings file?", "check version", "setting VersionTitle",
          "wrong build of process 7: Invalid Live for Speed Version, Patch '0.7F' is required.",
          "close", "rim shown?", "close rim"},
         false},
        {"a VersionOffset that is no address",
         std::nullopt,
         "0",
         {"settings file?", "check version",
          "error: VersionOffset '0x5F' in Settings.ini is not a hexadecimal address.", "close",
          "rim shown?", "close rim"},
         false},
        // Any address may have moved: the car is read again where the file now says.
        {"the same build, the car code moved",
         true,
         "66A070",
         {"settings file?", "check version", "setting CarCodeOffset", "read car at 66A070",
          "car setting Name", "read car memory XRT", "caption Settings - XR GT Turbo",
          "settings shown"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.stamp = kReplacedFile;
        world.versionMatches = c.versionMatches;
        world.settings["CarCodeOffset"] = c.carCodeOffset;
        world.settingsReadable = c.settingsReadable;
        // With the editor shown, the rows that lose the game must end in "close rim", and the row
        // that stays attached must not ask about it at all.
        world.rimShown = true;
        // The state remembers the older stamp while the world holds the newer one; that difference
        // alone sets off the check. Process id and car are the same as before.
        AttachmentState state{Handle(5), "XRT", "XRT", 7, kUsualPlace, kCheckedFile};
        game_link::TimerTick(state, world, world);
        const Log calls(world.log.begin() + 2, world.log.end()); // after finding the window
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(state.process != nullptr, c.attached);
        EXPECT_EQ(state.shownCarCode, c.attached ? "XRT" : "");
        // The new stamp is kept in the failing rows too, even though the game was let go.
        EXPECT_EQ(state.settingsStamp, kReplacedFile);
    }
}

TEST(ConfirmSettingsTest, LetsWritesGoOnlyIntoAGameThatTheSettingsFileStillDescribes) {
    World world;
    world.stamp = kCheckedFile;
    AttachmentState state{Handle(5), "XRT", "XRT", 7, kUsualPlace, kCheckedFile};
    // Neither the window nor the process is asked about here: with an equal stamp the answer is
    // yes without a single logged call.
    EXPECT_TRUE(game_link::ConfirmSettings(state, world, world));
    EXPECT_TRUE(world.log.empty()) << "an unchanged file asks nothing more";

    world.stamp = kReplacedFile;
    world.versionMatches = false;
    // The refusal carries the same text that the view is shown, so the command that wanted to
    // write can give the reason.
    const auto confirmed = game_link::ConfirmSettings(state, world, world);
    ASSERT_FALSE(confirmed);
    EXPECT_EQ(confirmed.Reason(), "Invalid Live for Speed Version, Patch '0.7F' is required.");
    EXPECT_EQ(state.process, nullptr);
    // Index 3 follows "settings file?", "check version" and "setting VersionTitle". The log was
    // still empty after the first confirmation, so the count starts there.
    EXPECT_EQ(
        world.log.at(3),
        "wrong build of process 7: Invalid Live for Speed Version, Patch '0.7F' is required.");
}

// A file of the same build may have moved any address: the command that finds it changed writes
// nothing, since what the windows showed was read at the old addresses, and both windows show
// the car read again, also when the car code moved to where another car stands.
TEST(ConfirmSettingsTest, ReadsTheCarAgainFromAChangedFileOfTheSameBuildAndLetsNothingBeWritten) {
    const std::string changed =
        "Settings.ini changed: the car was read again. Check the values and apply again.";
    // The fake gives the car set here for whatever address is read, and the address in the
    // expected calls shows that the new offset was used. The last field is the shown car code
    // afterwards, empty when no car is selected.
    struct Case {
        const char* what;
        std::string carCodeOffset;
        std::string carThere;
        Log calls;
        std::string shown;
    };
    const Case cases[] = {
        {"an address of the car moved",
         "0",
         "XRT",
         {"settings file?", "check version", "setting CarCodeOffset", "read car at 668D30",
          "car setting Name", "read car memory XRT", "caption Settings - XR GT Turbo",
          "settings shown"},
         "XRT"},
        {"the car code moved to another car",
         "66A070",
         "FZR",
         {"settings file?", "check version", "setting CarCodeOffset", "read car at 66A070",
          "car setting Name", "read car memory FZR", "caption Settings - XR GT Turbo",
          "settings shown"},
         "FZR"},
        {"the car code moved to where no car is selected",
         "66A070",
         kNoCar,
         {"settings file?", "check version", "setting CarCodeOffset", "read car at 66A070",
          "error: Please select a car.", "rim shown?"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.stamp = kReplacedFile;
        world.settings["CarCodeOffset"] = c.carCodeOffset;
        world.car = c.carThere;
        AttachmentState state{Handle(5), "XRT", "XRT", 7, kUsualPlace, kCheckedFile};
        const auto confirmed = game_link::ConfirmSettings(state, world, world);
        // Refused in every row, although the build matches and the game stays attached: the values
        // on screen were read before the file changed.
        ASSERT_FALSE(confirmed);
        EXPECT_EQ(confirmed.Reason(), changed);
        EXPECT_EQ(world.log, c.calls);
        EXPECT_EQ(state.shownCarCode, c.shown);
        EXPECT_EQ(state.process, Handle(5)) << "the game is still followed";
        EXPECT_EQ(state.settingsStamp, kReplacedFile);

        world.log.clear();
        // The stamp now matches, so the next confirmation passes without a call. It passes in the
        // row without a car as well, because it vouches for the settings file and not for a
        // selection.
        EXPECT_TRUE(game_link::ConfirmSettings(state, world, world))
            << "the file read again is the one now confirmed";
        EXPECT_TRUE(world.log.empty());
    }
}

TEST(SelectionKeptTest, LetsALoadGoOnOnlyOntoTheSameCarOfTheSameGame) {
    const std::string closed =
        "The preset was not loaded: Live for Speed closed while the dialog was open.";
    const std::string changed = "The preset was not loaded: another car was selected in Live for "
                                "Speed while the dialog was open.";
    // A row without a refusal is one where the load may go on; otherwise the text must match
    // exactly.
    struct Case {
        const char* what;
        AttachmentState before, now;
        std::optional<std::string> refusal;
    };
    // Two detached states are equal and still refused, since there is no game to load into. Codes
    // are compared with their case: "xrt" is not the "XRT" chosen before.
    const Case cases[] = {
        {"same car, same game", {Handle(5), "XRT", "XRT", 7}, {Handle(5), "XRT", "XRT", 7}, {}},
        {"game gone", {Handle(5), "XRT", "XRT", 7}, {nullptr, "XRT", "", 0}, closed},
        {"another game with the same car",
         {Handle(5), "XRT", "XRT", 7},
         {Handle(6), "XRT", "", 8},
         closed},
        {"never attached", {}, {}, closed},
        {"another car", {Handle(5), "XRT", "XRT", 7}, {Handle(5), "FZR", "FZR", 7}, changed},
        {"no car", {Handle(5), "XRT", "XRT", 7}, {Handle(5), kNoCar, "", 7}, changed},
        {"the same letters in another case",
         {Handle(5), "XRT", "XRT", 7},
         {Handle(5), "xrt", "", 7},
         changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty last argument is a successful result, so these rows are decided by comparing
        // the earlier selection with the present state alone.
        const auto kept = game_link::SelectionKept(game_link::SelectionOf(c.before), c.now, {});
        EXPECT_EQ(kept.Ok(), !c.refusal);
        if (!kept && c.refusal) {
            EXPECT_EQ(kept.Reason(), *c.refusal);
        }
    }
    const AttachmentState attached{Handle(5), "XRT", "XRT", 7};
    // That the game isn't running is reported as the game having closed while the dialog was open,
    // not in the words of the failure itself.
    const auto notRunning = game_link::SelectionKept(
        game_link::SelectionOf(attached), {}, platform::Failure{"Live for Speed is not running."});
    ASSERT_FALSE(notRunning);
    EXPECT_EQ(notRunning.Reason(), closed);
    // Another failure keeps its own words behind "The preset was not loaded: ", so the user learns
    // about the build and isn't told that the game closed.
    const auto wrongBuild = game_link::SelectionKept(
        game_link::SelectionOf(attached), {},
        platform::Failure{"Invalid Live for Speed Version, Patch '0.7F' is required."});
    ASSERT_FALSE(wrongBuild);
    EXPECT_EQ(
        wrongBuild.Reason(),
        "The preset was not loaded: Invalid Live for Speed Version, Patch '0.7F' is required.")
        << "a game let go for another build is named by it";
    const std::string readAgainMessage =
        "Settings.ini changed: the car was read again. Check the values and apply again.";
    // Selection and state are the same here, yet the failure still refuses the load. Its text is
    // passed on without the usual beginning.
    const auto readAgain = game_link::SelectionKept(game_link::SelectionOf(attached), attached,
                                                    platform::Failure{readAgainMessage});
    ASSERT_FALSE(readAgain);
    EXPECT_EQ(readAgain.Reason(), readAgainMessage)
        << "the command that found the change says only that";
}

TEST(CarCodeAddressTest, IsTheUsualPlaceUnlessSettingsIniNamesAnother) {
    // It is the value zero that selects the usual place, not the spelling: "0" and "00000000" give
    // the same. The digits are read as hexadecimal in either case, so "10" is 16.
    struct Case {
        const char* setting;
        std::uint32_t address;
    };
    // "0" is what the profile lookup gives for a missing key.
    for (const Case c :
         {Case{"0", kUsualPlace}, Case{"00000000", kUsualPlace}, Case{"66A070", kMovedPlace},
          Case{"66a070", kMovedPlace}, Case{"10", 0x10}, Case{"FFFFFFFF", 0xFFFFFFFF}})
        EXPECT_EQ(game_link::CarCodeAddress(c.setting), c.address) << c.setting;
    // Refused are the empty text, a prefix, a blank on either side, a sign, and 100000000, which
    // is one more than 32 bits can hold.
    for (const std::string setting : {"", "0x668D30", " 668D30", "668D30 ", "-1", "100000000"}) {
        try {
            game_link::CarCodeAddress(setting);
            ADD_FAILURE() << "no error for '" << setting << "'";
        } catch (const game_link::AddressError& error) {
            // The exception carries the text unchanged, blanks included, so that a message can
            // quote what stands in the file.
            EXPECT_EQ(error.text(), setting);
        }
    }
}

// Only NULs are dropped for the message. The blank after the X stays, unlike in CleanCarCode,
// which trims it.
TEST(UnsupportedCarMessageTest, NamesTheCodeWithoutItsNuls) {
    EXPECT_EQ(game_link::UnsupportedCarMessage(kTwoLetters), "The Car 'XR' is not supported yet.");
    EXPECT_EQ(game_link::UnsupportedCarMessage(std::string("\0X ", 3)),
              "The Car 'X ' is not supported yet.");
    EXPECT_EQ(game_link::UnsupportedCarMessage("BF1"), "The Car 'BF1' is not supported yet.");
}

// NULs go wherever they stand, and blanks go at the ends even when a NUL lies between them: blank,
// NUL, blank gives an empty code. A blank between letters stays.
TEST(CleanCarCodeTest, DropsNulsAndOuterBlanks) {
    EXPECT_EQ(game_link::CleanCarCode(kTwoLetters), "XR");
    EXPECT_EQ(game_link::CleanCarCode(std::string(" \0X", 3)), "X");
    EXPECT_EQ(game_link::CleanCarCode("X Y"), "X Y");
    EXPECT_EQ(game_link::CleanCarCode(std::string(" \0 ", 3)), "");
}

// Releasing a detached state does nothing, so a caller needn't check first. The handle set to
// nullptr is what marks the state as detached afterwards.
TEST(ReleaseGameTest, ClosesOnlyAHeldProcess) {
    World world;
    AttachmentState detached;
    game_link::ReleaseGame(detached, world);
    EXPECT_TRUE(world.log.empty());
    AttachmentState attached{Handle(5), "XRT", "XRT", 7};
    game_link::ReleaseGame(attached, world);
    EXPECT_EQ(world.log, Log{"close"});
    EXPECT_EQ(attached.process, nullptr);
}

} // namespace
