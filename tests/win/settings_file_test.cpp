// Settings.ini is read one way by the game monitor, both editors and the address finder, and
// Windows' own profile lookup is the reference: files with every edge that a hand-edited file may
// have, read by the one reading and by GetPrivateProfileStringW, agree key for key; the finder's
// rewrite changes exactly what the lookup reads.
#include "address_finder/settings_text.h"
#include "address_finder/snapshot_search.h"
#include "game_link/hex_address.h"
#include "platform/system_reason.h"
#include "platform/text.h"
#include "settings/profile.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_stamp.h"
#include "tests/win/windows_profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <windows.h>

namespace {

using Lookups = std::vector<std::pair<std::string, std::string>>;

// The folder of this program as the system names its image, apart from the code under test.
std::string ImageFolder() {
    // Room for four times MAX_PATH, as the image may lie on a long path. The call takes the
    // capacity in characters through length and gives back the number written, without the closing
    // NUL.
    wchar_t path[MAX_PATH * 4];
    DWORD length = sizeof path / sizeof path[0];
    if (!QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &length)) {
        // A function that returns a value cannot use ASSERT, so the failure is recorded here and
        // the empty result lets the caller stop.
        ADD_FAILURE() << "no image name: error " << GetLastError();
        return "";
    }
    const std::string image = platform::Utf8FromWide(std::wstring_view(path, length));
    // The last backslash is cut off too, so callers put "\\" in front of the file name.
    return image.substr(0, image.find_last_of('\\'));
}

// What Windows' own lookup gives, in the system's code page as the program's lookups give it.
std::string WindowsLookup(const std::string& section, const std::string& key,
                          const std::string& file) {
    // Room for 254 characters and the closing NUL: a longer value comes back cut to 254, which the
    // files with values of 300 characters rely on.
    wchar_t value[255];
    // The default "0" stands for a missing section, key or file, so a stored 0 looks the same as
    // no value. Section and key are in the code page and end at their first NUL, while the file
    // name is UTF-8.
    const DWORD length = GetPrivateProfileStringW(
        platform::WideFromAnsi(section.c_str()).c_str(), platform::WideFromAnsi(key).c_str(), L"0",
        value, sizeof value / sizeof value[0], platform::WideFromUtf8(file).c_str());
    return platform::AnsiFromWide(std::wstring_view(value, length));
}

// A file saved as Notepad's "Unicode" (little-endian) or "Unicode big endian" saves it: UTF-16
// after its byte order mark.
std::string Utf16File(std::wstring_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // wchar_t is one UTF-16 unit on Windows, so a surrogate pair goes through as two units, each
    // with its own byte order. The letter A (0041) becomes 41 00 in little-endian and 00 41 in
    // big-endian.
    for (wchar_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Every edge of the UTF-8 file above, and characters beyond the code page and beyond UTF-16's
// basic plane (a pair of surrogates).
std::wstring Utf16Text() {
    // Long has 300 characters, above the limit of 254; Q has exactly 254 between its quotes, so it
    // fits only if the quotes are taken off before the value is cut. The [Café] part mixes LF, a
    // lone CR and CRLF.
    return L"[Settings]\r\nVersionTitle=caf\u00E9\r\nVersionOffset=5FF000\r\n"
           L"Name=\u0141\u00F3d\u017A \u6771\u4EAC \U0001F3CE\r\n"
           L"Long=" +
           std::wstring(300, L'\u00E9') + L"\r\nQ=\"" + std::wstring(254, L'y') +
           L"\"\r\n[Caf\u00E9]\nK=1\rL=2\r\n[xrt] ; c\r\nName=XR GT\r\n";
}

// Lookup names are code page bytes, with E9 for é as in Windows-1252, though the file is UTF-16.
// Some differ from the file in case, and XRT has no key Missing. This list must stay above
// kEdgeFiles, which copies it: objects of one source file are initialised in the order they are
// defined.
const Lookups kUtf16Lookups = {{"Settings", "VersionTitle"},
                               {"Settings", "VersionOffset"},
                               {"settings", "Name"},
                               {"Settings", "Long"},
                               {"Settings", "Q"},
                               {"Caf\xE9", "K"},
                               {"Caf\xE9", "L"},
                               {"XRT", "Name"},
                               {"XRT", "Missing"}};

// One file and the section and key pairs to ask of it. No expected answers are stored, because
// Windows gives them when the test runs. The text is a std::string, not a C string, since one file
// has a NUL in it.
struct EdgeFile {
    const char* what;
    std::string text;
    Lookups lookups;
};

std::string Long(char c, std::size_t count) {
    return std::string(count, c);
}

// Each file with the lookups that show its edge; every answer is compared, not foretold.
const EdgeFile kEdgeFiles[] = {
    {"a ] inside a section name",
     "[Se]ttings]\r\nK=1\r\n[X]Y] ; c\r\nK=2\r\n[Z] ; c\r\nK=3\r\n[W]]\r\nK=4\r\n",
     {{"Se]ttings", "K"},
      {"Se", "K"},
      {"X]Y", "K"},
      {"X]Y] ; c", "K"},
      {"Z", "K"},
      {"W]", "K"},
      {"W", "K"}}},
    {"a byte order mark, and UTF-8 after it",
     "\xEF\xBB\xBF[Settings]\r\nVersionTitle=caf\xC3\xA9\r\nName=\xC5\x81\xC3\xB3"
     "d\xC5\xBA\r\n"
     "Long=" +
         [] {
             // The value has 300 characters but 600 bytes in UTF-8, so a limit counted in bytes
             // would keep 127 letters where one counted in characters keeps 254.
             std::string text;
             for (int i = 0; i < 300; ++i)
                 text += "\xC3\xA9";
             return text;
         }() +
         "\r\n",
     {{"Settings", "VersionTitle"}, {"Settings", "Name"}, {"Settings", "Long"}}},
    {"section names in another case than the car code",
     "[fxo]\r\nname=low\r\n[FXO]\r\nName=up\r\nOther=2\r\n",
     {{"FXO", "Name"}, {"fxo", "NAME"}, {"Fxo", "name"}, {"FXO", "Other"}}},
    {"a key or a section twice",
     "[A]\r\nK=1\r\nK=2\r\n[B]\r\nX=1\r\n[A]\r\nK=3\r\nL=4\r\n",
     {{"A", "K"}, {"A", "L"}, {"B", "X"}}},
    {"blanks around names, = and values",
     "  [ A ]  \r\n  Name  =  XR GT  \r\n\tT\t=\tv\t\r\nE =\r\nE2=   \r\nZ=\x1Az\x1A\r\n",
     {{"A", "Name"},
      {" A ", "Name"},
      {"A", " Name "},
      {"A\t", "T"},
      {"A", "E"},
      {"A", "E2"},
      {"A", "Z"}}},
    {"a line without =",
     "[A]\r\nName\r\nName=XR\r\nOther=1\r\nPlain\r\n[B\r\nK=2\r\nL=3\r\n",
     {{"A", "Name"},
      {"A", "Other"},
      {"A", "Plain"},
      {"A", "K"},
      {"A", "L"},
      {"B", "K"},
      {"[B", "K"}}},
    {"CRLF, LF and a lone CR",
     "[A]\nK=1\rL=2\r\n\r\n[B]\r\rM=3",
     {{"A", "K"}, {"A", "L"}, {"B", "M"}}},
    {"comments",
     ";[A]\r\n[A]\r\n;Name=no\r\nName=yes ; c\r\n# x=1\r\n",
     {{"A", "Name"}, {"A", ";Name"}, {"A", "# x"}}},
    {"values with quotes",
     "[A]\r\nQ=\"XR\"\r\nS='s'\r\nM=\"a'\r\nO=\"\r\nE=\"\"\r\nI=a\"b\"\r\nB= \" x \" \r\n"
     "L=" +
         Long('x', 300) + "\r\nQ254=\"" + Long('y', 254) + "\"\r\nQ253=\"" + Long('y', 253) +
         "\"\r\nQ300=\"" + Long('y', 300) + "\"\r\n",
     {{"A", "Q"},
      {"A", "S"},
      {"A", "M"},
      {"A", "O"},
      {"A", "E"},
      {"A", "I"},
      {"A", "B"},
      {"A", "L"},
      {"A", "Q254"},
      {"A", "Q253"},
      {"A", "Q300"}}},
    {"keys in front of every section, and a section without a name",
     "K=top\r\n[A]\r\nK=a\r\n[]\r\nK=e\r\nX=1\r\n",
     {{"", "K"}, {" ", "K"}, {std::string(" \0X", 3), "K"}, {"A", "K"}, {"", "X"}}},
    {"NULs",
     std::string("[A]\r\nK=a\0b\r\nL=1\r\n", 18),
     {{"A", "K"}, {"A", "L"}, {std::string("A\0B", 3), "L"}, {"A", std::string("L\0M", 3)}}},
    {"UTF-16 (Notepad's \"Unicode\") after its byte order mark", Utf16File(Utf16Text(), false),
     kUtf16Lookups},
    {"UTF-16 big-endian after its byte order mark", Utf16File(Utf16Text(), true), kUtf16Lookups},
    {"letters of the code page above 127",
     "[Caf\xE9]\r\nName=\xA3\xF3\r\nK\xA0=\xA0v\xA0\r\n",
     {{"Caf\xE9", "Name"}, {"Caf\xE9", "K"}, {"Caf\xE9", "K\xA0"}}},
};

// Gives each test a path of its own to write, read by both lookups, and removes the file
// afterwards.
class SettingsFile : public testing::Test {
  protected:
    // A full path is needed: Windows looks for a profile given by its bare name in the Windows
    // folder, so the two lookups would not read the same file.
    const std::string file = settings::ProgramFolder() + "\\lookup.ini";
    // Replaces the whole file and then stamps it. A test that changes the file in another way has
    // to call StampAsNew itself, as SeesEveryVersionOfTheFile does after appending.
    void Write(const std::string& text) const {
        WriteText(file, text);
        StampAsNew(file);
    }
    // The result is ignored, since a test may have deleted the file already.
    void TearDown() override { DeleteFileW(platform::WideFromUtf8(file).c_str()); }
};

TEST_F(SettingsFile, EdgeFilesReadAsWindowsReadsThem) {
    for (const EdgeFile& edge : kEdgeFiles) {
        SCOPED_TRACE(edge.what);
        Write(edge.text);
        // Counts the lookups that found something. Without it, a file that neither reader could
        // open would pass, as both would answer "0" throughout.
        int values = 0;
        for (const auto& [section, key] : edge.lookups) {
            const std::string windows = WindowsLookup(section, key, file);
            EXPECT_EQ(settings::Lookup(section, key, file), windows)
                << "[" << section << "] " << key;
            // An empty value counts as found, because only a missing one gives the default "0".
            values += windows != "0";
        }
        EXPECT_GT(values, 0) << "no lookup found a value: the file was not read";
    }
}

// The finder reads the file's own bytes, a UTF-16 file as UTF-8; after a byte order mark they are
// UTF-8.
std::string InCodePage(const std::string& text, const std::string& file) {
    // Here file is the content, not a path: the encoding is judged from its first bytes. The
    // finder's text is turned into the code page so that it can be compared with WindowsLookup,
    // which answers in the code page.
    return settings::EncodingOf(file) != settings::FileEncoding::CodePage
               ? platform::AnsiFromUtf8(text)
               : text;
}

std::string FinderText(const std::string& file) {
    // Takes the bytes of a file, not its path, and gives the text that ParseSettings and
    // RewriteSettings work on. Bytes that cannot be decoded fail the test but still give an empty
    // text, as a function with a result cannot use ASSERT.
    const std::optional<std::string> text = settings::ProfileText(file);
    EXPECT_TRUE(text) << "not decoded";
    return text.value_or("");
}

std::string AddressOrZero(const std::vector<address_finder::CarAddress>& addresses,
                          std::size_t key) {
    // The key is an index into AddressKeys(), not a name. An address that the finder does not hold
    // becomes "0", the answer that the lookup gives for a missing key.
    const auto found = std::ranges::find(addresses, key, &address_finder::CarAddress::key);
    return found == addresses.end() ? "0" : address_finder::AddressText(found->address);
}

std::string AddressText(const std::string& setting) {
    // Reading the number and printing it again gives both sides of a comparison one spelling, so
    // only a different address counts as a difference.
    return address_finder::AddressText(game_link::ParseHexAddress(setting));
}

// Written here apart from the reader's own compare, so that a fault in that one cannot hide.
std::string LowerAscii(std::string text) {
    // Only A to Z change, so FXO becomes fxo while bytes above 127 stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The car sections that the lookup reaches: the first of each name, but Settings.
std::vector<std::string> ReachedCarSections(const std::string& file) {
    std::vector<std::string> reached;
    // Starting with these two names leaves out the Settings section and a section without a name,
    // as neither is a car.
    std::vector<std::string> seen = {"settings", ""};
    for (const std::string& name : WindowsSectionNames(file)) {
        // A later section of the same name, in whatever case, is hidden from the lookup by the
        // first. Of fxo, XRT, FXO, XRT and RB4, the names fxo, XRT and RB4 remain.
        if (std::ranges::count(seen, LowerAscii(name))) continue;
        seen.push_back(LowerAscii(name));
        // The name is kept as the file spells it and in file order, because the finder's list is
        // compared with this one as a whole.
        reached.push_back(name);
    }
    return reached;
}

// A Settings.ini as a player's editor may leave it, with the finder's keys at every edge. Sections
// are named as in the file; a lookup by any of those names reads what the finder reads.
std::string FinderEdgeFile(const std::string& lineEnd) {
    // Several lines are decoys that the lookup must pass over: VersionTitle is 0.7F, not the line
    // above [settings] nor the later "hidden", and Offset_Torque of FXO is 600020 from [fxo], not
    // 700020 from [FXO]. The second [XRT] is hidden too, although RB4 has the same Name as it.
    // Offset_HP=0 in RB4 is an address that must not be moved.
    const char* lines[] = {
        "; every edge that the finder meets",
        "VersionTitle=in front of every section",
        "[settings]",
        "  VersionOffset = \"5FF000\"  ",
        "VersionTitle=0.7F",
        "VersionTitle=hidden",
        "[fxo]",
        "Name=FXO Turbo",
        "Offset_HP",
        "Offset_HP=600010",
        "Offset_Torque = '600020'",
        "[XRT] ; car]",
        "Name=XR GT",
        "Offset_HP=601010",
        "[FXO]",
        "Offset_Torque=700020",
        "[Se]ttings]",
        "VersionOffset=1",
        "[XRT]",
        "Name=XR GT Turbo",
        "Offset_HP=602010",
        "Offset_DT=602000",
        "[RB4]",
        "Name=XR GT Turbo",
        "Offset_HP=0",
        "Offset_Torque=603020",
    };
    // The last line gets its line end as well, so the file never stops in the middle of a line.
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + lineEnd;
    return text;
}

struct FinderFile {
    const char* what;
    std::string text;
};

// The same lines under different line ends and encodings. They are plain ASCII, so putting a UTF-8
// byte order mark in front is enough to make a UTF-8 file, and the conversion to UTF-16 does not
// depend on the system's code page.
const FinderFile kFinderFiles[] = {
    {"CRLF", FinderEdgeFile("\r\n")},
    {"LF", FinderEdgeFile("\n")},
    {"a lone CR", FinderEdgeFile("\r")},
    {"a byte order mark", "\xEF\xBB\xBF" + FinderEdgeFile("\r\n")},
    {"UTF-16", Utf16File(platform::WideFromAnsi(FinderEdgeFile("\r\n")), false)},
    {"UTF-16 big-endian", Utf16File(platform::WideFromAnsi(FinderEdgeFile("\n")), true)},
};

// CarCodeOffset is in none of the finder's files: it reads "0" before the rewrite, and its new
// value afterwards shows that a missing key is added.
const std::string kSettingsKeys[] = {"VersionOffset", "VersionTitle", "CarCodeOffset"};

TEST_F(SettingsFile, FinderReadsWhatTheLookupReads) {
    for (const FinderFile& edge : kFinderFiles) {
        SCOPED_TRACE(edge.what);
        Write(edge.text);
        // The finder parses the bytes in memory while WindowsLookup reads the file just written
        // from them, so both start from the same content.
        const platform::Result<address_finder::PreviousBuild> parsed =
            address_finder::ParseSettings(FinderText(edge.text));
        ASSERT_TRUE(parsed) << parsed.Reason();
        const address_finder::PreviousBuild& build = *parsed;
        EXPECT_EQ(InCodePage(build.versionTitle, edge.text),
                  WindowsLookup("Settings", "VersionTitle", file));
        EXPECT_EQ(address_finder::AddressText(build.versionOffset),
                  AddressText(WindowsLookup("Settings", "VersionOffset", file)));

        std::vector<std::string> sections;
        for (const address_finder::CarSection& car : build.cars) {
            SCOPED_TRACE(car.section);
            sections.push_back(InCodePage(car.section, edge.text));
            // Asking by the section's name gives the first section of that name. Had the finder
            // taken the second [XRT], its name XR GT Turbo would differ from the XR GT found here.
            EXPECT_EQ(InCodePage(car.name, edge.text), WindowsLookup(car.section, "Name", file));
            const auto keys = address_finder::AddressKeys();
            // Goes through the known address keys rather than those the finder holds, so an
            // address that it missed shows as well.
            for (std::size_t key = 0; key < keys.size(); ++key) {
                const std::string windows =
                    WindowsLookup(car.section, std::string(keys[key].name), file);
                EXPECT_EQ(AddressOrZero(car.addresses, key), AddressText(windows))
                    << keys[key].name;
            }
        }
        // The loop above checks only the cars that were found; this catches one left out, one too
        // many or another order.
        EXPECT_EQ(sections, ReachedCarSections(file));
    }
}

// Every car moved by 0x10, and the build keys set: each value that the lookup reads changes to
// what the finder wrote, and every other reads as before.
TEST_F(SettingsFile, FinderRewritesExactlyWhatTheLookupReads) {
    constexpr std::uint32_t kShift = 0x10;
    // These texts must match what is handed over below: 0x5FE000 in found, and 0x668D40 and "0.7G"
    // in the call of RewriteSettings.
    const std::map<std::string, std::string> newSettings = {
        {"VersionOffset", "5FE000"}, {"VersionTitle", "0.7G"}, {"CarCodeOffset", "668D40"}};
    for (const FinderFile& edge : kFinderFiles) {
        SCOPED_TRACE(edge.what);
        const std::string text = FinderText(edge.text);
        const address_finder::PreviousBuild build = *address_finder::ParseSettings(text);
        address_finder::FoundAddresses found{
            kShift, {}, 0x5FE000, address_finder::CarCodeSearch({}, {}, std::nullopt)};
        for (const address_finder::CarSection& car : build.cars) {
            // The outcome has the addresses that the finder read, each 0x10 higher, so an address
            // in a hidden section is not among them.
            address_finder::CarOutcome moved{car.section, car.name, kShift, {}, {}};
            for (const address_finder::CarAddress& address : car.addresses)
                moved.addresses.push_back({address.key, address.address + kShift});
            found.cars.push_back(moved);
        }
        Write(edge.text);
        std::vector<std::string> sections = WindowsSectionNames(file);
        // With the empty name added, lookups without a section name are also held to reading as
        // before.
        sections.push_back("");
        // What Windows reads from the old file, taken before the rewritten one replaces it at the
        // same path. Names that differ only in case have entries of their own but read the same
        // section: Offset_HP under both fxo and FXO is 600010 here and 600020 afterwards.
        std::map<std::pair<std::string, std::string>, std::string> before;
        const auto keys = address_finder::AddressKeys();
        for (const std::string& section : sections) {
            for (const std::string& key : kSettingsKeys)
                before[{section, key}] = WindowsLookup(section, key, file);
            before[{section, "Name"}] = WindowsLookup(section, "Name", file);
            for (const auto& key : keys)
                before[{section, std::string(key.name)}] =
                    WindowsLookup(section, std::string(key.name), file);
        }

        // Written back in the file's own encoding, as the finder writes it.
        const std::string rewritten = settings::FileBytes(
            address_finder::RewriteSettings(text, found, 0x668D40, "0.7G", "old.ini"),
            settings::EncodingOf(edge.text));
        // The encoding is checked on its own, because the lookups could read the same values from
        // a file saved in another encoding.
        EXPECT_EQ(settings::EncodingOf(rewritten), settings::EncodingOf(edge.text));
        Write(rewritten);
        for (const auto& [lookup, old] : before) {
            const auto& [section, key] = lookup;
            SCOPED_TRACE("[" + section + "] " + key);
            // Unless one of the two cases below applies, the old answer must stand: names, hidden
            // values and the VersionOffset=1 outside Settings. In Settings the new value is
            // expected whether or not the key was there. A car's address is moved only if it is
            // present and not zero, so 600020 becomes 600030 and RB4's 0 stays.
            std::string expected = old;
            if (LowerAscii(section) == "settings" && newSettings.contains(key))
                expected = newSettings.at(key);
            else if (key.starts_with("Offset_") && old != "0" &&
                     game_link::ParseHexAddress(old) != 0)
                expected = address_finder::AddressText(game_link::ParseHexAddress(old) + kShift);
            EXPECT_EQ(WindowsLookup(section, key, file), expected);
        }
    }
}

TEST_F(SettingsFile, GivesValuesAndZeroForWhatIsMissing) {
    // Long is 300 characters, so that the cut to 254 shows.
    Write("[XR]\r\nName=XR GT\r\nEmpty=\r\nZero=0\r\nLong=" + std::string(300, 'x') +
          "\r\n[Settings]\r\nVersionTitle=0.7F\r\n");
    struct Case {
        std::string section, key, expected;
    };
    // An empty value is not a missing one: it gives "", not "0". XRT must not be answered by [XR],
    // whose name is only its beginning, and a section name with a NUL after XR ends there and
    // finds [XR].
    const Case cases[] = {
        {"XR", "Name", "XR GT"},
        {"XR", "Empty", ""},
        {"XR", "Zero", "0"},
        {"XR", "Missing", "0"},
        {"XRT", "Name", "0"},
        {std::string("XR\0", 3), "Name", "XR GT"},
        {"XR", "Long", std::string(254, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings::Lookup(c.section, c.key, file), c.expected) << c.key;
    // A file that does not exist gives the same "0" as a missing key, not an error.
    EXPECT_EQ(settings::Lookup("XR", "Name", settings::ProgramFolder() + "\\missing.ini"), "0");
}

TEST_F(SettingsFile, SeesEveryVersionOfTheFile) {
    Write("[XRT]\r\nName=XR GT\r\n");
    // This lookup has to come before the change: once the file has been read without FZR, an
    // answer kept from that reading would show below.
    ASSERT_EQ(settings::Lookup("FZR", "Name", file), "0");
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before it is stamped. Binary mode keeps \r\n from becoming \r\r\n.
    std::ofstream(FsPath(file), std::ios::binary | std::ios::app) << "[FZR]\r\nName=FZ50 GTR\r\n";
    StampAsNew(file);
    EXPECT_EQ(settings::Lookup("FZR", "Name", file), "FZ50 GTR");
    // The same length, written later.
    Write("[XRT]\r\nName=XR GT\r\n[FZR]\r\nName=FZ50 GTX\r\n");
    EXPECT_EQ(settings::Lookup("FZR", "Name", file), "FZ50 GTX");
    DeleteFileW(platform::WideFromUtf8(file).c_str());
    // After the deletion, the values read earlier must not be given any more.
    EXPECT_EQ(settings::Lookup("FZR", "Name", file), "0");
}

// The common end of the message for both damaged UTF-16 files: one with an odd byte, the other
// with a lone surrogate.
const std::string kNotUtf16 =
    "it starts as a Unicode (UTF-16) file but is not one: its text cannot be decoded.";

TEST(ProgramSettings, ReadsTheSettingsFileNextToTheProgramAndSaysWhyItCannot) {
    const std::string folder = ImageFolder();
    // Stops before a path is built, since an empty folder would give \Settings.ini in the root of
    // the current drive, and the test writes and removes that path.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(settings::ProgramFolder(), folder);
    const std::string path = folder + "\\Settings.ini";
    EXPECT_EQ(settings::SettingsPath(), path);
    // A readable file comes first, so that 0.7F has been read once before the cases below expect
    // "0" for the same key.
    WriteText(path, "[Settings]\r\nVersionTitle=0.7F\r\n");
    StampAsNew(path);
    EXPECT_TRUE(settings::SettingsFileReadable());
    EXPECT_EQ(settings::LookupSetting("VersionTitle"), "0.7F");
    EXPECT_EQ(settings::LookupSetting("VersionOffset"), "0");

    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the path is
        // passed as an argument.
        void (*make)(const std::string& path);
        std::string problem;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "Settings.ini was not found in '" + folder + "'."},
        {"a folder", [](const std::string& at) { std::filesystem::create_directory(FsPath(at)); },
         "Settings.ini in '" + folder +
             "' cannot be read: " + platform::SystemReason(ERROR_ACCESS_DENIED)},
        {"longer than 16 MiB",
         [](const std::string& at) { WriteText(at, std::string(16 * 1024 * 1024 + 1, ';')); },
         "Settings.ini in '" + folder +
             "' cannot be read: it is longer than 16 MiB, which no Settings.ini is."},
        {"UTF-16 cut in the middle of a character",
         [](const std::string& at) {
             // One more byte makes the length odd, so the last UTF-16 unit is incomplete.
             WriteText(at, Utf16File(L"[Settings]\r\nVersionTitle=0.7F\r\n", false) + "x");
         },
         "Settings.ini in '" + folder + "' cannot be read: " + kNotUtf16},
        {"UTF-16 with half of a surrogate pair",
         [](const std::string& at) {
             WriteText(at, Utf16File(L"[Settings]\r\nVersionTitle=0.7\xD83C\r\n", true));
         },
         "Settings.ini in '" + folder + "' cannot be read: " + kNotUtf16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a file or a folder and accepts that there is nothing, so no case sees what the
        // one before left. The missing case depends on this, as it makes nothing itself.
        std::filesystem::remove_all(FsPath(path));
        c.make(path);
        const auto readable = settings::SettingsFileReadable();
        EXPECT_FALSE(readable);
        // A reason exists only for a failure, so it is not asked for when the file was
        // unexpectedly readable.
        if (!readable) {
            EXPECT_EQ(readable.Reason(), c.problem);
        }
        // An unreadable file answers like a missing key, even where its text has a VersionTitle,
        // as both UTF-16 files do.
        EXPECT_EQ(settings::LookupSetting("VersionTitle"), "0");
    }
    // Leaves no Settings.ini next to the program for tests that run later.
    std::filesystem::remove_all(FsPath(path));
}

} // namespace
