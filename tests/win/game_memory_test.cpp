// The game link against a real second process: the game stand-in, under Wine or Windows.
#include "game_link/game_memory.h"
#include "game_link/game_name.h"
#include "platform/system_reason.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/stand_in_process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using ProcessHandle = std::unique_ptr<void, decltype(&CloseHandle)>;

const std::string kNoCar(3, '\0');

// The handle comes through the replaceable call table and closes when the returned owner goes. A
// failed open is reported here but does not stop the test, since a function that returns a value
// cannot use ASSERT; the caller then goes on with a null handle.
ProcessHandle Open(const StandInProcess& game) {
    ProcessHandle process(
        game_memory::g_processApi.OpenProcess(game_memory::kProcessAccess, FALSE, game.processId()),
        CloseHandle);
    EXPECT_NE(process.get(), nullptr);
    return process;
}

// The address that the test program's Settings.ini gives a car's value.
std::string Address(const std::string& car, const std::string& key) {
    // A missing key comes back as "0". The same lookup also fetches entries that are not
    // addresses, such as Name and RimEditor.
    return settings::Lookup(car, key, settings::SettingsPath());
}

// Reads the text as hex without a prefix, so "10" becomes 16. Nothing is validated here: strtoull
// stops at the first character it cannot use.
LPVOID At(const std::string& address) {
    return reinterpret_cast<LPVOID>(std::strtoull(address.c_str(), nullptr, 16));
}

// Direct platform access, so that the checks do not lean on the code under test.
Bytes RawRead(HANDLE process, const std::string& address, std::size_t size) {
    Bytes bytes(size);
    EXPECT_TRUE(ReadProcessMemory(process, At(address), bytes.data(), size, nullptr));
    return bytes;
}

void RawWrite(HANDLE process, const std::string& address, const Bytes& bytes) {
    EXPECT_TRUE(WriteProcessMemory(process, At(address), bytes.data(), bytes.size(), nullptr));
}

// The tests share two things that outlive a single test: the Settings.ini next to the program and
// the global table of platform calls. SetUp renews the first and TearDown puts back the second, so
// a test may change either.
class GameLinkTest : public testing::Test {
  protected:
    // The version check reads VersionOffset from the Settings.ini next to the test program:
    // the default one, which describes the stand-in's build.
    void SetUp() override {
        // FALSE lets the copy replace an existing file. That matters because one test below
        // overwrites Settings.ini with a two-line version of its own.
        ASSERT_TRUE(CopyFileA((StandInProcess::binFolder() + "\\Settings.ini").c_str(),
                              settings::SettingsPath().c_str(), FALSE));
    }
    // Runs even after a failed ASSERT in the test body, so a replaced read or write function does
    // not leak into the next test.
    void TearDown() override { game_memory::g_processApi = game_memory::kWindowsProcessApi; }
};

TEST_F(GameLinkTest, FindsOpensAndChecksTheGameBuild) {
    struct Case {
        const char* arguments;
        bool rightBuild;
    };
    for (const Case c : {Case{"", true}, Case{"--wrong-build", false}}) {
        const StandInProcess game(c.arguments);
        const game_memory::ProcessApi& api = game_memory::g_processApi;
        const HWND window = api.FindWindowA(nullptr, game_link::kGameName.data());
        EXPECT_EQ(window, game.window());
        DWORD processId = 0;
        api.GetWindowThreadProcessId(window, &processId);
        EXPECT_EQ(processId, game.processId());
        // The temporary handle lives until the whole expression ends, so it is still open while
        // the version is being read.
        EXPECT_EQ(game_memory::CheckGameVersion(Open(game).get()), c.rightBuild) << c.arguments;
    }
}

TEST_F(GameLinkTest, CarCodeKeepsItsNulsAndFollowsThePlayersPick) {
    const StandInProcess game("--car XR");
    const ProcessHandle process = Open(game);
    // The code is three bytes wide, so "XR" arrives with a NUL behind it. The explicit length
    // keeps that NUL in the expected string; without it the string would have two characters and
    // never match.
    EXPECT_EQ(game_memory::ReadCarCode(process.get(), settings::kDefaultCarCodeAddress),
              std::string("XR\0", 3));
    // The handle stays the same while the pick changes, so a code remembered from an earlier read
    // would show. Going from BF1 to three NULs also checks that no byte of the old code remains.
    for (const std::string& code :
         {std::string("XRT"), std::string("BF1"), kNoCar, std::string("XR\0", 3)}) {
        game.selectCar(code);
        EXPECT_EQ(game_memory::ReadCarCode(process.get(), settings::kDefaultCarCodeAddress), code);
    }
}

TEST_F(GameLinkTest, ValuesTravelInTheGamesByteOrderAndWidth) {
    const StandInProcess game;
    const ProcessHandle process = Open(game);
    const std::string single = Address("XRT", "Offset_HP");
    const std::string byte = Address("XRT", "Offset_DT");

    // 1.0f has the bit pattern 3F800000, stored with the lowest byte first as 00 00 80 3F. Writing
    // the raw bytes first tests the read on its own, so a write with the same mistake cannot hide
    // it.
    RawWrite(process.get(), single, {0x00, 0x00, 0x80, 0x3F});
    EXPECT_EQ(game_memory::ReadSingle(single, process.get()), 1.0f);
    // The fifth byte is a marker. After the four-byte write it must still be 5, which a wider
    // write would destroy.
    RawWrite(process.get(), single, {1, 2, 3, 4, 5});
    EXPECT_TRUE(game_memory::WriteSingle(single, 1.0f, process.get()));
    EXPECT_EQ(RawRead(process.get(), single, 5), (Bytes{0x00, 0x00, 0x80, 0x3F, 5}));

    // The second byte is the marker here and must stay 2. The value A7 is above 127, so a signed
    // byte would read back as a negative number and fail the last check.
    RawWrite(process.get(), byte, {1, 2});
    EXPECT_TRUE(game_memory::WriteByte(byte, 0xA7, process.get()));
    EXPECT_EQ(RawRead(process.get(), byte, 2), (Bytes{0xA7, 2}));
    EXPECT_EQ(game_memory::ReadValueBytes(byte, 1, process.get())[0], 0xA7);
}

// "0" is what a missing key gives: never written, and not a failure. 10 hex lies in the first
// page, which no process maps: the game refuses the write, and the system says why.
TEST_F(GameLinkTest, AddressZeroTakesNoWritesAndUnmappedMemoryRefusesThem) {
    const StandInProcess game;
    const ProcessHandle process = Open(game);
    struct Case {
        const char* address;
        // Whether the call reports success. For address "0" that is true although nothing is
        // written.
        bool written;
    };
    for (const Case c : {Case{"0", true}, Case{"10", false}}) {
        const platform::Result<void> single =
            game_memory::WriteSingle(c.address, 5.0f, process.get());
        const platform::Result<void> byte = game_memory::WriteByte(c.address, 5, process.get());
        for (const platform::Result<void>& written : {single, byte}) {
            EXPECT_EQ(written.Ok(), c.written) << c.address;
            if (!written) {
                EXPECT_FALSE(written.Reason().empty()) << c.address;
            }
        }
        // Reads have no error result to check: both the zero address and the unmapped one give
        // plain zeros.
        EXPECT_EQ(game_memory::ReadSingle(c.address, process.get()), 0.0f) << c.address;
        EXPECT_EQ(game_memory::ReadValueBytes(c.address, 1, process.get())[0], 0) << c.address;
    }
}

// A failed read leaves the buffer as it was, as ReadProcessMemory does.
BOOL WINAPI FailingRead(HANDLE, LPCVOID, LPVOID, SIZE_T, SIZE_T* done) {
    // The count pointer is optional in the Windows call, so it may be null.
    if (done) *done = 0;
    return FALSE;
}

TEST_F(GameLinkTest, FailedReadsGiveZerosAndWritesWithoutAProcessAreRefused) {
    const StandInProcess game("--car FZR");
    const ProcessHandle process = Open(game);
    game_memory::ProcessApi failingRead = game_memory::kWindowsProcessApi;
    failingRead.ReadProcessMemory = FailingRead;
    struct Case {
        const char* what;
        game_memory::ProcessApi api;
        HANDLE process;
    };
    // Two separate causes of failure: a good handle with a read that fails, and the real read with
    // no process.
    const Case cases[] = {{"failing read", failingRead, process.get()},
                          {"handle 0", game_memory::kWindowsProcessApi, nullptr}};
    for (const Case& c : cases) {
        game_memory::g_processApi = c.api;
        // A version that cannot be read counts as the wrong build.
        EXPECT_FALSE(game_memory::CheckGameVersion(c.process)) << c.what;
        EXPECT_EQ(game_memory::ReadCarCode(c.process, settings::kDefaultCarCodeAddress), kNoCar)
            << c.what;
        EXPECT_EQ(game_memory::ReadSingle(Address("FZR", "Offset_HP"), c.process), 0.0f) << c.what;
        EXPECT_EQ(game_memory::ReadValueBytes(Address("FZR", "Offset_DT"), 1, c.process)[0], 0)
            << c.what;
    }
    // Put back explicitly, so that the final read reaches the real game whatever case came last in
    // the table.
    game_memory::g_processApi = game_memory::kWindowsProcessApi;
    const platform::Result<void> write =
        game_memory::WriteByte(Address("FZR", "Offset_DT"), 3, nullptr);
    ASSERT_FALSE(write);
    EXPECT_EQ(write.Reason(), platform::SystemReason(ERROR_INVALID_HANDLE));
    // Read through the valid handle: the game still holds 1, not the 3 that was refused.
    EXPECT_EQ(game_memory::ReadValueBytes(Address("FZR", "Offset_DT"), 1, process.get())[0], 1);
}

// What the seam's WriteProcessMemory answers, and where it was asked to write.
struct ScriptedWrite {
    BOOL result;
    SIZE_T bytesShort; // how many bytes fewer than asked it reports as written
    DWORD error;
};
// The replacement has to be a plain function pointer and cannot capture anything, so its script
// and its record are globals that the test sets before use.
ScriptedWrite g_scriptedWrite{};
std::vector<std::uintptr_t> g_writtenAt;

BOOL WINAPI WriteAsScripted(HANDLE, LPVOID address, LPCVOID, SIZE_T size, SIZE_T* done) {
    g_writtenAt.push_back(reinterpret_cast<std::uintptr_t>(address));
    // The shortfall is capped at the size because SIZE_T is unsigned and would wrap. With a
    // shortfall of 4, a one-byte write reports 1 - 1 = 0; with a shortfall of 1, a four-byte write
    // reports 3.
    if (done) *done = size - std::min(size, g_scriptedWrite.bytesShort);
    // Set after the other work, so that nothing in this function can change the error the caller
    // finds.
    SetLastError(g_scriptedWrite.error);
    return g_scriptedWrite.result;
}

TEST_F(GameLinkTest, WriteTellsWhetherTheGameTookEveryByteAndWhyNot) {
    game_memory::g_processApi.WriteProcessMemory = WriteAsScripted;
    struct Case {
        const char* what;
        ScriptedWrite write;
        bool written;
        // The two differ only when the system gives no error, because the message then counts
        // bytes.
        std::string singleReason, byteReason;
    };
    // Success needs both a TRUE result and a full count. In the last case the call returns TRUE
    // but comes up one byte short, so the reason is made from the counts: 3 of 4 for the single, 0
    // of 1 for the byte.
    const Case cases[] = {
        {"taken whole", {TRUE, 0, 0}, true, "", ""},
        {"refused",
         {FALSE, 4, ERROR_ACCESS_DENIED},
         false,
         platform::SystemReason(ERROR_ACCESS_DENIED),
         platform::SystemReason(ERROR_ACCESS_DENIED)},
        {"partly copied",
         {FALSE, 1, ERROR_PARTIAL_COPY},
         false,
         platform::SystemReason(ERROR_PARTIAL_COPY),
         platform::SystemReason(ERROR_PARTIAL_COPY)},
        {"fewer bytes, no error",
         {TRUE, 1, 0},
         false,
         "The game took 3 of 4 bytes.",
         "The game took 0 of 1 bytes."},
    };
    for (const Case& c : cases) {
        g_scriptedWrite = c.write;
        g_writtenAt.clear();
        // A null process will do, since the scripted write ignores the handle.
        const platform::Result<void> single = game_memory::WriteSingle("6A0010", 1.0f, nullptr);
        const platform::Result<void> byte = game_memory::WriteByte("6A0014", 1, nullptr);
        EXPECT_EQ(single.Ok(), c.written) << c.what;
        EXPECT_EQ(single.Ok() ? "" : single.Reason(), c.singleReason) << c.what;
        EXPECT_EQ(byte.Ok(), c.written) << c.what;
        EXPECT_EQ(byte.Ok() ? "" : byte.Reason(), c.byteReason) << c.what;
        // Exactly one call for each write, in this order, even when refused: there is no second
        // try.
        EXPECT_EQ(g_writtenAt, (std::vector<std::uintptr_t>{0x6A0010, 0x6A0014})) << c.what;
    }
    // A missing key's address is never handed to the system, whatever it would answer.
    g_scriptedWrite = {FALSE, 4, ERROR_ACCESS_DENIED};
    // The last pass of the loop left two addresses here, which would spoil the check for none.
    g_writtenAt.clear();
    EXPECT_TRUE(game_memory::WriteSingle("0", 1.0f, nullptr).Ok());
    EXPECT_TRUE(game_memory::WriteByte("0", 1, nullptr).Ok());
    EXPECT_TRUE(g_writtenAt.empty());
}

TEST_F(GameLinkTest, TellsAGameThatHasEndedFromOneThatRuns) {
    std::optional<StandInProcess> game(std::in_place, "--car FZR");
    // Opened while the game runs. Windows keeps the process object as long as a handle to it is
    // open, so the later checks meet an ended game and not an invalid handle.
    const ProcessHandle process = Open(*game);
    const std::vector<std::string> refused = {"General HP (Offset_HP at FF00): Access denied."};
    EXPECT_TRUE(game_memory::GameIsRunning(process.get()));
    // While the game runs, the list of refusals passes through unchanged.
    EXPECT_EQ(game_memory::RefusedWritesReport(refused, process.get()), refused);
    EXPECT_TRUE(game_memory::RefusedWritesReport({}, process.get()).empty());

    // The next check expects the end to show at once, so this must not return while the process is
    // still running.
    game->terminate();
    EXPECT_FALSE(game_memory::GameIsRunning(process.get()));
    const platform::Result<void> write =
        game_memory::WriteSingle(Address("FZR", "Offset_HP"), 1.0f, process.get());
    ASSERT_FALSE(write);
    EXPECT_FALSE(write.Reason().empty());
    // Once the game has ended, a single line replaces the separate refusals. With nothing refused,
    // the report stays empty even then.
    EXPECT_EQ(game_memory::RefusedWritesReport(refused, process.get()),
              std::vector<std::string>{game_memory::kGameClosed});
    EXPECT_TRUE(game_memory::RefusedWritesReport({}, process.get()).empty());

    // No game attached: the main window says so already.
    EXPECT_FALSE(game_memory::GameIsRunning(nullptr));
    EXPECT_TRUE(game_memory::RefusedWritesReport(refused, nullptr).empty());
}

// Not reset anywhere, so the check for zero holds only while a single test uses the two counting
// functions.
int g_platformCalls = 0;

BOOL WINAPI CountedRead(HANDLE, LPCVOID, LPVOID, SIZE_T, SIZE_T*) {
    ++g_platformCalls;
    return FALSE;
}

BOOL WINAPI CountedWrite(HANDLE, LPVOID, LPCVOID, SIZE_T, SIZE_T*) {
    ++g_platformCalls;
    return FALSE;
}

TEST_F(GameLinkTest, AddressTextThatIsNotHexFailsBeforeAnyPlatformCall) {
    game_memory::g_processApi.ReadProcessMemory = CountedRead;
    game_memory::g_processApi.WriteProcessMemory = CountedWrite;
    // Runs the call and expects an AddressError that carries the text exactly as given, with
    // nothing trimmed or converted.
    const auto expectAddressError = [](const std::string& text, auto call) {
        try {
            call();
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const game_link::AddressError& error) {
            EXPECT_EQ(error.text(), text);
        }
    };
    // A lenient parser such as strtoull would accept most of these: it skips the leading space,
    // takes the prefix and the sign, and reads "1G" as 1. The last one is 2 to the power of 32,
    // one more than 32 bits can hold.
    for (const std::string text : {"", "0x600020", " 600020", "600020 ", "-1", "1G", "100000000"}) {
        expectAddressError(text, [&] { game_memory::ReadSingle(text, nullptr); });
        expectAddressError(text, [&] { (void)game_memory::WriteSingle(text, 1.0f, nullptr); });
        expectAddressError(text, [&] { game_memory::ReadValueBytes(text, 1, nullptr); });
        expectAddressError(text, [&] { (void)game_memory::WriteByte(text, 1, nullptr); });
    }
    // The version check takes its address from the file and not from an argument, so the bad text
    // has to be put there. The next test's SetUp restores the default file.
    WriteText(settings::SettingsPath(), "[Settings]\nVersionOffset=0x5FF000\n");
    expectAddressError("0x5FF000", [] { game_memory::CheckGameVersion(nullptr); });
    // Covers all 29 calls above: four for each of the seven texts, and the version check.
    EXPECT_EQ(g_platformCalls, 0);
}

// What later tests rely on: every car of the default Settings.ini sits in the stand-in where its
// section says, with its values in the game's codes.
TEST_F(GameLinkTest, StandInHoldsEveryCarOfTheDefaultSettings) {
    const StandInProcess game;
    const ProcessHandle process = Open(game);
    const HANDLE p = process.get();
    char sections[4096];
    const DWORD length =
        GetPrivateProfileSectionNamesA(sections, sizeof sections, settings::SettingsPath().c_str());
    int carsWithRims = 0;
    // The names lie one after another, each ended by a NUL, and the returned length leaves out the
    // extra NUL that closes the list. For "XRT" and "FZR" the length is 8: the steps go from 0 to
    // 4 to 8 and stop.
    for (const char* car = sections; car < sections + length; car += std::strlen(car) + 1) {
        if (std::string(car) == "Settings") continue;
        const auto single = [&](const char* key) {
            return game_memory::ReadSingle(Address(car, key), p);
        };
        const auto byte = [&](const char* key) {
            return game_memory::ReadValueBytes(Address(car, key), 1, p)[0];
        };
        SCOPED_TRACE(car);
        EXPECT_NE(Address(car, "Name"), "0");
        // A missing key gives address "0", which reads as 0, so the strict comparison also catches
        // a car without this entry.
        EXPECT_GT(single("Offset_EngineCC"), 0.0f);
        EXPECT_EQ(single("Offset_EngineMax"), single("Offset_EngineCC"));
        EXPECT_GT(single("Offset_HP"), 0.0f);
        EXPECT_GE(byte("Offset_DT"), 1);
        EXPECT_LE(byte("Offset_DT"), 3);
        EXPECT_TRUE(byte("Offset_Turbo") == 12 || byte("Offset_Turbo") == 13);
        EXPECT_LE(byte("Offset_Engine"), 2);
        EXPECT_GE(byte("Offset_Cylinder"), 1);
        EXPECT_LE(byte("Offset_Cylinder"), 12);
        EXPECT_EQ(byte("Offset_CylinderMax"), byte("Offset_Cylinder"));
        // The remaining checks are for cars whose section has RimEditor=1.
        if (Address(car, "RimEditor") != "1") continue;
        ++carsWithRims;
        for (int rim = 1; rim <= 29; ++rim) {
            // The joined key is a temporary that lasts until this statement ends, which is long
            // enough for the lookup and the read.
            const float value = single(("Offset_Rims" + std::to_string(rim)).c_str());
            EXPECT_GE(value, 0.0f) << rim;
            EXPECT_LE(value, 24.0f) << rim;
        }
    }
    // Without this the rim checks could pass by never running. Tests that switch the rim editor
    // from one car to another need two such cars.
    EXPECT_GE(carsWithRims, 2);
}

TEST_F(GameLinkTest, StandInRefusesToStartOnABadSettingsFileOrOption) {
    // A file of its own, so the Settings.ini that the code under test reads stays as SetUp left
    // it.
    const std::string file = settings::ProgramFolder() + "\\bad.ini";
    struct Case {
        const char* settings;
        const char* arguments;
        // Text that must appear in the output, so that the message points to the faulty entry or
        // option and does not merely report a failure.
        const char* named;
    };
    const Case cases[] = {
        {"[Settings]\nVersionOffset=10\n", "", "[Settings] VersionOffset"},
        {"[XRT]\nName=XR GT Turbo\nOffset_HP=FFFFFFFF\n", "", "[XRT] Offset_HP"},
        {"[XFG]\nName=XF GTI\nOffset_Rims29=0x600000\n", "", "[XFG] Offset_Rims29"},
        {"[Settings]\nCarCodeOffset=66A07G\n", "", "[Settings] CarCodeOffset"},
        {"", "--car ZZZ", "ZZZ"},
        {"", "--build 0.7Z-standin", "0.7Z-standin"},
        {"", "--build", "--build"},
        {"", "--fast", "--fast"},
    };
    for (const Case& c : cases) {
        WriteText(file, c.settings);
        // The path is quoted because the program's folder may contain spaces. Where the settings
        // text is empty, the fault under test is in the arguments that follow.
        const auto exit = StandInProcess::runToExit("--settings \"" + file + "\" " + c.arguments);
        EXPECT_NE(exit.status, 0u) << c.named;
        EXPECT_NE(exit.output.find(c.named), std::string::npos) << exit.output;
    }
    // Reached even after a mismatch, because the loop uses EXPECT and not ASSERT.
    DeleteFileA(file.c_str());
}

} // namespace
