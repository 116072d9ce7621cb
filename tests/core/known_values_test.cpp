/*
 * Pins down the text format that keeps known values of cars by build, and the ways to write, read,
 * search and extend it. Values are raw bytes, lowest first, which the helpers make from floats and
 * single bytes, so comparisons are exact to the bit. Tests pass text through ParseKnownValues and
 * FormatKnownValues and compare the cars that come out, where a broken or repeated entry shows as
 * one that is missing. KnownCarsOf narrows a text to one build, FindKnownCar picks a car from
 * that, and AddKnownCars appends new cars and leaves the existing text as it was.
 */
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace address_finder;
using Cars = std::vector<KnownBuildCar>;
using namespace std::string_literals;

// Splits the float's bits into four bytes, lowest first: 150.0f is 0x43160000 and becomes 00 00 16
// 43, written as 00001643. A key that doesn't exist makes value() throw, so a misspelt one fails
// the test.
KnownValue Float(std::string_view key, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {FindAddressKey(key).value(),
            {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
             static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

// For keys whose value is one byte wide. The width belongs to the key: a value of another length
// is dropped on writing and skipped on reading.
KnownValue Byte(std::string_view key, std::uint8_t value) {
    return {FindAddressKey(key).value(), {value}};
}

// A build is identified by title and number together; the number stands in the section name in
// hexadecimal.
const BuildName k07F{"0.7F", 0x5FF000};
const BuildName k07G{"0.7G", 0x5FEE80};

// Brace lists of these nested aggregates make GCC 12 at -O3 warn of uninitialized strings.
KnownBuildCar On(const BuildName& build, KnownCar car) {
    return {build, std::move(car)};
}

const KnownCar kXfg{"XFG", {Float("Offset_HP", 150.0f), Byte("Offset_DT", 2)}};
// Written out, 2.0f is 00000040, 12 is 0C and -24.5f, with the bits 0xC1C40000, is 0000C4C1.
const KnownCar kFzr{"FZR",
                    {Float("Offset_EngineCC", 2.0f), Byte("Offset_Turbo", 12),
                     Float("Offset_Rims1", -24.5f), Float("Offset_Rims29", 0.0f)}};

// ---- The file's layout ----

// A person reads the file, and a file written by one Pitwright is read by the next: its layout is
// fixed, byte for byte.
TEST(KnownValuesFormatTest, WritesOneSectionPerBuildAndCarWithTheBytesInHex) {
    // A NaN with a payload shows that the bits are copied as they are: 0x7FC12345 must come out as
    // 4523C17F. Negative zero does the same for the sign bit.
    const float nan = std::bit_cast<float>(0x7FC12345u);
    const Cars cars = {
        {k07F, kXfg},
        {{"My Patch [2] 100%", 0x1A}, {"R\0\x80"s, {Float("Offset_Torque", nan)}}},
        {{"", 0xFFFFFFFF}, {"a b", {Float("Offset_PB", -0.0f), Byte("Offset_Cylinder", 255)}}},
    };
    const std::string text = FormatKnownValues(cars);
    // Blanks separate the three parts of a section name, so a blank inside a part is written as
    // %20. Brackets, the percent sign, NUL and the byte 0x80 are escaped too. An empty title
    // leaves nothing before the first blank.
    const std::string sections = "[0.7F 5FF000 XFG]\r\n"
                                 "Offset_HP=00001643\r\n"
                                 "Offset_DT=02\r\n"
                                 "[My%20Patch%20%5B2%5D%20100%25 1A R%00%80]\r\n"
                                 "Offset_Torque=4523C17F\r\n"
                                 "[ FFFFFFFF a%20b]\r\n"
                                 "Offset_PB=00000080\r\n"
                                 "Offset_Cylinder=FF\r\n";
    ASSERT_TRUE(text.starts_with("; Pitwright's known values")) << text;
    EXPECT_TRUE(text.ends_with("\r\n" + sections)) << text;
    EXPECT_EQ(ParseKnownValues(text), cars);
}

// What is left out is left out on writing too, so that what is written reads back as itself.
TEST(KnownValuesFormatTest, WritesOnlyWhatReadsBack) {
    // The values are out of order, Offset_HP comes twice, Offset_PB has two bytes instead of four,
    // and the last key index is one past the end. What remains is kXfg: the first Offset_HP
    // counts, and the values follow the order of the keys.
    const KnownCar unordered{"XFG",
                             {Byte("Offset_DT", 2), Float("Offset_HP", 150.0f),
                              Float("Offset_HP", 99.0f),
                              KnownValue{FindAddressKey("Offset_PB").value(), {1, 2}},
                              KnownValue{AddressKeys().size(), {1, 2, 3, 4}}}};
    const Cars given = {
        {k07F, unordered},
        {k07F, {"XF", {Byte("Offset_DT", 1)}}},  // a code of two bytes
        {k07F, {"UF1", {}}},                     // no value
        {k07F, {"xfg", {Byte("Offset_DT", 4)}}}, // the same car as XFG
        {k07G, {"xfg", {Byte("Offset_DT", 4)}}}, // on another build
    };
    // Of the first build only the first car is left, while "xfg" on the other build keeps its own
    // spelling.
    const Cars written = {{k07F, kXfg}, {k07G, {"xfg", {Byte("Offset_DT", 4)}}}};
    EXPECT_EQ(ParseKnownValues(FormatKnownValues(given)), written);
    EXPECT_EQ(FormatKnownValues(given), FormatKnownValues(written));
}

TEST(KnownValuesFormatTest, RoundTripsEveryBitPattern) {
    const float infinity = std::numeric_limits<float>::infinity();
    Cars cars;
    KnownCar rims{"FZR", {}};
    // Covers all the numbered rim keys, with values from -14 to 14.
    for (int i = 1; i <= 29; ++i)
        rims.values.push_back(Float("Offset_Rims" + std::to_string(i), static_cast<float>(i) - 15));
    cars.push_back({k07F, rims});
    // The present size of the list serves as the title, so each value gets a build of its own.
    // Under one build the cars, which share a code of three NULs, would count as repeats and be
    // dropped.
    for (float value : {std::numeric_limits<float>::signaling_NaN(), -infinity, infinity,
                        std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f})
        cars.push_back({{std::to_string(cars.size()), 0x5FF000},
                        {"\0\0\0"s,
                         {Float("Offset_EngineCC", value), Float("Offset_EngineMax", value),
                          Byte("Offset_CylinderMax", 0)}}});
    // Puts every byte value into the title, the code and the value, so each character that needs
    // escaping is met in both text parts of a section name.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        cars.push_back(
            {{std::string(1, c), static_cast<std::uint32_t>(code)},
             {std::string(3, c), {Byte("Offset_Engine", static_cast<std::uint8_t>(code))}}});
    }
    // Equality holds even for the NaN, because bytes are compared and not floats.
    EXPECT_EQ(ParseKnownValues(FormatKnownValues(cars)), cars);
}

// ---- Reading what others wrote ----

TEST(KnownValuesParseTest, ReadsWhatHoldsAndSkipsWhatIsBroken) {
    struct Case {
        const char* name;
        std::string text;
        Cars cars;
    };
    // What is left of the XFG when only its Offset_HP is readable.
    const KnownCar xfgPower{"XFG", {Float("Offset_HP", 150.0f)}};
    // In the broken rows the good line comes last, so a refused line must not take the place of
    // its key, nor a refused section that of its car. The value 0000C842 is 100.0f: if it turned
    // up instead of 150.0f, a later repeat would have won. Lines after a refused section name must
    // not fall to the section before it either.
    const Case cases[] = {
        {"nothing", "", {}},
        {"not a file of this kind at all",
         "\x7F"
         "ELF\0\x01\n\xFF\xFE[\0]\n"s,
         {}},
        {"LF, blanks around, either case, a byte order mark, comments, no last line end",
         "\xEF\xBB\xBF; known\n\n  [0.7F 5ff000 XFG]  \n\toffset_hp = 00001643 \n; Offset_DT=01\n"
         "OFFSET_DT=02",
         {{k07F, kXfg}}},
        {"values before any section land nowhere",
         "Offset_HP=00001643\r\n[0.7F 5FF000 XFG]\r\nOffset_HP=00001643\r\n",
         {{k07F, xfgPower}}},
        {"a value of another width, not hexadecimal, or with a key that is no address",
         "[0.7F 5FF000 XFG]\r\nOffset_HP=001643\r\nOffset_DT=0002\r\nOffset_DT=2\r\n"
         "Offset_Turbo=0G\r\nName=XF GTI\r\nOffset_Foo=00\r\nOffset_HP 00001643\r\n"
         "Offset_HP=0x001643\r\nOffset_HP=00001643\r\nOffset_DT=02\r\n",
         {{k07F, kXfg}}},
        {"a key given twice: the first counts",
         "[0.7F 5FF000 XFG]\nOffset_HP=00001643\nOffset_HP=0000C842\nOffset_DT=02\n",
         {{k07F, kXfg}}},
        {"a section name that is not a build and a car: its lines land nowhere",
         "[0.7F 5FF000]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XFG extra]\nOffset_HP=00001643\n"
         "[0.7F  5FF000 XFG]\nOffset_HP=00001643\n"
         "[0.7F 0x5FF000 XFG]\nOffset_HP=00001643\n"
         "[0.7F 100000000 XFG]\nOffset_HP=00001643\n"
         "[0.7F  XFG]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XF]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XFGT]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XF%4]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XF%G0]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 X]G]\nOffset_HP=00001643\n"
         "[0.7F\t5FF000 XFG]\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XFG\nOffset_HP=00001643\n"
         "[0.7F 5FF000 XFG]\nOffset_HP=00001643\n",
         {{k07F, xfgPower}}},
        {"a car that a section gave before on that build, in either case: the first counts",
         "[0.7F 5FF000 XFG]\nOffset_HP=00001643\nOffset_DT=02\n"
         "[0.7F 5FF000 xfg]\nOffset_HP=0000C842\n"
         "[0.7F 5FF000 XFG]\nOffset_HP=0000C842\n"
         "[0.7G 5FF000 XFG]\nOffset_HP=00001643\n",
         {On(k07F, kXfg), On({"0.7G", 0x5FF000}, xfgPower)}},
        {"a section without a value is no car, and takes nobody's place",
         "[0.7F 5FF000 XFG]\nOffset_HP=1643\n[0.7F 5FF000 XFG]\nOffset_HP=00001643\n",
         {{k07F, xfgPower}}},
        {"codes whose lookup reaches one section are one car: it stops at a NUL and drops blanks",
         "[0.7F 5FF000 XF%00]\nOffset_DT=01\n[0.7F 5FF000 xf%00]\nOffset_DT=01\n[0.7F 5FF000 "
         "XF%20]\nOffset_DT=03\n[0.7F 5FF000 %20XF]\nOffset_DT=03\n[0.7F 5FF000 X%20F]\n"
         "Offset_DT=04\n",
         {On(k07F, {"XF\0"s, {Byte("Offset_DT", 1)}}), On(k07F, {"X F", {Byte("Offset_DT", 4)}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cars parsed = ParseKnownValues(c.text);
        EXPECT_EQ(parsed, c.cars);
        // Whatever was read, including from damaged text, must survive being written and read
        // again.
        EXPECT_EQ(ParseKnownValues(FormatKnownValues(parsed)), parsed);
    }
}

// ---- What the address finder asks of the file ----

TEST(KnownValuesLookupTest, GivesTheCarsOfOneBuildAndFindsThemAsTheLookupDoes) {
    // Two builds share the title 0.7F and differ only in the number, so the FZR at 0x5FEE80 must
    // not appear among the cars of k07F.
    const Cars cars = {On(k07F, kXfg), On(k07G, {"XFG", {Float("Offset_HP", 151.0f)}}),
                       On({"0.7F", 0x5FEE80}, kFzr), On(k07F, {"XF\0"s, {Byte("Offset_DT", 1)}}),
                       On(k07F, kFzr)};
    const std::string text = FormatKnownValues(cars);
    const std::vector<KnownCar> of07F = KnownCarsOf(text, k07F);
    EXPECT_EQ(of07F, (std::vector<KnownCar>{kXfg, {"XF\0"s, {Byte("Offset_DT", 1)}}, kFzr}));
    // The title of a build is compared with its case, unlike the code of a car.
    EXPECT_EQ(KnownCarsOf(text, {"0.7f", 0x5FF000}), std::vector<KnownCar>{});

    // Pointers into the list are compared, not contents, so the lookup must return the list's own
    // element and nullptr when there is none.
    struct Case {
        std::string asked;
        const KnownCar* found;
    };
    const Case cases[] = {
        {"XFG", &of07F[0]}, {"xfg", &of07F[0]}, {"XF", &of07F[1]},  {"XF\0"s, &of07F[1]},
        {"FZR", &of07F[2]}, {"FZ", nullptr},    {"XF ", &of07F[1]}, {" xf", &of07F[1]},
        {"X F", nullptr},   {"", nullptr},      {"   ", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindKnownCar(of07F, c.asked), c.found) << c.asked;
}

// The main window keeps a car under the code that the game holds, blanks and all; the finder
// names it by its section, which the lookup reaches without the blanks, and pads it with NULs.
// Both are one car, whichever kept it first, and a code with blanks is found by its section.
TEST(KnownValuesLookupTest, ACodeWithBlanksIsTheCarOfItsSection) {
    struct Case {
        std::string kept, added;
    };
    // Each pair comes to the section XF, in either case. The added car has another value, so only
    // its code can mark it as known.
    const Case cases[] = {{"XF ", "XF\0"s}, {"XF\0"s, "XF "}, {" XF", "xf\0"s}, {"XF ", "XF "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept + "|" + c.added);
        const KnownCar kept{c.kept, {Byte("Offset_DT", 1)}};
        const std::string text = FormatKnownValues(std::vector{On(k07F, kept)});
        // No value means that nothing was new and the text needs no rewriting.
        EXPECT_EQ(
            AddKnownCars(text, k07F, std::vector<KnownCar>{{c.added, {Byte("Offset_DT", 2)}}}),
            std::nullopt);
        const std::vector<KnownCar> known = KnownCarsOf(text, k07F);
        EXPECT_EQ(FindKnownCar(known, "XF"), &known[0]);
    }
    // Codes that the lookup tells apart stay two cars.
    const std::string text =
        FormatKnownValues(std::vector{On(k07F, {"XF ", {Byte("Offset_DT", 1)}})});
    EXPECT_NE(AddKnownCars(text, k07F, std::vector<KnownCar>{{"XFG", {Byte("Offset_DT", 2)}}}),
              std::nullopt);
}

// ---- Adding cars ----

TEST(KnownValuesAddTest, AddsNewCarsAfterAllThatWasThereAndNeverChangesAKnownOne) {
    // Uses bare LF line ends, a comment and an unclosed section name, to show that adding cars
    // neither tidies nor loses anything already there.
    const std::string handWritten = "; published with 0.7F's Settings.ini\n"
                                    "[0.7F 5FF000 XFG]\nOffset_HP=00001643\nOffset_DT=02\n"
                                    "[0.7F 5FF000 broken\nOffset_HP=00001643\n";
    // Has 300.0f where the file has 150.0f, so an overwritten car would be noticed.
    const KnownCar editedXfg{"XFG", {Float("Offset_HP", 300.0f)}};
    struct Case {
        const char* name;
        std::string text;
        BuildName build;
        std::vector<KnownCar> cars;
        std::optional<std::string> added; // after the text; nullopt: nothing new
    };
    // The added text follows the line ends of the file, CRLF for a new one, and first closes a
    // last line that lacks its end; otherwise the new section name would be joined to that line.
    const Case cases[] = {
        {"a new file",
         "",
         k07F,
         {kXfg},
         "[0.7F 5FF000 XFG]\r\nOffset_HP=00001643\r\nOffset_DT=02\r\n"},
        {"a known car, in another case, and a car without values",
         handWritten,
         k07F,
         {editedXfg, {"xfg", {Byte("Offset_DT", 3)}}, {"UF1", {}}},
         std::nullopt},
        {"a known car and a new one: the file's own line ends",
         handWritten,
         k07F,
         {editedXfg, kFzr},
         "[0.7F 5FF000 FZR]\nOffset_EngineCC=00000040\nOffset_Turbo=0C\nOffset_Rims1=0000C4C1\n"
         "Offset_Rims29=00000000\n"},
        {"the same car on another build",
         handWritten,
         k07G,
         {editedXfg},
         "[0.7G 5FEE80 XFG]\nOffset_HP=00009643\n"},
        {"a last line without its line end",
         "[0.7F 5FF000 XFG]\r\nOffset_DT=02",
         k07G,
         {kXfg},
         "\r\n[0.7G 5FEE80 XFG]\r\nOffset_HP=00001643\r\nOffset_DT=02\r\n"},
        {"a car given twice in one learning",
         "",
         k07G,
         {kXfg, editedXfg},
         "[0.7G 5FEE80 XFG]\r\nOffset_HP=00001643\r\nOffset_DT=02\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> result = AddKnownCars(c.text, c.build, c.cars);
        ASSERT_EQ(result.has_value(), c.added.has_value());
        if (!result) continue;
        ASSERT_TRUE(result->starts_with(c.text));
        EXPECT_TRUE(result->ends_with(*c.added)) << *result;
        const Cars before = ParseKnownValues(c.text);
        const Cars after = ParseKnownValues(*result);
        ASSERT_GT(after.size(), before.size());
        // The cars known before come first, in the same order and with the same values.
        EXPECT_EQ(Cars(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size())),
                  before);
        // Adding the same cars a second time finds nothing new.
        EXPECT_EQ(AddKnownCars(*result, c.build, c.cars), std::nullopt);
    }
}

// A file made by adding cars says what it is, as a written one does.
TEST(KnownValuesAddTest, NewFileBeginsWithItsComment) {
    // Adding to an empty text gives exactly what writing the cars afresh would give.
    const std::optional<std::string> text = AddKnownCars("", k07F, std::vector{kXfg});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, FormatKnownValues(Cars{{k07F, kXfg}}));
}

} // namespace
