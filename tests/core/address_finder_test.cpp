/*
 * Checks a search that takes a snapshot of a game's memory and the settings of the build before,
 * and tells how far the car values moved. Most tests parse a settings text, place its cars and a
 * version marker into an image of noise at a chosen shift, and expect SearchSnapshot to give back
 * that shift or an exact refusal. A second group adds car values known from the build before to
 * patched car tables. The rest follow what comes after a search: narrowing the place of the car
 * code, rewriting the settings text and summing up the outcome.
 */
#include "address_finder/plausible_fits.h"
#include "address_finder/snapshot_search.h"
#include "address_finder/summary.h"
#include "address_finder/value_groups.h"
#include "game_link/game_name.h"
#include "tests/core/game_image.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <span>

namespace {

using namespace address_finder;
using game_image::GameImage;
using game_image::SettingsText;

// Parses a text that is expected to be good. A failure is recorded without ending the test, since
// a function that returns a value cannot use the ASSERT macros; the empty build keeps the caller
// from reading a result that is not there.
PreviousBuild Parse(const std::string& text) {
    const platform::Result<PreviousBuild> parsed = ParseSettings(text);
    EXPECT_TRUE(parsed) << parsed.Reason();
    return parsed ? *parsed : PreviousBuild{};
}

// Passes when the search found nothing and says exactly this why.
testing::AssertionResult Refused(const platform::Result<FoundAddresses>& result,
                                 const std::string& reason) {
    if (result) return testing::AssertionFailure() << "found addresses instead of: " << reason;
    // The whole sentence is compared, not a part of it, so a reworded refusal has to be reworded
    // here as well.
    if (result.Reason() != reason)
        return testing::AssertionFailure()
               << "refused with: " << result.Reason() << "\ninstead of: " << reason;
    return testing::AssertionSuccess();
}

// The number of a key, which is its place in AddressKeys(). The tests rely on the order: the ten
// engine keys have the numbers 0 to 9, the rims follow from 10 on.
std::size_t Key(std::string_view name) {
    return FindAddressKey(name).value();
}

// The bytes of a float as they lie in memory, lowest first: 1.0f is 0x3F800000 and gives 00 00 80
// 3F.
std::vector<std::uint8_t> FloatBytes(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// ---- Plausible values ----

TEST(PlausibleValuesTest, ByteCodesAreTheOnesTheGameUses) {
    // The complete set of codes for each kind. The loop below tries all 256 bytes against it, so a
    // code that is accepted without being listed fails as surely as a listed one that is refused.
    // Zero cylinders, for one, must be refused, while a turbo code of 0 is accepted.
    const std::map<ValueKind, std::set<int>> accepted = {
        {ValueKind::DriveTrain, {0, 1, 2, 3, 4}},
        {ValueKind::Turbo, {0, 12, 13}},
        {ValueKind::EngineLayout, {0, 1, 2}},
        {ValueKind::Cylinders, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& [kind, codes] : accepted)
        for (int code = 0; code <= 255; ++code)
            EXPECT_EQ(PlausibleBytes(kind, std::vector{static_cast<std::uint8_t>(code)}),
                      codes.contains(code))
                << int(kind) << " " << code;
}

TEST(PlausibleValuesTest, FloatsArePositiveAndBelowTheirBound) {
    const float infinity = std::numeric_limits<float>::infinity();
    // Each comparison with NaN is false, so a check written as "not at or above the bound" would
    // let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Greater than zero and far below each bound, so a range check alone would accept it; it has
    // to be refused for being subnormal.
    const float subnormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        ValueKind kind;
        float value;
        bool plausible;
    };
    // The bounds themselves are refused: an engine size of 99.9 passes and 100 does not. Rims have
    // no such range: zero, a negative value and 1e30 pass, and just NaN and infinity are turned
    // away. That is why rims alone tell so little about a place, as a later test on a file of
    // nothing but rims shows.
    const Case cases[] = {
        {ValueKind::EngineSize, 1.4f, true},
        {ValueKind::EngineSize, 99.9f, true},
        {ValueKind::EngineSize, 100.0f, false},
        {ValueKind::EngineSize, 0.0f, false},
        {ValueKind::EngineSize, -0.0f, false},
        {ValueKind::EngineSize, -1.4f, false},
        {ValueKind::EngineSize, nan, false},
        {ValueKind::EngineSize, infinity, false},
        {ValueKind::EngineSize, subnormal, false},
        {ValueKind::Power, 720.0f, true},
        {ValueKind::Power, 5000.0f, false},
        {ValueKind::Torque, 4999.0f, true},
        {ValueKind::Torque, 5000.0f, false},
        {ValueKind::Powerband, 18000.0f, true},
        {ValueKind::Powerband, 30000.0f, false},
        {ValueKind::Rim, 0.0f, true},
        {ValueKind::Rim, -24.5f, true},
        {ValueKind::Rim, 1e30f, true},
        {ValueKind::Rim, nan, false},
        {ValueKind::Rim, -infinity, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlausibleBytes(c.kind, FloatBytes(c.value)), c.plausible)
            << int(c.kind) << " " << c.value;
}

// Each of the two middle regions holds a 4, which is a plausible number of cylinders, and right
// after it the bytes of 1.0f, a plausible engine size. They differ in being writable, so that the
// refusals at 0x2000 and 0x2001 can have no other cause.
TEST(PlausibleValuesTest, AValueMustLieWhollyInOneWritableRegionAndNotAtZero) {
    Snapshot snapshot;
    snapshot.regions.push_back({0, {4, 4}, true});
    snapshot.regions.push_back({0x1000, {4, 0, 0, 0x80, 0x3F}, true});
    snapshot.regions.push_back({0x2000, {4, 0, 0, 0x80, 0x3F}, false}); // the game's constants
    // The last four bytes of the 32-bit address space. The region ends at 0x100000000, which a
    // 32-bit sum would turn into 0, so the end has to be worked out in more bits.
    snapshot.regions.push_back({0xFFFFFFFC, {0, 0, 0x80, 0x3F}, true});
    EXPECT_FALSE(PlausibleAt(snapshot, 0x2000, ValueKind::Cylinders));
    EXPECT_FALSE(PlausibleAt(snapshot, 0x2001, ValueKind::EngineSize));
    EXPECT_TRUE(PlausibleAt(snapshot, 0x1000, ValueKind::Cylinders));
    EXPECT_TRUE(PlausibleAt(snapshot, 0x1001, ValueKind::EngineSize));
    EXPECT_FALSE(PlausibleAt(snapshot, 0x1002, ValueKind::EngineSize)); // runs past the end
    EXPECT_FALSE(PlausibleAt(snapshot, 0xFFF, ValueKind::Cylinders));
    EXPECT_TRUE(PlausibleAt(snapshot, 0xFFFFFFFC, ValueKind::EngineSize));
    // Three bytes are left from here. A rim is asked for because it accepts nearly any value,
    // which leaves the region's end as the reason to refuse.
    EXPECT_FALSE(PlausibleAt(snapshot, 0xFFFFFFFD, ValueKind::Rim));
    EXPECT_FALSE(PlausibleAt(snapshot, std::int64_t{1} << 32, ValueKind::Cylinders));
    // Cut to 32 bits, -4 would be 0xFFFFFFFC, where a plausible float stands. Addresses are
    // therefore checked as 64-bit numbers before they are used, since an old address plus a
    // negative shift can fall below zero.
    EXPECT_FALSE(PlausibleAt(snapshot, -4, ValueKind::Rim));
    // Address 0 is a missing value in Settings.ini.
    EXPECT_FALSE(PlausibleAt(snapshot, 0, ValueKind::Cylinders));
    EXPECT_TRUE(PlausibleAt(snapshot, 1, ValueKind::Cylinders));
}

TEST(SnapshotTest, ReadsOnlyWhatOneRegionHolds) {
    Snapshot snapshot;
    // Three bytes from 0x10 end at 0x12, and the next region begins at 0x13 without a gap. This
    // tells a reader that joins neighbours from one that keeps to a single region.
    snapshot.regions.push_back({0x10, {1, 2, 3}, false});
    snapshot.regions.push_back({0x13, {4, 5}, true});
    EXPECT_EQ(snapshot.Byte(0x12), 3);
    EXPECT_EQ(snapshot.Byte(0x13), 4);
    EXPECT_EQ(snapshot.Byte(0x15), std::nullopt);
    EXPECT_EQ(snapshot.Byte(0xF), std::nullopt);
    EXPECT_FALSE(snapshot.Holds(0x12, 2)); // two regions, even though they touch
    EXPECT_TRUE(snapshot.Holds(0x13, 2));
    EXPECT_TRUE(IsWellFormed(snapshot));
    // The regions have to stand in ascending order of address; the same two the other way round
    // are not well formed.
    std::swap(snapshot.regions[0], snapshot.regions[1]);
    EXPECT_FALSE(IsWellFormed(snapshot));
    // Two bytes from 0xFFFFFFFF on would run beyond the 32-bit address space.
    EXPECT_FALSE(IsWellFormed(Snapshot{{{0xFFFFFFFF, {1, 2}, false}}}));
}

// ---- Reading Settings.ini ----

TEST(SettingsTextTest, ReadsTheBuildAndEveryCarSection) {
    const PreviousBuild build = Parse(SettingsText(3));
    EXPECT_EQ(build.versionOffset, 0x5FF000u);
    EXPECT_EQ(build.versionTitle, "0.7F");
    // The text gives no CarCodeOffset, so the default takes its place.
    EXPECT_EQ(build.carCodeOffset, settings::kDefaultCarCodeAddress);
    ASSERT_EQ(build.cars.size(), 3u);
    EXPECT_EQ(build.cars[1].section, "XRT");
    EXPECT_EQ(build.cars[1].name, "Car 1");
    // Ten engine keys and 29 rims. Car 1 below has just the ten, so the two sections cover cars
    // with rims and without.
    EXPECT_EQ(build.cars[0].addresses.size(), 39u); // engine keys and rims
    EXPECT_EQ(build.cars[1].addresses.size(), 10u);
    EXPECT_EQ(build.cars[1].addresses[0], (CarAddress{Key("Offset_EngineCC"), 0x601010}));
    EXPECT_EQ(build.cars[0].addresses.back(), (CarAddress{Key("Offset_Rims29"), 0x600170}));
}

// Each text is read as the game link's profile lookup reads it.
TEST(SettingsTextTest, ReadsAsTheProfileLookupDoes) {
    // What each text should give. The numbers in the texts are hexadecimal without a prefix, so
    // "VersionOffset=10" is 0x10.
    struct Case {
        const char* name;
        std::string text;
        std::string title;
        std::uint32_t versionOffset;
        std::uint32_t hp; // Offset_HP of the car section; 0 when absent
        std::string carName;
    };
    // A key that is absent reads as "0", which then is the title or the name, and 0 for an
    // address. The same comes out when the first line with the key has no "=", because the lookup
    // stops there and does not go on to a later line that has one.
    const Case cases[] = {
        {"plain", "[Settings]\nVersionOffset=10\nVersionTitle=A\n[XRT]\nName=XR\nOffset_HP=20\n",
         "A", 0x10, 0x20, "XR"},
        {"CRLF and a byte order mark",
         "\xEF\xBB\xBF[Settings]\r\nVersionOffset=10\r\nVersionTitle=A\r\n[XRT]\r\nName=XR\r\n"
         "Offset_HP=20\r\n",
         "A", 0x10, 0x20, "XR"},
        {"names in any case",
         "[SETTINGS]\nversionoffset=10\nVERSIONTITLE=A\n[XRT]\nNAME=XR\noffset_hp=20\n", "A", 0x10,
         0x20, "XR"},
        {"blanks around names and values",
         "  [ Settings ]  \n VersionOffset = 10 \n\tVersionTitle\t=\tA B\t\n[XRT]\nName =  XR \n"
         "Offset_HP= 20\n",
         "A B", 0x10, 0x20, "XR"},
        {"the first key and the first section win",
         "[Settings]\nVersionOffset=10\nVersionOffset=99\nVersionTitle=A\n[XRT]\nName=XR\n"
         "Offset_HP=20\n[Settings]\nVersionTitle=B\n[XRT]\nName=Other\nOffset_HP=30\n",
         "A", 0x10, 0x20, "XR"},
        {"comments and keys outside any section",
         "VersionTitle=B\n;[Settings]\n[Settings]\n;VersionTitle=C\nVersionOffset=10\n"
         "VersionTitle=A\n[XRT]\n;Name=Other\nName=XR\nOffset_HP=20\n",
         "A", 0x10, 0x20, "XR"},
        {"no inline comments; quotes dropped",
         "[Settings]\nVersionOffset='10'\nVersionTitle=A ; B\n[XRT]\nName=\"XR\"\nOffset_HP=20\n",
         "A ; B", 0x10, 0x20, "XR"},
        {"missing keys read as 0", "[XRT]\nOffset_HP=0\n", "0", 0, 0, "0"},
        {"no line end at the end", "[Settings]\nVersionOffset=10\n[XRT]\nName=XR\nOffset_HP=20",
         "0", 0x10, 0x20, "XR"},
        {"a key line without = hides the key's later lines",
         "[Settings]\nVersionTitle\nVersionTitle=A\n[XRT]\nName\nName=XR\nOffset_HP=20\n", "0", 0,
         0x20, "0"},
        {"a lone CR ends a line", "[Settings]\rVersionOffset=10\r[XRT]\rName=XR\rOffset_HP=20\r",
         "0", 0x10, 0x20, "XR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviousBuild build = Parse(c.text);
        EXPECT_EQ(build.versionTitle, c.title);
        EXPECT_EQ(build.versionOffset, c.versionOffset);
        ASSERT_EQ(build.cars.size(), 1u);
        EXPECT_EQ(build.cars[0].section, "XRT");
        EXPECT_EQ(build.cars[0].name, c.carName);
        // An address of 0 counts as no address: "Offset_HP=0" has to leave the list empty, just as
        // a text without the key would.
        const std::vector<CarAddress> hp =
            c.hp ? std::vector{CarAddress{Key("Offset_HP"), c.hp}} : std::vector<CarAddress>{};
        EXPECT_EQ(build.cars[0].addresses, hp);
        EXPECT_EQ(build.cars[0].fault, "");
    }
}

TEST(SettingsTextTest, AValueIsCutWhereTheLookupCutsIt) {
    // Of these 300 characters the first 254 come back. A value that is too long is cut, not
    // refused.
    const std::string name(300, 'n');
    const PreviousBuild build = Parse("[XRT]\nName=" + name + "\n");
    EXPECT_EQ(build.cars[0].name, name.substr(0, 254));
}

TEST(SettingsTextTest, CarCodeOffsetIsOptional) {
    struct Case {
        const char* line;
        std::uint32_t address;
    };
    // Absent and 0 both mean the default 0x668D30, and each other number is taken as it stands,
    // even 1.
    const Case cases[] = {{"", 0x668D30},
                          {"CarCodeOffset=0\n", 0x668D30},
                          {"CarCodeOffset=77A000\n", 0x77A000},
                          {"carcodeoffset = 1\n", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Parse("[Settings]\n" + std::string(c.line)).carCodeOffset, c.address) << c.line;
}

TEST(SettingsTextTest, ABadBuildAddressIsARefusalNamingTheKey) {
    struct Case {
        const char* text;
        const char* refusal;
    };
    // The "0x" prefix and a blank within the number are refused, and so is an empty value: a key
    // with nothing after its "=" is not treated like an absent key, which reads as 0.
    const Case cases[] = {
        {"[Settings]\nVersionOffset=0x10\n",
         "VersionOffset '0x10' in Settings.ini is not a hexadecimal address."},
        {"[Settings]\nVersionOffset=\n",
         "VersionOffset '' in Settings.ini is not a hexadecimal address."},
        {"[Settings]\nCarCodeOffset=66 8D30\n",
         "CarCodeOffset '66 8D30' in Settings.ini is not a hexadecimal address."},
    };
    for (const Case& c : cases) {
        const platform::Result<PreviousBuild> parsed = ParseSettings(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.Reason(), c.refusal);
    }
}

TEST(SettingsTextTest, ABadCarAddressLeavesThatSectionOut) {
    // A bad address of the build refuses the whole file, but one in a car's section costs no more
    // than that section. It stays in the list with its fault, and FXO after it is read as usual.
    const PreviousBuild build =
        Parse("[XRT]\nName=XR\nOffset_HP=20\nOffset_DT=xyz\nOffset_Turbo=\n[FXO]\nOffset_HP=30\n");
    ASSERT_EQ(build.cars.size(), 2u);
    EXPECT_EQ(build.cars[0].fault, "its Offset_DT 'xyz' is not a hexadecimal address");
    EXPECT_EQ(build.cars[1].fault, "");
}

// ---- The search ----

// An image of the build moved by the shift, in noise.
struct MovedBuild {
    // Keeps the old addresses. The search is given these, while the image holds the values at
    // these addresses plus the shift.
    PreviousBuild build;
    GameImage image;

    MovedBuild(const std::string& settings, std::int64_t shift, unsigned seed)
        : build(Parse(settings)), image(seed) {
        image.PlaceBuild(build, shift);
    }
};

// Checks that a car was found and that each of its addresses is the old one plus the shift, under
// the same key and in the same order. The ASSERT macros leave just this helper; the calling test
// goes on with its next car.
void ExpectMovedBy(const CarOutcome& car, const CarSection& old, std::int64_t shift) {
    ASSERT_TRUE(car.Found()) << car.section << ": " << car.leftOutReason;
    EXPECT_EQ(*car.shift, shift);
    ASSERT_EQ(car.addresses.size(), old.addresses.size());
    for (std::size_t i = 0; i < old.addresses.size(); ++i)
        EXPECT_EQ(car.addresses[i],
                  (CarAddress{old.addresses[i].key,
                              static_cast<std::uint32_t>(old.addresses[i].address + shift)}));
}

TEST(SnapshotSearchTest, FindsTheShiftOfABuildInNoise) {
    // The shifts cover no move at all, moves both ways, moves of nearly 0x100000 bytes, and 3,
    // which a search in steps of four bytes would miss.
    const std::int64_t shifts[] = {0, 0x1234, -0x40, 0xFFFFF, -0xFF000, 3};
    unsigned seed = 1;
    for (std::int64_t shift : shifts) {
        SCOPED_TRACE(shift);
        // A new seed for each shift, so that no result rests on one lucky pattern of noise.
        MovedBuild moved(SettingsText(7), shift, seed++);
        const auto result = SearchSnapshot(moved.image.snapshot(), moved.build);
        ASSERT_TRUE(result) << result.Reason();
        EXPECT_EQ(result->shift, shift);
        ASSERT_EQ(result->cars.size(), 7u);
        for (std::size_t car = 0; car < 7; ++car)
            ExpectMovedBy(result->cars[car], moved.build.cars[car], shift);
        EXPECT_EQ(result->versionOffset, 0x5FF000 + shift);
        const CarCodeSearch& carCode = result->carCode;
        // The preferred place for the car code is the default address moved by the same shift as
        // the cars.
        EXPECT_EQ(carCode.Preferred(), 0x668D30 + shift);
        // The moved place has to be among the candidates but need not be alone, since noise can
        // spell a car's code by chance.
        EXPECT_TRUE(std::ranges::any_of(carCode.Candidates(), [&](const auto& candidate) {
            return candidate.address == 0x668D30 + shift;
        }));
    }
}

TEST(SnapshotSearchTest, TwoCopiesOfTheCarTableAreRefused) {
    // All five cars fit at 0x2000 and again at 0x82000. With nothing to tell the copies apart, the
    // search has to refuse instead of taking the first.
    MovedBuild moved(SettingsText(5), 0x2000, 7);
    moved.image.PlaceBuild(moved.build, 0x82000);
    const auto result = SearchSnapshot(moved.image.snapshot(), moved.build);
    EXPECT_TRUE(Refused(result, "The car values fit 2 places equally; no addresses were written."));
}

// Plausibility cannot tell a car from its neighbour: a table of records of one size that gained a
// record, or lost one, fits as many cars one record up or down as where it is.
TEST(SnapshotSearchTest, ATableThatGainedOrLostACarIsRefusedAsSuch) {
    struct Case {
        const char* name;
        int records; // in the new build's table; the file names 6 cars
    };
    for (const Case& c : {Case{"gained a car", 7}, Case{"lost a car", 5}}) {
        SCOPED_TRACE(c.name);
        const PreviousBuild build = Parse(SettingsText(6));
        // The records are placed by hand, all laid out like car 0, because the table holds another
        // number of cars than the file names. With seven records the six cars fit at 0x2000, and
        // at 0x3000 as well, each on its neighbour's values. With five records, cars 0 to 4 fit at
        // 0x2000 and cars 1 to 5 at 0x1000. Either way two shifts one record apart fit equally
        // many cars, and the refusal says so.
        GameImage image(71);
        for (int record = 0; record < c.records; ++record)
            image.PlaceCar(build.cars[0], 0x2000 + record * 0x1000,
                           game_image::kCarValues[record % 7]);
        image.PlaceBytes(build.versionOffset + 0x2000, game_link::kGameName);
        const auto result = SearchSnapshot(image.snapshot(), build);
        EXPECT_TRUE(Refused(result, "The car values fit 2 places equally (the car table may have "
                                    "gained or lost a car); no addresses were written."));
    }
}

TEST(SnapshotSearchTest, AShiftThatFitsOneCarMoreWins) {
    MovedBuild moved(SettingsText(5), 0x2000, 8);
    // The file's five cars stand at 0x2000, and the first four of them once more at 0x82000. Five
    // against four is enough: the better shift has to win by a single car, without a refusal for
    // being close.
    PreviousBuild fewer = moved.build;
    fewer.cars.pop_back();
    for (const CarSection& car : fewer.cars)
        moved.image.PlaceCar(car, 0x82000, game_image::kCarValues[0]);
    const auto result = SearchSnapshot(moved.image.snapshot(), moved.build);
    ASSERT_TRUE(result) << result.Reason();
    EXPECT_EQ(result->shift, 0x2000);
}

TEST(SnapshotSearchTest, RandomImagesGiveNoAnswer) {
    const PreviousBuild build = Parse(SettingsText(7));
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        Snapshot snapshot;
        // Four mebibytes of random bytes around the old addresses, read-only for odd seeds and
        // writable for even ones. In read-only memory no value is plausible at all; in writable
        // memory chance hits must not add up to an answer.
        snapshot.regions.push_back({0x400000, std::vector<std::uint8_t>(0x400000), seed % 2 == 0});
        for (std::uint8_t& byte : snapshot.regions[0].bytes)
            byte = static_cast<std::uint8_t>(random());
        const auto result = SearchSnapshot(snapshot, build);
        EXPECT_TRUE(Refused(result, "No place in the game's memory fits the car values of "
                                    "Settings.ini; no addresses were written."))
            << seed;
    }
}

// The cars of a file whose fourth car's table moved apart from the others: by its own shift,
// which is found when it is the only one near, else the car is left out. (The cars lie 0x1000
// apart, so a shift by 0x1000 moves each onto the next one's values: the fourth car is moved to
// no such place, where it would fill the table's gap and make that shift fit as many cars. A
// whole number of records away, beyond the end of the table, it is where a car that the file
// does not name would be.)
TEST(SnapshotSearchTest, ACarWhoseTableMovedApartIsFoundByItsOwnShiftOrLeftOut) {
    struct Case {
        const char* name;
        // Counted from the shift that the other cars share, not from the old addresses.
        std::vector<std::int64_t> ownShifts; // where the fourth car's values are
        std::optional<std::int64_t> found;
        const char* leftOutReason;
    };
    // With records 0x1000 apart, 0x3800 is three and a half records, so the values stand where no
    // record of the table can be and must be the car's own place. 0x4000 is four whole records,
    // which puts the fourth car where an eighth record would be; that could as well be a car that
    // the file does not name, so it does not count as found. Where both places are filled, the one
    // off the table decides.
    const Case cases[] = {
        {"moved a little further", {0x3800}, 0x3800, ""},
        {"on a record of the table that no car of the file takes",
         {0x4000},
         std::nullopt,
         "its values fit only other records of the car table (the table may have gained or lost a "
         "car)"},
        {"its own place, and a record of the table that no car of the file takes",
         {0x3800, 0x4000},
         0x3800,
         ""},
        {"moved back", {-0x40800}, -0x40800, ""},
        {"moved beyond reach",
         {0x180800},
         std::nullopt,
         "its values fit no place near the other cars"},
        {"two places near",
         {0x3800, 0x5800},
         std::nullopt,
         "its values fit 2 places near the other cars equally"},
    };
    const std::int64_t common = -0x80000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviousBuild build = Parse(SettingsText(6));
        GameImage image(0x400000, 0x100000, 0x500000, 0x400000, 11);
        // The fourth car is left out of the table here and gets its places from ownShifts below,
        // so its old slot keeps the image's noise.
        for (std::size_t car = 0; car < build.cars.size(); ++car)
            if (car != 3) image.PlaceCar(build.cars[car], common, game_image::kCarValues[car]);
        for (std::int64_t own : c.ownShifts)
            image.PlaceCar(build.cars[3], common + own, game_image::kCarValues[3]);
        image.PlaceBytes(build.versionOffset + common, game_link::kGameName);

        const auto result = SearchSnapshot(image.snapshot(), build);
        ASSERT_TRUE(result) << result.Reason();
        EXPECT_EQ(result->shift, common);
        const CarOutcome& apart = result->cars[3];
        if (c.found) {
            ExpectMovedBy(apart, build.cars[3], common + *c.found);
        } else {
            EXPECT_FALSE(apart.Found());
            EXPECT_EQ(apart.leftOutReason, c.leftOutReason);
        }
        // The other five must come out at the common shift whatever became of the fourth.
        for (std::size_t car : {0u, 1u, 2u, 4u, 5u})
            ExpectMovedBy(result->cars[car], build.cars[car], common);
    }
}

// The sixth car's values are nowhere, but fit on the fourth car's, which moved apart: that place
// may be either car's, whichever the file names first.
TEST(SnapshotSearchTest, APlaceThatTwoCarsApartFitIsNeithers) {
    const PreviousBuild build = Parse(SettingsText(7));
    GameImage image(0x400000, 0x100000, 0x500000, 0x400000, 13);
    const std::int64_t common = -0x80000;
    // Cars 3 and 5 are missing from the table. Car 3 is placed apart below, and car 5 nowhere.
    for (std::size_t car : {0u, 1u, 2u, 4u, 6u})
        image.PlaceCar(build.cars[car], common, game_image::kCarValues[car]);
    // Car 5's addresses lie two records above car 3's, so the place that car 3 fits with its own
    // shift of 0x3800 is one that car 5 fits with 0x1800. Each has exactly one place near the
    // others, and it is the same place, so neither may have it.
    image.PlaceCar(build.cars[3], common + 0x3800, game_image::kCarValues[3]);
    image.PlaceBytes(build.versionOffset + common, game_link::kGameName);

    const auto result = SearchSnapshot(image.snapshot(), build);
    ASSERT_TRUE(result) << result.Reason();
    for (std::size_t car : {0u, 1u, 2u, 4u, 6u})
        ExpectMovedBy(result->cars[car], build.cars[car], common);
    EXPECT_FALSE(result->cars[3].Found());
    EXPECT_EQ(result->cars[3].leftOutReason,
              "its values fit one place near the other cars, where the values of FO8 fit too");
    EXPECT_FALSE(result->cars[5].Found());
    EXPECT_EQ(result->cars[5].leftOutReason,
              "its values fit one place near the other cars, where the values of FXO fit too");
}

TEST(SnapshotSearchTest, OneCarIsEnoughOnlyForAFileOfOneCar) {
    PreviousBuild one = Parse(SettingsText(1));
    // The image holds the first car alone. A file that names just this car is content with it,
    // which the first search shows.
    GameImage image(21);
    image.PlaceBuild(one, 0x100);
    const auto alone = SearchSnapshot(image.snapshot(), one);
    ASSERT_TRUE(alone) << alone.Reason();
    EXPECT_EQ(alone->shift, 0x100);

    // With a second car in the file, the first one alone tells nothing.
    const auto withAnother = SearchSnapshot(image.snapshot(), Parse(SettingsText(2)));
    // The same image, but now the fit covers one car of two, and that is too little to go by.
    EXPECT_TRUE(Refused(withAnother, "No place in the game's memory fits the car values of "
                                     "Settings.ini; no addresses were written."));
}

TEST(SnapshotSearchTest, SectionsThatCannotBeSearchedAreLeftOut) {
    // Two sections after the three good ones that cannot be looked for: FZR with an address that
    // is no number, FO8 with no address. Neither may spoil the search for the others.
    std::string text = SettingsText(3) + "[FZR]\nName=FZ50\nOffset_HP=zz\n[FO8]\nName=V8\n";
    MovedBuild moved(text, 0x800, 31);
    const auto result = SearchSnapshot(moved.image.snapshot(), moved.build);
    ASSERT_TRUE(result) << result.Reason();
    // The result has an outcome for each section of the file, in the file's order, also for those
    // that were not searched; the reason takes the place of the addresses.
    ASSERT_EQ(result->cars.size(), 5u);
    EXPECT_EQ(result->cars[3].leftOutReason, "its Offset_HP 'zz' is not a hexadecimal address");
    EXPECT_EQ(result->cars[4].leftOutReason, "it gives no addresses");
}

TEST(SnapshotSearchTest, RefusesWhatItCannotSearch) {
    // Noise and nothing else. The texts themselves are read without a refusal, so what is tested
    // is the search's own answer.
    GameImage image(41);
    struct Case {
        const char* name;
        std::string settings;
        const char* refusal;
    };
    // The two refusals differ in cause: the first file gives nothing to look for, while the second
    // gives rims, which accept nearly each finite float and so fit the noise in a great many
    // places.
    const Case cases[] = {
        {"no car addresses", "[Settings]\nVersionOffset=5FF000\n[XRT]\nName=XR\n",
         "Settings.ini gives no car addresses to look for; no addresses were written."},
        {"only rims, which fit nearly everywhere",
         "[XRT]\nOffset_Rims1=600000\n[FXO]\n"
         "Offset_Rims1=601000\nOffset_Rims2=601004\n",
         "The car values of Settings.ini fit too many places to tell one; no addresses were "
         "written."},
    };
    for (const Case& c : cases) {
        const auto result = SearchSnapshot(image.snapshot(), Parse(c.settings));
        EXPECT_TRUE(Refused(result, c.refusal)) << c.name;
    }
}

TEST(SnapshotSearchTest, TheVersionMarkerNearestTheMovedOneWins) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> markers; // relative to the old marker moved by the shift
        std::optional<std::int64_t> found;
    };
    // The distance from the expected place decides, in either direction: of -0x300, 0x200 and
    // 0x50000 the second is nearest. Between 0x80 and -0x80 the lower address wins, so that the
    // answer does not depend on the order of the search.
    const Case cases[] = {
        {"the moved place", {0, 0x100}, 0},
        {"the nearest", {-0x300, 0x200, 0x50000}, 0x200},
        {"at equal distance the lower", {0x80, -0x80}, -0x80},
        {"none", {}, std::nullopt},
    };
    const std::int64_t shift = 0x4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviousBuild build = Parse(SettingsText(2));
        GameImage image(51);
        // The cars are placed one by one, without PlaceBuild, so that the markers of the case are
        // the ones to be found.
        for (const CarSection& car : build.cars)
            image.PlaceCar(car, shift, game_image::kCarValues[1]);
        for (std::int64_t marker : c.markers)
            image.PlaceBytes(build.versionOffset + shift + marker, game_link::kGameName);
        const auto result = SearchSnapshot(image.snapshot(), build);
        // Both cars are in place, and yet the whole search is refused: without the marker there is
        // no address for VersionOffset.
        if (!c.found) {
            EXPECT_TRUE(Refused(result, "The version marker \"Live for Speed\" was not found; "
                                        "no addresses were written."));
            continue;
        }
        ASSERT_TRUE(result) << result.Reason();
        EXPECT_EQ(result->versionOffset, build.versionOffset + shift + *c.found);
    }
}

// ---- The search with known values ----

// A car that the file does not name, added to the table by a patch.
const game_image::CarValues kNewCar{2.4f, 720, 290, 18000, 1, 12, 2, 8};
// Negative, so that neither this nor the next one can be taken for a car's index. ValuesOf has to
// sort it out before it looks into kCarValues.
constexpr int kAddedCar = -1;
// Nothing is placed for such a record, so it holds the image's noise.
constexpr int kEmptyRecord = -2;

// A patch of the build of SettingsText(7): its car table, of records 0x1000 apart that all hold
// every value as car 0's are laid out, moved by kTableShift.
struct Patch {
    // A view that owns nothing: the array behind it has to outlive the patch. The tables of this
    // file stand at namespace scope and do.
    std::span<const int> records; // the car whose values each record holds, or kAddedCar,
                                  // kEmptyRecord
    // A car whose record moved out of the table, and how far from its old place in the table.
    std::optional<std::pair<std::size_t, std::int64_t>> apart = {};
    bool powerAndTorqueSwapped = false;
    std::optional<std::pair<std::size_t, float>> newPower = {}; // a car whose power changed
    // A car whose values stand a second time, this far from its record.
    std::optional<std::pair<std::size_t, std::int64_t>> copy = {};
    // A car whose sibling, of another torque and all else alike, takes the record after the
    // table's last.
    std::optional<std::size_t> sibling = {};
    bool fieldBeforePower = false; // 4 bytes more before the power, and every value after it
    // A table elsewhere of each car's power, torque and powerband side by side, and of its rims,
    // as a game keeps the values that it copies into the cars' records.
    bool valuesTable = false;
    // A balancing patch: a car whose power and torque rose by this much.
    std::optional<std::pair<std::size_t, float>> raised = {};
    // A car whose values as the build before had them stand in a new record after the table's
    // last: a new car that keeps the old engine.
    std::optional<std::size_t> oldValuesAfter = {};
    // A car whose powerband rose by 400, and whose old powerband stands once more in its record
    // (a shift-light speed).
    std::optional<std::size_t> powerbandRepeated = {};
    // The rims kept in a table of their own, this far from where the records kept them.
    std::int64_t rimTable = 0;
};

// Counted from the lowest address of the record's values, which LowestAddress gives.
constexpr std::int64_t kRepeatedPowerband = 0x68; // within the record

constexpr std::int64_t kTableShift = 0x12340;
// Has to be the distance at which SettingsText places its cars. Then a car's section moved by one
// record falls exactly on the next car's values, which the cases with a gained or lost car depend
// on.
constexpr std::int64_t kRecord = 0x1000;

// Car 0's section, which every record's values are laid out as: moved to another record, and with
// power and torque trading places where the patch swapped them.
std::int64_t LowestAddress(const CarSection& section) {
    // The comparison is by address, not by key. The section must have at least one address. The
    // result has 64 bits, so shifts can be added to it without wrapping.
    return std::ranges::min(section.addresses, {}, &CarAddress::address).address;
}

CarSection PatchedLayout(const PreviousBuild& build, const Patch& patch) {
    // A copy: the build keeps its old addresses, since the search has to start from those.
    CarSection layout = build.cars[0];
    const auto at = [&](std::string_view key) {
        return std::ranges::find(layout.addresses, Key(key), &CarAddress::key);
    };
    // The addresses trade places and the keys stay, so the power is then written where the torque
    // was. Seen from the old build, Offset_HP moved up by 4 and Offset_Torque down by 4, as
    // kSwapped says.
    if (patch.powerAndTorqueSwapped)
        std::swap(at("Offset_HP")->address, at("Offset_Torque")->address);
    // Goes by the order of the list, from the power to the end, so the rims move as well. The keys
    // in front of the power keep their addresses.
    if (patch.fieldBeforePower)
        for (auto address = at("Offset_HP"); address != layout.addresses.end(); ++address)
            address->address += 4;
    return layout;
}

game_image::CarValues ValuesOf(int car, const Patch& patch) {
    // Must come first: -1 is no index into kCarValues, and a patch's changes concern cars of the
    // file alone.
    if (car == kAddedCar) return kNewCar;
    game_image::CarValues values = game_image::kCarValues[car];
    // True when the patch has such a change and it names this car.
    const auto is = [&](const auto& change) {
        return change && static_cast<int>(change->first) == car;
    };
    if (is(patch.newPower)) values.power = patch.newPower->second;
    if (is(patch.raised)) {
        values.power += patch.raised->second;
        values.torque += patch.raised->second;
    }
    // An optional without a value equals no number, so this needs no check of its own.
    if (patch.powerbandRepeated == static_cast<std::size_t>(car)) values.powerband += 400;
    return values;
}

// Places a car's values at the shift, its rims where the patch keeps them.
void PlaceCar(GameImage& image, const CarSection& layout, std::int64_t shift,
              const game_image::CarValues& values, const Patch& patch) {
    CarSection engine = layout;
    CarSection rims = layout;
    // Keys below 10 are engine values and the others are rims. They are placed in two goes because
    // the rims may have a table of their own; with a rimTable of 0 both land as one record.
    std::erase_if(engine.addresses, [](const CarAddress& a) { return a.key >= 10; });
    std::erase_if(rims.addresses, [](const CarAddress& a) { return a.key < 10; });
    image.PlaceCar(engine, shift, values);
    image.PlaceCar(rims, shift + patch.rimTable, values);
}

// Places the second table with the values as the build before had them, whatever else a patch
// changes. It repeats a car's power, torque and powerband, or its rims, but never a whole record,
// so a search that is content with a few matching values would be led to it.
void PlaceValuesTable(GameImage& image) {
    for (std::size_t car = 0; car < std::size(game_image::kCarValues); ++car) {
        const auto place = [&](std::int64_t at, std::string_view key) {
            // The string is built from the range of bytes, so zero bytes within a value are kept.
            const std::vector<std::uint8_t> bytes =
                game_image::ValueBytes(Key(key), game_image::kCarValues[car]);
            image.PlaceBytes(at, std::string(bytes.begin(), bytes.end()));
        };
        // Car 1's three values start at 0x6A0040, four bytes apart. The rims of a car take 29
        // times 4, or 0x74 bytes, and so fit into their step of 0x80 below.
        const auto engine = 0x6A0000 + static_cast<std::int64_t>(car) * 0x40;
        place(engine, "Offset_HP");
        place(engine + 4, "Offset_Torque");
        place(engine + 8, "Offset_PB");
        for (int rim = 1; rim <= 29; ++rim)
            place(0x6B0000 + static_cast<std::int64_t>(car) * 0x80 + 4 * (rim - 1),
                  "Offset_Rims" + std::to_string(rim));
    }
}

// Builds the memory of the new build step by step: first the table, then what the patch adds
// beside it, then the marker. Later placements overwrite earlier ones, so the repeated powerband
// has to come after its record.
GameImage PatchedImage(const PreviousBuild& build, const Patch& patch) {
    GameImage image(91);
    const CarSection layout = PatchedLayout(build, patch);
    // The shift that brings car 0's layout to a record: record 2 is at 0x12340 + 0x2000 = 0x14340.
    const auto record = [](std::size_t index) {
        return kTableShift + static_cast<std::int64_t>(index) * kRecord;
    };
    for (std::size_t index = 0; index < patch.records.size(); ++index)
        if (patch.records[index] != kEmptyRecord)
            PlaceCar(image, layout, record(index), ValuesOf(patch.records[index], patch), patch);
    // The distance is counted from the car's old slot. For car 0 and 0x5800 that is five and a
    // half records up, between records 5 and 6, where it touches neither.
    if (patch.apart) {
        const auto [car, by] = *patch.apart;
        PlaceCar(image, layout, record(car) + by, ValuesOf(static_cast<int>(car), patch), patch);
    }
    if (patch.copy) {
        const auto [car, by] = *patch.copy;
        PlaceCar(image, layout, record(car) + by, ValuesOf(static_cast<int>(car), patch), patch);
    }
    // Ten more of torque and all else alike: enough to be another car, and too little for most of
    // the known values to tell the two records apart.
    if (patch.sibling) {
        game_image::CarValues sibling = ValuesOf(static_cast<int>(*patch.sibling), patch);
        sibling.torque += 10;
        PlaceCar(image, layout, record(patch.records.size()), sibling, patch);
    }
    // Takes kCarValues itself and not ValuesOf, because the new record must hold the values from
    // before the patch raised them.
    if (patch.oldValuesAfter)
        PlaceCar(image, layout, record(patch.records.size()),
                 game_image::kCarValues[*patch.oldValuesAfter], patch);
    if (patch.powerbandRepeated) {
        // The old powerband, while the record's own place for it already holds 400 more.
        const std::vector<std::uint8_t> old = game_image::ValueBytes(
            Key("Offset_PB"), game_image::kCarValues[*patch.powerbandRepeated]);
        image.PlaceBytes(LowestAddress(build.cars[0]) + record(*patch.powerbandRepeated) +
                             kRepeatedPowerband,
                         std::string(old.begin(), old.end()));
    }
    if (patch.valuesTable) PlaceValuesTable(image);
    // The marker moves by the table's shift alone; a gained or lost record does not touch it.
    image.PlaceBytes(build.versionOffset + kTableShift, game_link::kGameName);
    return image;
}

// What becomes of one car.
struct Expected {
    enum class How { ByKnownValues, ByPlausibility, LeftOut };
    // Left out unless said otherwise, so a forgotten entry expects a car that is not found.
    How how = How::LeftOut;
    std::int64_t shift = 0;  // from kTableShift, when found
    std::string reason = {}; // when left out
};

Expected Known(std::int64_t shift = 0) {
    return {Expected::How::ByKnownValues, shift};
}
Expected Plausible(std::int64_t shift = 0) {
    return {Expected::How::ByPlausibility, shift};
}
Expected Out(std::string reason) {
    return {Expected::How::LeftOut, 0, std::move(reason)};
}

// For cars at the ends of a table whose known cars moved by different shifts. kOutside below is
// the same situation where they all moved alike.
const std::string kAmongOthers = "the car table changed, and it does not lie between two cars "
                                 "found by their known values";
const std::string kTableRefusal = "The car values fit 2 places equally (the car table may have "
                                  "gained or lost a car); no addresses were written.";
const std::string kNoRims =
    "the cars found by their known values do not show where its Offset_Rims1 is now";
// FO8 comes after the removed record and so moved one record less: 0x12340 - 0x1000 = 0x11340.
// With an added record, as in the next text, it is one more, 0x13340.
const std::string kBetweenXrtAndFo8 =
    "the car table changed around it: XRT before it moved by +0x12340, FO8 after it by +0x11340";
const std::string kBetweenRb4AndFo8 =
    "the car table changed around it: RB4 before it moved by +0x12340, FO8 after it by +0x13340";
const std::string kEngineSizeTwice =
    "its known Offset_EngineCC may stand at more than one place of its record";
const std::string kNoEngineSize =
    "the cars found by their known values do not show where its Offset_EngineCC is now";
// Each entry is a key's number and how far its value moved within the record, on top of the car's
// shift.
const std::vector<MovedKey> kSwapped = {{2, 4}, {3, -4}}; // Offset_HP, Offset_Torque
const std::string kNoPower =
    "the cars found by their known values do not show where its Offset_HP is now";
const std::string kOutside =
    "it does not lie between two cars found by their known values, and outside them the car "
    "table may have gained or lost a car";
// Copies kOutside, so it has to stay below it: objects at namespace scope are initialised from top
// to bottom.
const Expected kO = Out(kOutside);
const std::string kNearlyAlike = "its known values stand in 2 records nearly alike";

// One patched table, what is known of the cars before, and what the search should make of it. The
// defaults describe a case without known cars and without moved keys, so a case names just what is
// special about it.
struct KnownValuesCase {
    const char* name = "";
    Patch patch = {};
    std::vector<std::size_t> known = {};     // the cars that Pitwright showed on the build before
    // Empty when a result is expected; otherwise the fields from cars on are not looked at.
    std::string refusal = {};                // when nothing is found
    // One entry for each of the seven cars, in the file's order and not in the order of the new
    // table.
    std::vector<Expected> cars = {};         // else what becomes of each car
    std::vector<MovedKey> layout = {};       // as found, and as the cars found are moved
    std::vector<std::size_t> differing = {}; // the keys whose known value differs, of car 1
    std::int64_t tableShift = 0;             // from kTableShift
    // Where the cars found by their known values show keys moved that the layout does not take.
    std::vector<MovedKey> knownLayout = {};
};

// The new build's car table, record by record.
constexpr int kEveryCar[] = {0, 1, 2, 3, 4, 5, 6};
constexpr int kFirstCarApart[] = {kEmptyRecord, 1, 2, 3, 4, 5, 6};
// Cars 4 to 6 stand one record further up than before, cars 0 to 3 where they were. The new car
// sits at the seam.
constexpr int kCarAdded[] = {0, 1, 2, 3, kAddedCar, 4, 5, 6};
// The gap is closed: car 3 is gone, and cars 4 to 6 moved one record down into its place.
constexpr int kCarRemoved[] = {0, 1, 2, 4, 5, 6};
// The gap stays open, unlike in kCarRemoved, so each remaining car keeps its record and one shift
// still fits them all.
constexpr int kCarGone[] = {0, 1, 2, kEmptyRecord, 4, 5, 6};
const Expected kP = Plausible();
const Expected kK = Known();

// The values are those from before the patch. Where a patch changes a power or a powerband, they
// disagree with the image, and that is what the search has to cope with.
std::vector<KnownCar> KnownCars(const PreviousBuild& build, const std::vector<std::size_t>& cars) {
    std::vector<KnownCar> known;
    for (std::size_t car : cars)
        known.push_back(game_image::KnownValuesOf(build.cars[car], game_image::kCarValues[car]));
    return known;
}

void ExpectCar(const CarOutcome& car, const CarSection& old, const Expected& expected,
               const std::vector<MovedKey>& layout, std::int64_t rimTable) {
    // Nothing more to compare: a car left out has a reason and no new addresses.
    if (expected.how == Expected::How::LeftOut) {
        EXPECT_FALSE(car.Found()) << car.section;
        EXPECT_EQ(car.leftOutReason, expected.reason) << car.section;
        return;
    }
    ASSERT_TRUE(car.Found()) << car.section << ": " << car.leftOutReason;
    EXPECT_EQ(car.byKnownValues, expected.how == Expected::How::ByKnownValues) << car.section;
    EXPECT_EQ(*car.shift, kTableShift + expected.shift) << car.section;
    ASSERT_EQ(car.addresses.size(), old.addresses.size());
    for (std::size_t i = 0; i < old.addresses.size(); ++i) {
        const auto moved = std::ranges::find(layout, old.addresses[i].key, &MovedKey::key);
        // An address moves by the table's shift, by the car's own, by that of its key, and for a
        // rim by that of the rims' table. In a table with an added car and rims 0x40000 apart, a
        // rim of car 4 moves by 0x12340 + 0x1000 + 0x40000 = 0x53340. A key that the layout does
        // not name adds nothing.
        const std::int64_t by =
            (moved == layout.end() ? 0 : moved->by) + (old.addresses[i].key >= 10 ? rimTable : 0);
        EXPECT_EQ(car.addresses[i],
                  (CarAddress{old.addresses[i].key,
                              static_cast<std::uint32_t>(old.addresses[i].address + kTableShift +
                                                         expected.shift + by)}))
            << car.section << " " << AddressKeys()[old.addresses[i].key].name;
    }
}

// Each patch, searched with the known values of a few cars of the build before and without: the
// known cars are found where their values are, the others only where that is unambiguous, and no
// car at a place that is not its own.
TEST(KnownValuesSearchTest, EachPatchFindsEveryCarWhereItIsOrLeavesItOut) {
    // How to read a case, by the car added in the middle with cars 1, 3 and 5 known: these are
    // found by their values, 1 and 3 moved by 0x12340 and 5 by one record more. Car 2 lies between
    // two that moved alike, so it is taken by plausibility. Car 4 lies between 3 and 5, which
    // moved differently, so it may be on either side of the new car and is left out. Cars 0 and 6
    // have a known car on one side alone and are left out too.
    const std::vector<KnownValuesCase> cases = {
        // Car 0's record moved out of the table and left its slot empty: the table one record up
        // fits as many cars.
        {.name = "one car apart, no known values",
         .patch = {.records = kFirstCarApart, .apart = std::pair{0u, 0x5800}},
         .refusal = kTableRefusal},
        {.name = "one car apart, known cars around it",
         .patch = {.records = kFirstCarApart, .apart = std::pair{0u, 0x5800}},
         .known = {1, 3, 5},
         .cars = {kO, kK, kP, kK, kP, kK, kO}},
        {.name = "one car apart, known itself",
         .patch = {.records = kFirstCarApart, .apart = std::pair{0u, 0x5800}},
         .known = {0, 3},
         .cars = {Known(0x5800), kO, kO, kK, kO, kO, kO}},
        // Where a car's rims stand elsewhere, or its power, torque and powerband side by side,
        // most of its values are not there.
        {.name = "a table elsewhere of each car's values, side by side",
         .patch = {.records = kEveryCar, .valuesTable = true},
         .known = {0, 1, 3},
         .cars = {kK, kK, kP, kK, kO, kO, kO}},
        // Plausibility alone takes each car's torque for its power, and its power for its torque.
        {.name = "power and torque swapped, no known values",
         .patch = {.records = kEveryCar, .powerAndTorqueSwapped = true},
         .cars = {kP, kP, kP, kP, kP, kP, kP}},
        {.name = "power and torque swapped, known cars with rims and without",
         .patch = {.records = kEveryCar, .powerAndTorqueSwapped = true},
         .known = {1, 2, 5},
         .cars = {kO, kK, kK, kP, kP, kK, kO},
         .layout = kSwapped},
        {.name = "power and torque swapped, no known car shows where the rims are",
         .patch = {.records = kEveryCar, .powerAndTorqueSwapped = true},
         .known = {1, 3, 5},
         .cars = {kO, kK, Out("its rims: " + kNoRims), kK, Out("its rims: " + kNoRims), kK, kO},
         .layout = kSwapped},
        {.name = "a car added in the middle, no known values",
         .patch = {.records = kCarAdded},
         .refusal = kTableRefusal},
        {.name = "a car added in the middle, known cars on either side",
         .patch = {.records = kCarAdded},
         .known = {1, 3, 5},
         .cars = {Out(kAmongOthers), kK, kP, kK,
                  Out("the car table changed around it: FXO before it moved by +0x12340, FO8 "
                      "after it by +0x13340"),
                  Known(kRecord), Out(kAmongOthers)}},
        {.name = "a car added in the middle, known cars on both sides of each other car",
         .patch = {.records = kCarAdded},
         .known = {0, 2, 4, 6},
         .cars = {kK, kP, kK,
                  Out("the car table changed around it: RB4 before it moved by +0x12340, FZR "
                      "after it by +0x13340"),
                  Known(kRecord), Plausible(kRecord), Known(kRecord)}},
        {.name = "a car removed, no known values",
         .patch = {.records = kCarRemoved},
         .refusal = kTableRefusal},
        {.name = "a car removed, known cars on either side",
         .patch = {.records = kCarRemoved},
         .known = {1, 5},
         .cars = {Out(kAmongOthers), kK, Out(kBetweenXrtAndFo8), Out(kBetweenXrtAndFo8),
                  Out(kBetweenXrtAndFo8), Known(-kRecord), Out(kAmongOthers)}},
        {.name = "a car removed that was known",
         .patch = {.records = kCarRemoved},
         .known = {0, 2, 3, 4, 6},
         .cars = {kK, kP, kK, Out("its known values stand together nowhere in the game's memory"),
                  Known(-kRecord), Plausible(-kRecord), Known(-kRecord)}},
        {.name = "a known car whose values stand twice",
         .patch = {.records = kEveryCar, .copy = std::pair{2u, 0x40000}},
         .known = {1, 2, 5},
         .cars = {kO, kK, kK, kP, kP, kK, kO}},
        // A whole copy among the game's constants (its read-only code) is no record of the car,
        // even where the cars' values fit two places equally and cannot tell the two apart.
        {.name = "a known car whose values stand once more among the game's constants",
         .patch = {.records = kCarAdded, .copy = std::pair{2u, -0x200000}},
         .known = {1, 2, 5},
         .cars = {Out(kAmongOthers), kK, kK, Out(kBetweenRb4AndFo8), Out(kBetweenRb4AndFo8),
                  Known(kRecord), Out(kAmongOthers)}},
        // Most of a car's values stand at its sibling's record too: neither record tells the car.
        {.name = "a known car whose sibling shares most of its values",
         .patch = {.records = kEveryCar, .sibling = 1u},
         .known = {1, 3},
         .cars = {kO, Out(kNearlyAlike), kO, kK, kO, kO, kO}},
        {.name = "a known car whose sibling shares most of its values, and whose power changed",
         .patch = {.records = kEveryCar, .newPower = std::pair{1u, 252.0f}, .sibling = 1u},
         .known = {1, 3},
         .cars = {kO, Out(kNearlyAlike), kO, kK, kO, kO, kO}},
        {.name = "a known car whose power changed",
         .patch = {.records = kEveryCar, .newPower = std::pair{1u, 252.0f}},
         .known = {1, 3},
         .cars = {kO, kK, kP, kK, kO, kO, kO},
         .differing = {2}},
        {.name = "a known car whose power changed, and power and torque swapped",
         .patch = {.records = kEveryCar,
                   .powerAndTorqueSwapped = true,
                   .newPower = std::pair{1u, 252.0f}},
         .known = {1, 2, 3},
         .cars = {kO, kK, kK, kK, kO, kO, kO},
         .layout = kSwapped,
         .differing = {2}},
        // With a field inserted between two keys that hold the same value, the place of the one may
        // be where the other is now: no known car tells where its engine size is.
        {.name = "a field inserted before the power",
         .patch = {.records = kEveryCar, .fieldBeforePower = true},
         .known = {1, 2, 3},
         .cars = {Out(kNoEngineSize), Out(kEngineSizeTwice), Out(kEngineSizeTwice),
                  Out(kEngineSizeTwice), Out(kNoEngineSize), Out(kNoEngineSize),
                  Out(kNoEngineSize)},
         .tableShift = 4},
        {.name = "every car known, nothing changed",
         .patch = {.records = kEveryCar},
         .known = {0, 1, 2, 3, 4, 5, 6},
         .cars = {kK, kK, kK, kK, kK, kK, kK}},
        // One car alone shows power and torque swapped: it is found, each where its own value
        // stands, but no other car is, since one car is no layout.
        {.name = "power and torque swapped, one known car",
         .patch = {.records = kEveryCar, .powerAndTorqueSwapped = true},
         .known = {3},
         .cars = {Out(kNoPower), Out(kNoPower), Out(kNoPower), kK, Out(kNoPower), Out(kNoPower),
                  Out(kNoPower)},
         .knownLayout = kSwapped},
        // The cars before the known ones fit as well one record up or down.
        {.name = "a car added in the middle, the known cars all after it",
         .patch = {.records = kCarAdded},
         .known = {4, 5, 6},
         .cars = {Out(kOutside), Out(kOutside), Out(kOutside), Out(kOutside), Known(kRecord),
                  Known(kRecord), Known(kRecord)},
         .tableShift = kRecord},
        {.name = "a car removed, the known cars all after it",
         .patch = {.records = kCarRemoved},
         .known = {4, 5, 6},
         .cars = {Out(kOutside), Out(kOutside), Out(kOutside), Out(kOutside), Known(-kRecord),
                  Known(-kRecord), Known(-kRecord)},
         .tableShift = -kRecord},
        // A balancing patch raised the one known car's power and torque, and a new car after the
        // table keeps its old engine: neither record tells the car, and the table fits as well
        // one record down.
        {.name = "one known car, raised, its old values in a new record",
         .patch = {.records = kEveryCar, .raised = std::pair{1u, 20.0f}, .oldValuesAfter = 1u},
         .known = {1},
         .refusal = kTableRefusal},
        // Its old powerband stands once more in its record: no sign that the powerband moved.
        {.name = "one known car, its powerband raised and the old one repeated in its record",
         .patch = {.records = kEveryCar, .powerbandRepeated = 1u},
         .known = {1},
         .cars = {kO, kK, kO, kO, kO, kO, kO},
         .differing = {4}},
        // The rims in a table of their own: each car's engine values and rims placed apart, and
        // a car gained in the middle moves both by one record.
        {.name = "rims in a table of their own, a car added in the middle",
         .patch = {.records = kCarAdded, .rimTable = 0x40000},
         .known = {0, 2, 4, 6},
         .cars = {kK, kP, kK,
                  Out("the car table changed around it: RB4 before it moved by +0x12340, FZR "
                      "after it by +0x13340"),
                  Known(kRecord), Plausible(kRecord), Known(kRecord)}},
    };
    // Read once for all cases: a patch changes the image, never the file that the search starts
    // from.
    const PreviousBuild build = Parse(SettingsText(7));
    for (const KnownValuesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GameImage image = PatchedImage(build, c.patch);
        const std::vector<KnownCar> known = KnownCars(build, c.known);
        const auto result = SearchSnapshot(image.snapshot(), build, known);
        // A refused search has no result to look into, so the case ends here.
        if (!c.refusal.empty()) {
            EXPECT_TRUE(Refused(result, c.refusal));
            continue;
        }
        ASSERT_TRUE(result) << result.Reason();
        const FoundAddresses& found = *result;
        // The table's shift is the one that fits most, and not always kTableShift: where the known
        // cars all lie after an added one, it is theirs, one record more.
        EXPECT_EQ(found.shift, kTableShift + c.tableShift);
        EXPECT_EQ(found.versionOffset, build.versionOffset + kTableShift);
        // Counts the cars whose values were given, not those found by them. In the case of a
        // removed car that was known, five are given and four are found.
        EXPECT_EQ(found.carsWithKnownValues, c.known.size());
        EXPECT_EQ(found.movedKeys, c.layout);
        const std::vector<Expected>& expected = c.cars;
        // Two different shifts among these mean that the table gained or lost a record. A car that
        // left the table says nothing about that and is not counted: 0x5800 is no whole number of
        // records, with 0x800 left over.
        std::set<std::int64_t> knownShifts; // of the known cars in the table
        for (const Expected& car : expected)
            if (car.how == Expected::How::ByKnownValues && car.shift % kRecord == 0)
                knownShifts.insert(car.shift);
        EXPECT_EQ(found.tableChanged, knownShifts.size() > 1);
        ASSERT_EQ(found.cars.size(), expected.size());
        // A car found by its known values is held to what its own values show, even where no
        // common layout comes of it: one car with power and torque swapped is found at the swapped
        // places, while the layout of the result stays empty.
        for (std::size_t car = 0; car < expected.size(); ++car)
            ExpectCar(found.cars[car], build.cars[car], expected[car],
                      expected[car].how == Expected::How::ByKnownValues && !c.knownLayout.empty()
                          ? c.knownLayout
                          : c.layout,
                      c.patch.rimTable);
        // Checked for car 1 alone, the one that the patches change. The keys are compared, and the
        // values behind them are not.
        std::vector<std::size_t> differing;
        for (const KnownValue& value : found.cars[1].differing)
            differing.push_back(value.key);
        EXPECT_EQ(differing, c.differing);
    }
}

// ---- Narrowing the car code ----

// The game's writable memory as places and the 3 bytes each holds.
using Places = std::map<std::uint32_t, std::string>;

// Builds a page of zeros at 0x1000 with the codes written into it. The places must lie between
// 0x1000 and 0x1FFD, so that three bytes fit. Zeros spell no car's code, so the candidates are the
// places given and no others.
Snapshot WritableMemory(const Places& places) {
    Snapshot snapshot;
    snapshot.regions.push_back({0x1000, std::vector<std::uint8_t>(0x1000), true});
    // Read-only memory is no place for the selected car.
    snapshot.regions.push_back({0x3000, {'X', 'R', 'T'}, false});
    for (const auto& [address, code] : places)
        for (std::size_t i = 0; i < code.size(); ++i)
            snapshot.regions[0].bytes[address - 0x1000 + i] = static_cast<std::uint8_t>(code[i]);
    return snapshot;
}

// The length is given because a string made from the literal alone would end at the NUL, with two
// bytes instead of the three that the game holds.
const std::string kXr("XR\0", 3);

struct NarrowingStepCase {
    // Added to what the memory already holds: a place that is not named here keeps its code from
    // the step before.
    Places changes; // what the game holds after the player changed car
    NarrowingStep step;
    std::vector<std::uint32_t> left;
    CarCodeStatus status;
    // Compared just when the status is Found.
    std::uint32_t address = 0; // when found
};

struct NarrowingCase {
    const char* name;
    Places start;
    // Where the old address of the car code should be now. It need not hold a code.
    std::optional<std::uint32_t> preferred;
    std::vector<std::uint32_t> candidates; // at the start
    CarCodeStatus status;                  // at the start
    std::vector<NarrowingStepCase> steps;
};

// Some rules at work. A place counts as changed when it holds another car's code: "ABC" is no
// section, so writing it changes nothing. If all follow a change but disagree, the preferred
// place's code wins, else the code that more of them hold: FXO, UF1, FXO leaves 0x1100 and 0x1300,
// and the lower one is the answer. On a tie all stay until a later change. A place that once
// disagreed with another stays apart from it even when both hold the same code again, so the car
// code is not found until one of them fails to follow.
const NarrowingCase kNarrowingCases[] = {
    {"no place", {{0x1100, "ABC"}}, std::nullopt, {}, CarCodeStatus::NoCodeHeld, {}},
    {"one place, elsewhere than the old one moved: only a change of car confirms it",
     {{0x1100, "XRT"}},
     0x1500,
     {0x1100},
     CarCodeStatus::NeedsCarChange,
     {{{}, NarrowingStep::NothingChanged, {0x1100}, CarCodeStatus::NeedsCarChange},
      {{{0x1100, "FXO"}}, NarrowingStep::Narrowed, {0x1100}, CarCodeStatus::Found, 0x1100}}},
    {"the old place moved, alone with its code",
     {{0x1100, "XRT"}, {0x1200, "FXO"}},
     0x1100,
     {0x1100, 0x1200},
     CarCodeStatus::Found,
     {}},
    {"the old place moved, and a stale copy of its code",
     {{0x1100, "XRT"}, {0x1200, "XRT"}},
     0x1100,
     {0x1100, 0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1200, "FXO"}}, NarrowingStep::Narrowed, {0x1200}, CarCodeStatus::Found, 0x1200}}},
    {"no car at the first look, a stale copy of another car's code",
     {{0x1200, "FXO"}},
     0x1500,
     {0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "XRT"}},
       NarrowingStep::NothingChanged,
       {0x1100, 0x1200},
       CarCodeStatus::NeedsCarChange},
      {{{0x1100, "UF1"}}, NarrowingStep::Narrowed, {0x1100}, CarCodeStatus::Found, 0x1100}}},
    {"no car at the first look, then the old place moved, alone with its code",
     {},
     0x1100,
     {},
     CarCodeStatus::NoCodeHeld,
     {{{{0x1100, "XRT"}}, NarrowingStep::NothingChanged, {0x1100}, CarCodeStatus::Found, 0x1100}}},
    {"no car at the first look, then a place elsewhere",
     {},
     std::nullopt,
     {},
     CarCodeStatus::NoCodeHeld,
     {{{{0x1100, "XRT"}}, NarrowingStep::NothingChanged, {0x1100}, CarCodeStatus::NeedsCarChange},
      {{{0x1100, kXr}}, NarrowingStep::Narrowed, {0x1100}, CarCodeStatus::Found, 0x1100}}},
    {"a copy of the name and a list of codes stay put",
     {{0x1100, "XRT"}, {0x1200, "XRT"}, {0x1300, "FXOXRT"}},
     0x1100,
     {0x1100, 0x1200, 0x1300, 0x1303},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}}, NarrowingStep::Narrowed, {0x1100}, CarCodeStatus::Found, 0x1100}}},
    {"the player did not change car",
     {{0x1100, "XRT"}, {0x1200, "XRT"}},
     std::nullopt,
     {0x1100, 0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{}, NarrowingStep::NothingChanged, {0x1100, 0x1200}, CarCodeStatus::NeedsCarChange},
      {{{0x1200, "ABC"}},
       NarrowingStep::NothingChanged,
       {0x1100, 0x1200},
       CarCodeStatus::NeedsCarChange},
      {{{0x1200, kXr}}, NarrowingStep::Narrowed, {0x1200}, CarCodeStatus::Found, 0x1200}}},
    {"two places that follow every change: the preferred one",
     {{0x1100, "XRT"}, {0x1200, "XRT"}},
     0x1200,
     {0x1100, 0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "FXO"}},
       NarrowingStep::Narrowed,
       {0x1100, 0x1200},
       CarCodeStatus::Found,
       0x1200}}},
    {"two places that follow every change: else the lower one",
     {{0x1100, "XRT"}, {0x1200, "XRT"}},
     0x1500,
     {0x1100, 0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "FXO"}},
       NarrowingStep::Narrowed,
       {0x1100, 0x1200},
       CarCodeStatus::Found,
       0x1100}}},
    {"places that disagree: the code most of them hold",
     {{0x1100, "XRT"}, {0x1200, "XRT"}, {0x1300, "XRT"}},
     std::nullopt,
     {0x1100, 0x1200, 0x1300},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "UF1"}, {0x1300, "FXO"}},
       NarrowingStep::Narrowed,
       {0x1100, 0x1300},
       CarCodeStatus::Found,
       0x1100}}},
    {"places that disagree: the preferred place's code",
     {{0x1100, "XRT"}, {0x1200, "XRT"}, {0x1300, "XRT"}},
     0x1200,
     {0x1100, 0x1200, 0x1300},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "UF1"}, {0x1300, "FXO"}},
       NarrowingStep::Narrowed,
       {0x1200},
       CarCodeStatus::Found,
       0x1200}}},
    {"places that disagree evenly: all kept until a change tells them apart",
     {{0x1100, "XRT"}, {0x1200, "XRT"}},
     std::nullopt,
     {0x1100, 0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "UF1"}},
       NarrowingStep::Disagreed,
       {0x1100, 0x1200},
       CarCodeStatus::NeedsCarChange},
      {{{0x1100, "XRT"}, {0x1200, "UF1"}},
       NarrowingStep::Narrowed,
       {0x1100},
       CarCodeStatus::Found,
       0x1100}}},
    {"a place that did not follow a change does not come back",
     {{0x1100, "XRT"}, {0x1200, "XRT"}, {0x1300, "XRT"}},
     std::nullopt,
     {0x1100, 0x1200, 0x1300},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "UF1"}},
       NarrowingStep::Disagreed,
       {0x1100, 0x1200},
       CarCodeStatus::NeedsCarChange},
      {{{0x1300, "UF1"}},
       NarrowingStep::NothingChanged,
       {0x1100, 0x1200},
       CarCodeStatus::NeedsCarChange}}},
    {"once apart, always apart; a place that joins later agrees over the changes it saw",
     {{0x1100, "XRT"}, {0x1200, "XRT"}},
     std::nullopt,
     {0x1100, 0x1200},
     CarCodeStatus::NeedsCarChange,
     {{{{0x1100, "FXO"}, {0x1200, "UF1"}},
       NarrowingStep::Disagreed,
       {0x1100, 0x1200},
       CarCodeStatus::NeedsCarChange},
      {{{0x1100, "XRT"}, {0x1200, "XRT"}, {0x1300, "XRT"}},
       NarrowingStep::Narrowed,
       {0x1100, 0x1200, 0x1300},
       CarCodeStatus::NeedsCarChange},
      {{{0x1100, "FXO"}, {0x1300, "FXO"}},
       NarrowingStep::Narrowed,
       {0x1100, 0x1300},
       CarCodeStatus::Found,
       0x1100}}},
};

TEST(CarCodeSearchTest, NarrowsThePlacesAsThePlayerChangesCar) {
    // "TooLong" has more than three characters and so no code; it must be passed over without harm
    // to the others.
    const std::vector<std::string> sections = {"XRT", "FXO", "UF1", "XR", "TooLong"};
    for (const NarrowingCase& c : kNarrowingCases) {
        SCOPED_TRACE(c.name);
        CarCodeSearch search(WritableMemory(c.start), sections, c.preferred);
        // Asks the search anew at each call, since Narrow and TakeNewPlaces change its candidates.
        const auto addresses = [&] {
            std::vector<std::uint32_t> left;
            for (const auto& candidate : search.Candidates())
                left.push_back(candidate.address);
            return left;
        };
        EXPECT_EQ(addresses(), c.candidates);
        EXPECT_EQ(search.State().status, c.status);
        // The game's memory as it stands, to which each step adds its changes.
        Places game = c.start;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const NarrowingStepCase& step = c.steps[i];
            for (const auto& [address, code] : step.changes)
                game[address] = code;
            const Snapshot now = WritableMemory(game);
            // An empty string tells the search that nothing can be read at the address.
            const auto read = [&](std::uint32_t address) {
                const auto bytes = now.Bytes(address, 3);
                return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
            };
            // As the window looks: the places, then the memory for new ones until one is found.
            EXPECT_EQ(search.Narrow(read), step.step);
            // The expected step is Narrow's answer alone, while the places left and the status are
            // those after new places joined. That is how a step can say NothingChanged and still
            // end with one place more. Once the car code is found, no further places are taken.
            if (search.State().status != CarCodeStatus::Found) search.TakeNewPlaces(now);
            EXPECT_EQ(addresses(), step.left);
            EXPECT_EQ(search.State().status, step.status);
            if (step.status == CarCodeStatus::Found) {
                EXPECT_EQ(search.State().address, step.address);
            }
        }
    }
}

// A shorter name is filled up to three bytes. Nothing is cut to fit: four characters give no code,
// not their first three, and an empty name gives none, since three NULs stand for no car.
TEST(CarCodeSearchTest, ACodeIsTheSectionNamePaddedWithNuls) {
    EXPECT_EQ(CarCodeOf("XRT"), "XRT");
    EXPECT_EQ(CarCodeOf("XR"), kXr);
    EXPECT_EQ(CarCodeOf("X"), std::string("X\0\0", 3));
    EXPECT_EQ(CarCodeOf(""), std::nullopt);
    EXPECT_EQ(CarCodeOf("XRTX"), std::nullopt);
}

TEST(CarCodeSearchTest, FindsCodesAtEveryPlaceOfARegion) {
    // Codes at odd and even places, overlapping, and at the very ends of the region.
    Snapshot snapshot;
    // The region begins at an odd address. XRT stands at 0x2001; its T begins TXR at 0x2003,
    // within which XR and its NUL begin at 0x2004; UF1 takes the last three bytes at 0x2007. The
    // XR at 0x2001 does not count for the section XR, because a T follows it and not a NUL.
    snapshot.regions.push_back({0x2001, {'X', 'R', 'T', 'X', 'R', 0, 'U', 'F', '1'}, true});
    CarCodeSearch search(snapshot, {"XRT", "TXR", "XR", "UF1"}, std::nullopt);
    std::vector<std::uint32_t> found;
    for (const auto& candidate : search.Candidates())
        found.push_back(candidate.address);
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0x2001, 0x2003, 0x2004, 0x2007}));
}

// ---- The new file ----

// Found addresses for the build: every car moved by the shift but those left out.
FoundAddresses FoundFor(const PreviousBuild& build, std::int64_t shift,
                        const std::set<std::size_t>& leftOut = {}) {
    // Filled in by hand, without a search, so that the rewriting and the summary are tested by
    // themselves. The car code search is empty because both take the address of the car code as an
    // argument.
    FoundAddresses found{shift,
                         {},
                         static_cast<std::uint32_t>(build.versionOffset + shift),
                         CarCodeSearch(Snapshot{}, {}, std::nullopt),
                         0,
                         false,
                         {}};
    for (std::size_t car = 0; car < build.cars.size(); ++car) {
        const CarSection& old = build.cars[car];
        // Begins as a car left out, with a reason and neither shift nor addresses. A car that is
        // found gets those two below, and its reason then no longer matters.
        CarOutcome outcome{old.section, old.name, {}, {}, "its values fit no place", false, {}};
        if (!leftOut.contains(car)) {
            outcome.shift = shift;
            for (const CarAddress& address : old.addresses)
                outcome.addresses.push_back(
                    {address.key, static_cast<std::uint32_t>(address.address + shift)});
        }
        found.cars.push_back(outcome);
    }
    return found;
}

// Cuts a text after each "\n" and keeps the line ends, so that a CR that got lost shows up in the
// comparison. What follows the last line end is a line too: "a\nb\n" gives three, the last one
// empty.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end + 1 - start));
    lines.push_back(text.substr(start));
    return lines;
}

TEST(RewriteSettingsTest, MovesEveryAddressAndKeepsEveryOtherLine) {
    // The rewritten text has to keep the line ends of the old one, also in the lines that it adds.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CRLF" : "LF");
        const std::string old = SettingsText(4, 0x600000, lineEnd);
        const PreviousBuild build = Parse(old);
        const std::string rewritten =
            RewriteSettings(old, FoundFor(build, -0x1000), 0x667D30, "0.7G", "Settings.ini");

        // Line for line: the comment first, then the old lines, each address 0x1000 lower, and
        // CarCodeOffset added at the end of [Settings].
        const std::vector<std::string> oldLines = Lines(old), newLines = Lines(rewritten);
        // Two lines more: the comment at the top and CarCodeOffset, which the old text does not
        // have.
        ASSERT_EQ(newLines.size(), oldLines.size() + 2);
        EXPECT_EQ(newLines[0],
                  "; Made by Pitwright's address finder from Settings.ini, patch 0.7F." +
                      std::string(lineEnd));
        // How many lines of the new text have no counterpart up to here: 1 for the comment, and 2
        // once CarCodeOffset has been passed.
        std::size_t added = 1;
        for (std::size_t i = 0; i < oldLines.size(); ++i) {
            const std::string& line = newLines[i + added];
            std::string expected = oldLines[i];
            const std::size_t equals = expected.find('=');
            if (expected.starts_with("Offset_") || expected.starts_with("VersionOffset")) {
                // The value ends in front of the CR, if there is one, so the line end stays out of
                // the number and is kept. "VersionOffset=5FF000" is expected to become
                // "VersionOffset=5FE000".
                const std::size_t end = expected.find_first_of("\r\n");
                const auto value =
                    std::stoul(expected.substr(equals + 1, end - equals - 1), nullptr, 16);
                expected.replace(equals + 1, end - equals - 1, AddressText(value - 0x1000));
            }
            if (expected.starts_with("VersionTitle"))
                expected = "VersionTitle=0.7G" + std::string(lineEnd);
            EXPECT_EQ(line, expected) << i;
            // VersionTitle is the last key of [Settings] in this text, so the added line comes
            // right behind it.
            if (expected.starts_with("VersionTitle")) {
                EXPECT_EQ(newLines[i + added + 1], "CarCodeOffset=667D30" + std::string(lineEnd));
                ++added;
            }
        }

        // The comparison of lines shows that nothing else changed; reading the text back shows
        // that the new values arrive where the program looks for them.
        const PreviousBuild back = Parse(rewritten);
        EXPECT_EQ(back.versionOffset, 0x5FE000u);
        EXPECT_EQ(back.versionTitle, "0.7G");
        EXPECT_EQ(back.carCodeOffset, 0x667D30u);
        const FoundAddresses expected = FoundFor(build, -0x1000);
        ASSERT_EQ(back.cars.size(), expected.cars.size());
        for (std::size_t car = 0; car < back.cars.size(); ++car)
            EXPECT_EQ(back.cars[car].addresses, expected.cars[car].addresses) << car;
    }
}

TEST(RewriteSettingsTest, CarsLeftOutAreMarkedUnsupportedWithTheirOldAddresses) {
    // Car 1 is left out while cars 0 and 2 are found. Its name becomes 0, which marks it as
    // unsupported, and its addresses stay those of the old build instead of being moved by a shift
    // that was not confirmed for it.
    const std::string old = SettingsText(3);
    const PreviousBuild build = Parse(old);
    const PreviousBuild back =
        Parse(RewriteSettings(old, FoundFor(build, 0x10, {1}), 0x668D40, "new", "Settings.ini"));
    EXPECT_EQ(back.cars[0].name, "Car 0");
    EXPECT_EQ(back.cars[1].name, "0");
    EXPECT_EQ(back.cars[1].addresses, build.cars[1].addresses);
    EXPECT_EQ(back.cars[2].addresses[0].address, build.cars[2].addresses[0].address + 0x10);
}

// A car left out keeps its name as FormerName, which no lookup of the program reads; it keeps it
// through later searches that leave it out, gets it back when one finds it, and counts for no
// record size meanwhile: its addresses are those of a build before.
TEST(RewriteSettingsTest, ACarLeftOutKeepsItsNameUntilASearchFindsIt) {
    const std::string old = SettingsText(3);
    const PreviousBuild build = Parse(old);
    const std::string once =
        RewriteSettings(old, FoundFor(build, 0x10, {1}), 0x668D40, "one", "Settings.ini");
    const PreviousBuild afterOne = Parse(once);
    EXPECT_EQ(afterOne.cars[1].name, "0");
    EXPECT_EQ(afterOne.cars[1].formerName, "Car 1");
    EXPECT_FALSE(afterOne.cars[1].Supported());
    // The two supported cars lie two records apart. Car 1 stands between them in the file, but its
    // address is 0x10 behind theirs by now and would give a wrong distance.
    EXPECT_EQ(RecordSize(afterOne, ValueGroup::Engine), 0x2000) << "cars 0 and 2 only";

    // The second search starts from the rewritten text, where the name is already 0. The former
    // name must be carried over and not be replaced by that 0.
    const std::string twice =
        RewriteSettings(once, FoundFor(afterOne, 0x10, {1}), 0x668D40, "two", "one.ini");
    EXPECT_EQ(Parse(twice).cars[1].formerName, "Car 1");
    EXPECT_EQ(Parse(twice).cars[1].addresses, build.cars[1].addresses);

    // Now no car is left out. Car 1 moves by 0x20 from the address that it had at the start, since
    // both earlier rewrites left that alone.
    const std::string back =
        RewriteSettings(twice, FoundFor(Parse(twice), 0x20), 0x668D40, "three", "two.ini");
    const PreviousBuild found = Parse(back);
    EXPECT_EQ(found.cars[1].name, "Car 1");
    EXPECT_EQ(found.cars[1].formerName, "0");
    // The line itself has to go. The check before it cannot tell, because an absent key reads as
    // "0" as well.
    EXPECT_EQ(back.find("FormerName"), std::string::npos) << back;
    EXPECT_EQ(found.cars[1].addresses[0].address, build.cars[1].addresses[0].address + 0x20);
}

TEST(RewriteSettingsTest, SetsTheBuildKeysWhereverTheyStand) {
    struct Case {
        const char* name;
        std::string old;
        std::string rewritten;
    };
    const std::string comment = "; Made by Pitwright's address finder from old.ini, patch ";
    // What the cases have in common: a value is replaced within its line, so blanks around it
    // stay, while quotes go with the old value. A key that is absent is added after the last line
    // of its section that is not blank, in the order VersionOffset, VersionTitle, CarCodeOffset. A
    // text with no line end at all gets CR LF. The comment names the patch by the old title, or by
    // 0 where there was none.
    const Case cases[] = {
        {"every key given, in any case and with blanks",
         "[settings]\r\nversionoffset = 10 \r\nCarCodeOffset=\"5\"\r\nVersionTitle=A\r\n[XRT]",
         comment + "A.\r\n[settings]\r\nversionoffset = 20 \r\nCarCodeOffset=668D30\r\n"
                   "VersionTitle=B\r\n[XRT]"},
        {"keys missing from the section", "[Settings]\n; build keys\n\n[XRT]\n",
         comment + "0.\n[Settings]\n; build keys\nVersionOffset=20\nVersionTitle=B\n"
                   "CarCodeOffset=668D30\n\n[XRT]\n"},
        {"no Settings section", "[XRT]",
         comment + "0.\r\n[Settings]\r\nVersionOffset=20\r\nVersionTitle=B\r\n"
                   "CarCodeOffset=668D30\r\n[XRT]"},
        {"the byte order mark stays first", "\xEF\xBB\xBF[Settings]",
         "\xEF\xBB\xBF" + comment +
             "0.\r\n[Settings]\r\nVersionOffset=20\r\nVersionTitle=B\r\n"
             "CarCodeOffset=668D30"},
        // As for the lookup, a lone CR ends a line: B is a key of its own.
        {"a CR inside a title", "[Settings]\nVersionTitle=A\r\rB\n",
         comment + "A.\n[Settings]\nVersionTitle=B\r\rB\nVersionOffset=20\nCarCodeOffset=668D30\n"},
        // The lookup takes no value from a key line without "=", and nothing after it.
        {"a key without =", "[Settings]\r\nVersionOffset\r\nVersionOffset=5\r\n",
         comment + "0.\r\n[Settings]\r\nVersionOffset=20\r\nVersionOffset=5\r\n"
                   "VersionTitle=B\r\nCarCodeOffset=668D30\r\n"},
        // Lines in front of every section belong to none, and still to none after.
        {"no Settings section, keys in front of every section", "VersionTitle=A\n[XRT]\n",
         comment + "0.\nVersionTitle=A\n[Settings]\nVersionOffset=20\nVersionTitle=B\n"
                   "CarCodeOffset=668D30\n[XRT]\n"},
        {"the section that the lookup reads", "[Settings]\nX=1\n[Settings]\nVersionTitle=A\n",
         comment + "0.\n[Settings]\nX=1\nVersionOffset=20\nVersionTitle=B\n"
                   "CarCodeOffset=668D30\n[Settings]\nVersionTitle=A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No cars, just the new VersionOffset of 0x20, so that the keys of the build are all that
        // changes.
        FoundAddresses found{0x10, {},    0x20, CarCodeSearch(Snapshot{}, {}, std::nullopt),
                             0,    false, {}};
        EXPECT_EQ(RewriteSettings(c.old, found, 0x668D30, "B", "old.ini"), c.rewritten);
    }
}

TEST(BackupNameTest, TakesTheFirstFreeNameThatWindowsAllows) {
    struct Case {
        const char* title;
        std::set<std::string> taken;
        const char* name;
    };
    // The first number that is tried is 2, then 3 and so on. An empty title becomes "old".
    // Characters that Windows does not allow in a file name, and the tab, each become one
    // underscore, so the length of the title stays the same.
    const Case cases[] = {
        {"0.7F", {}, "Settings-0.7F.ini"},
        {"0.7F", {"Settings-0.7F.ini"}, "Settings-0.7F-2.ini"},
        {"0.7F", {"Settings-0.7F.ini", "Settings-0.7F-2.ini"}, "Settings-0.7F-3.ini"},
        {"", {}, "Settings-old.ini"},
        {"a<b>c:d\"e/f\\g|h?i*j\tk", {}, "Settings-a_b_c_d_e_f_g_h_i_j_k.ini"},
    };
    // The set stands in for the folder: a name counts as taken when it is in there.
    for (const Case& c : cases)
        EXPECT_EQ(
            BackupName(c.title, [&](const std::string& name) { return c.taken.contains(name); }),
            c.name);
}

// ---- The summary ----

TEST(SummaryTest, TellsWhatWasFoundAndWhatTheSelectedCarShows) {
    MovedBuild moved(SettingsText(3), 0x1000, 61);
    FoundAddresses found = FoundFor(moved.build, 0x1000, {2});
    // The shift and the addresses are changed together, because the summary prints the one and
    // reads the selected car's values at the others.
    found.cars[1].shift = 0x1010;
    for (CarAddress& address : found.cars[1].addresses)
        address.address += 0x10;
    // The values of another car, placed 0x10 further than the image's own copy of car 1. If the
    // summary read at the common shift instead of at the car's own addresses, it would show other
    // numbers.
    moved.image.PlaceCar(moved.build.cars[1], 0x1010, game_image::kCarValues[4]);

    const std::vector<std::string> lines =
        SummaryLines(found, 0x669D30, "XRT", moved.image.snapshot());
    // The marker's place is 0x5FF000 + 0x1000 = 600000. Car 1 has its own shift written out
    // because it differs from the common one in the first line; Car 0 has none.
    const std::vector<std::string> expected = {
        "The car values moved by +0x1000.",
        "No known values of the build before were found: every car was matched by plausibility "
        "only.",
        "Cars found (2): Car 0 (XFG), Car 1 (XRT) moved by +0x1010.",
        "Left out and written as unsupported (Name=0): Car 2 (RB4): its values fit no place.",
        "The version marker \"Live for Speed\" is at 600000.",
        "The selected car's code is at 669D30.",
        "With the new addresses the selected car Car 1 (XRT) shows: engine size 3.6, power 490, "
        "torque 460, powerband 8000, drive train 1, turbo code 12, engine layout 1, cylinders 6.",
    };
    EXPECT_EQ(lines, expected);
}

// The summary tells the cars that their known values found from those that plausibility alone
// did, what the known cars show of the table and of its records, and each value that differs.
TEST(SummaryTest, TellsWhatTheKnownValuesShowed) {
    struct Case {
        const char* name;
        Patch patch;
        std::vector<std::size_t> known;
        std::vector<std::string> lines; // up to the version marker's
    };
    // The last case shows that known values can miss without a refusal: the record of car 3 is
    // empty, the other six fit one shift by plausibility, and car 3 alone is left out. In the case
    // before, rims 0x40000 away make the two parts of a car move by 0x12340 and 0x52340, and from
    // there on each part is told with how it was found.
    const Case cases[] = {
        {"a power changed, and power and torque swapped",
         {.records = kEveryCar, .powerAndTorqueSwapped = true, .newPower = std::pair{1u, 252.0f}},
         {1, 2, 3},
         {"The car values moved by +0x12340.",
          "Within each car's record the values moved: Offset_HP by +0x4, Offset_Torque by -0x4.",
          "Cars found by their known values (3): Car 1 (XRT), Car 2 (RB4), Car 3 (FXO).",
          "Car 1 (XRT) was found by its other known values; these differ: power 252 (known 247).",
          "Left out and written as unsupported (Name=0): Car 0 (XFG): " + kOutside + "."}},
        {"a car added",
         {.records = kCarAdded},
         {0, 5},
         {"The car values moved by +0x12340.",
          "The cars found by their known values moved by different shifts: the car table gained, "
          "lost or reordered cars, and a car without known values is taken only between two of "
          "them that moved alike.",
          "Cars found by their known values (2): Car 0 (XFG), Car 5 (FO8) moved by +0x13340.",
          "Left out and written as unsupported (Name=0): Car 1 (XRT): the car table changed "
          "around it: XFG before it moved by +0x12340, FO8 after it by +0x13340.",
          "Left out and written as unsupported (Name=0): Car 2 (RB4): the car table changed "
          "around it: XFG before it moved by +0x12340, FO8 after it by +0x13340.",
          "Left out and written as unsupported (Name=0): Car 3 (FXO): the car table changed "
          "around it: XFG before it moved by +0x12340, FO8 after it by +0x13340.",
          "Left out and written as unsupported (Name=0): Car 4 (FZR): the car table changed "
          "around it: XFG before it moved by +0x12340, FO8 after it by +0x13340.",
          "Left out and written as unsupported (Name=0): Car 6 (UF1): " + kAmongOthers + ".",
          "Car 0 (XFG): engine values by their own known values, moved by +0x12340, rims by "
          "their own known values, moved by +0x12340.",
          "Car 5 (FO8): engine values by their own known values, moved by +0x13340."}},
        {"rims in a table of their own",
         {.records = kEveryCar, .rimTable = 0x40000},
         {0, 3},
         {"The car values moved by +0x12340.",
          "Cars found by their known values (2): Car 0 (XFG), Car 3 (FXO).",
          "Cars found by plausibility only (1): Car 1 (XRT).",
          "Left out and written as unsupported (Name=0): Car 2 (RB4): its rims: they moved apart "
          "from the engine values, and do not lie between two cars whose rims were found by "
          "their known values.",
          "Left out and written as unsupported (Name=0): Car 4 (FZR): " + kOutside + ".",
          "Left out and written as unsupported (Name=0): Car 5 (FO8): " + kOutside + ".",
          "Left out and written as unsupported (Name=0): Car 6 (UF1): " + kOutside + ".",
          "Car 0 (XFG): engine values by their own known values, moved by +0x12340, rims by "
          "their own known values, moved by +0x52340.",
          "Car 1 (XRT): engine values between two cars found by their known values that moved "
          "alike, moved by +0x12340."}},
        {"known values of no car found: the car is gone, its record empty",
         {.records = kCarGone},
         {3},
         {"The car values moved by +0x12340.", "No car was found by its known values.",
          "Cars found by plausibility only (6): Car 0 (XFG), Car 1 (XRT), Car 2 (RB4), Car 4 "
          "(FZR), Car 5 (FO8), Car 6 (UF1).",
          "Left out and written as unsupported (Name=0): Car 3 (FXO): its known values "
          "stand together nowhere in the game's memory."}},
    };
    const PreviousBuild build = Parse(SettingsText(7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameImage image = PatchedImage(build, c.patch);
        const auto result = SearchSnapshot(image.snapshot(), build, KnownCars(build, c.known));
        ASSERT_TRUE(result) << result.Reason();
        std::vector<std::string> lines = SummaryLines(*result, 0x668D30, "XRT", image.snapshot());
        // Cuts off the marker's line and what follows. Should the summary be shorter than
        // expected, this adds empty lines, and the comparison fails without reading beyond the
        // end.
        lines.resize(c.lines.size());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(SummaryTest, ShiftsReadAsSignedHexadecimal) {
    // The sign stands in front of the magnitude, so -0x40 does not appear as a large number of
    // eight or more digits, and no shift at all still has a plus.
    EXPECT_EQ(ShiftText(0x1234), "+0x1234");
    EXPECT_EQ(ShiftText(-0x40), "-0x40");
    EXPECT_EQ(ShiftText(0), "+0x0");
}

// The program's lookup of the car code reaches a section of another case: so does the summary.
TEST(SummaryTest, TheSelectedCarIsTheSectionThatItsCodeReaches) {
    MovedBuild moved(SettingsText(3), 0x1000, 62);
    FoundAddresses found = FoundFor(moved.build, 0x1000);
    // The game's code stays in capitals. The summary has to find the section all the same and to
    // print it as the file spells it.
    found.cars[1].section = "xrt";
    const std::vector<std::string> lines =
        SummaryLines(found, 0x669D30, "XRT", moved.image.snapshot());
    EXPECT_TRUE(lines.back().starts_with("With the new addresses the selected car Car 1 (xrt) "
                                         "shows: engine size "))
        << lines.back();
}

TEST(SummaryTest, ASelectedCarThatWasNotFoundIsSaidSo) {
    const PreviousBuild build = Parse(SettingsText(2));
    // The selected car is in the file but was left out. No value can be shown, so the empty
    // snapshot does no harm, and the closing line names the car by its code.
    const std::vector<std::string> lines =
        SummaryLines(FoundFor(build, 0, {1}), 0x668D30, "XRT", Snapshot{});
    EXPECT_EQ(lines.back(), "The selected car XRT is not among the cars found.");
}

} // namespace
