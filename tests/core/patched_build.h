#pragma once

// A model of a game build and of the patches that change it, drawn from random choices, whose
// truth is known: where each car's values are, in each build. It checks the address finder's
// promise on patches that no one wrote by hand: every car it finds is at its own addresses, and
// a car that it cannot tell is left out, never put on another car's values or another field.
// The core test draws it from seeds, the fuzz target from its input's bytes.
#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"
#include "address_finder/snapshot_search.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace patched_build {

// ---- Random choices ----

// Where the model's choices come from. Every choice is a number below a bound; 0 is always the
// plainest one, so that a short fuzz input, read as zeros after its end, is a plain build.
class Choices {
  public:
    virtual ~Choices() = default;
    // A number from 0 up to bound - 1.
    virtual std::uint64_t Below(std::uint64_t bound) = 0;

    // Rarely true for a choice of 0.
    bool Chance(unsigned percent) { return Below(100) >= 100 - percent; }
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
    }
    template <class Items> const auto& OneOf(const Items& items) {
        return items[static_cast<std::size_t>(Below(std::size(items)))];
    }
};

// The core test's choices: a seed.
class SeededChoices : public Choices {
  public:
    explicit SeededChoices(std::uint64_t seed) : random_(seed) {}
    std::uint64_t Below(std::uint64_t bound) override {
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(random_);
    }

  private:
    std::mt19937_64 random_;
};

// The fuzz target's choices: its input, as few bytes per choice as the bound needs, and zeros
// after its end.
class ByteChoices : public Choices {
  public:
    explicit ByteChoices(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Below(std::uint64_t bound) override;

  private:
    std::span<const std::uint8_t> bytes_;
};

// ---- A car and its values ----

inline constexpr std::size_t kEngineKeys = 10;
inline constexpr std::size_t kRimKeys = 29;
inline constexpr std::size_t kKeys = kEngineKeys + kRimKeys; // AddressKeys(), in its order

struct EngineValues {
    float engineSize = 0;
    float engineMax = 0;
    float power = 0;
    float torque = 0;
    float powerband = 0;
    std::uint8_t driveTrain = 0;
    std::uint8_t turbo = 0;
    std::uint8_t layout = 0;
    std::uint8_t cylinders = 0;
    std::uint8_t cylinderMax = 0;

    bool operator==(const EngineValues&) const = default;
};

// A car of the game, named by its three-letter code, with the values one build gives it.
struct Car {
    std::string code;
    EngineValues engine;
    std::array<float, kRimKeys> rims{};
};

// The bytes of one value (an index into AddressKeys()) as the game holds it.
std::vector<std::uint8_t> ValueBytes(const Car& car, std::size_t key);
// Every value of the two cars is the same: no value tells them apart.
bool Twins(const Car& a, const Car& b);

// ---- A build ----

// Where each value stands in its record: engine keys in the car's record, rims there too or in a
// rim record of their own.
struct RecordLayout {
    std::int64_t recordSize = 0;
    bool rimsApart = false;
    std::int64_t rimRecordSize = 0; // when the rims are apart
    std::array<std::int64_t, kKeys> offsets{};

    // The record size of the record that holds the key.
    std::int64_t RecordOf(std::size_t key) const;
    // The keys whose values share the record of this key.
    std::vector<std::size_t> KeysBeside(std::size_t key) const;
    // Whether a value of that width fits at the offset of the key's record, clear of every other
    // key's value but `except`.
    bool Free(std::size_t key, std::int64_t offset, std::size_t width,
              std::optional<std::size_t> except = std::nullopt) const;
};

// The writable region holds three blocks, in an order of the build's own; the read-only region
// holds the game's code, its constants and the version marker.
enum class Block : std::uint8_t { CarTable, RimTable, Misc, Constants, Marker };

// What the game keeps of its cars' defaults among its constants.
enum class Constants : std::uint8_t {
    None,
    Records,    // a copy of the table, laid out as the cars' records
    SideBySide, // each car's power, torque and powerband side by side, and its rims
};

// A car's record outside the table, among the writable blocks' other data.
struct RecordApart {
    std::size_t car = 0;
    std::int64_t gap = 0; // after what the misc block holds before it
};

// An old record left where the game no longer reads it: the values and layout of a build before.
struct StaleRecord {
    Car values;
    RecordLayout layout;
    std::int64_t gap = 0;
};

// An old value standing once more in its car's record.
struct Repeat {
    std::size_t car = 0;
    std::int64_t offset = 0; // in the car's record
    std::vector<std::uint8_t> bytes;
};

struct Build {
    std::uint32_t codeBase = 0x401000;
    std::vector<Car> cars;                            // every car any build held, by id
    std::vector<std::optional<std::size_t>> table;    // car id of each record; none: emptied
    std::vector<std::optional<std::size_t>> rimTable; // when the rims are apart; alongside
    std::vector<RecordApart> apart;
    RecordLayout layout;
    std::array<Block, 3> dataOrder = {Block::CarTable, Block::RimTable, Block::Misc};
    // Where each block would start in its region, but for the block before it ending later.
    std::int64_t tableWanted = 0x1000;
    std::int64_t rimTableWanted = 0x1000;
    std::int64_t miscWanted = 0x1000;
    std::int64_t constantsWanted = 0x1000;
    std::int64_t markerWanted = 0x100;
    std::int64_t codeTail = 0x1000;   // of the read-only region after its last block
    std::int64_t codeToData = 0x1000; // from the read-only region's end to the writable one
    std::int64_t dataTail = 0x1000;   // of the writable region after its last block
    Constants constants = Constants::None;
    std::size_t selectedCar = 0; // whose code the game holds
    std::vector<StaleRecord> stale;
    std::vector<Repeat> repeats;
    std::uint64_t noiseSeed = 0;
};

// Where the build keeps each thing.
struct Places {
    std::uint32_t codeBase = 0;
    std::int64_t codeSize = 0;
    std::uint32_t dataBase = 0;
    std::int64_t dataSize = 0;
    std::int64_t table = 0;
    std::int64_t rimTable = 0;
    std::int64_t misc = 0; // the car code, then the records apart, then the stale ones
    std::int64_t constants = 0;
    std::int64_t marker = 0;
    std::vector<std::int64_t> apart; // by build.apart
    std::vector<std::int64_t> stale; // by build.stale
};

Places PlacesOf(const Build& build);

// Where the build keeps each value of the car; nullopt when it holds no record of it.
std::optional<std::array<std::int64_t, kKeys>> KeyAddresses(const Build& build, std::size_t car);
// The same with the build's places worked out once.
std::optional<std::array<std::int64_t, kKeys>> KeyAddresses(const Build& build,
                                                            const Places& places, std::size_t car);

// The game's memory in that build: noise, the records and every decoy.
address_finder::Snapshot SnapshotOf(const Build& build);

// What the build keeps at an address, in words: "UF1's Offset_HP", "the stale record of ...".
std::string WhatHolds(const Build& build, std::int64_t address);

// ---- The previous build's Settings.ini ----

// A section of the file: a car and the keys it gives.
struct Section {
    std::size_t car = 0;           // id in Build::cars
    std::vector<std::size_t> keys; // indices into AddressKeys(), in order
};

std::string SettingsText(const Build& build, std::span<const Section> sections);

// What Pitwright kept of a car viewed on that build.
address_finder::KnownCar KnownValuesOf(const Build& build, const Section& section);

// ---- A patch ----

struct ShiftImage {
    std::int64_t by = 0;
};
struct MoveBlock {
    Block block = Block::CarTable;
    std::int64_t by = 0;
};
struct AddCars {
    std::size_t at = 0; // record, counted as before the patch
    std::vector<Car> cars;
};
struct RemoveCars {
    std::size_t at = 0;
    std::size_t count = 1;
    bool leaveEmpty = false; // the records stay, holding no car
};
struct ResizeRecord {
    bool rims = false; // the rim record, else the car's
    std::int64_t by = 0;
};
struct MoveField {
    std::size_t key = 0;
    std::int64_t to = 0;
};
struct SwapFields {
    std::size_t a = 0;
    std::size_t b = 0;
};
// A field inserted before `at`: every value from there on moves on, and the record grows.
struct InsertField {
    bool rims = false;
    std::int64_t at = 0;
    std::int64_t width = 4;
};
// A balancing patch raised one value of a car.
struct Balance {
    std::size_t car = 0;
    std::size_t key = 0;
    float by = 0;
};
// A new car that holds a car's old values, the old car's power and torque raised.
struct NewCarWithOldValues {
    std::size_t car = 0;
    std::size_t at = 0;
    std::string code;
    float raisedBy = 0;
};
struct StaleCopy {
    std::size_t car = 0;
    std::int64_t gap = 0;
};
// A value raised, and its old value kept at another offset of the car's record.
struct RepeatOld {
    std::size_t car = 0;
    std::size_t key = 0;
    float raisedBy = 0;
    std::int64_t at = 0;
};
struct KeepConstants {
    Constants kind = Constants::None;
};
// A car's record moved out of the table, its record left empty.
struct MoveApart {
    std::size_t car = 0;
    std::int64_t gap = 0;
};

using Op = std::variant<ShiftImage, MoveBlock, AddCars, RemoveCars, ResizeRecord, MoveField,
                        SwapFields, InsertField, Balance, NewCarWithOldValues, StaleCopy, RepeatOld,
                        KeepConstants, MoveApart>;

struct Patch {
    std::vector<Op> ops;
    std::uint64_t noiseSeed = 0;
};

// The build after the patch. An operation that no longer fits the build (a car it names is gone,
// a field would overlap another) changes nothing.
Build Applied(const Build& before, const Patch& patch);

// ---- A scenario, and its check ----

struct Scenario {
    Build before; // the build that the Settings.ini describes
    std::vector<Section> sections;
    std::vector<std::size_t> known; // car ids: the cars viewed on the build before
    // One patch, or a chain of two: the second searched with the file that the first search
    // wrote, and the values it found of the cars in keptAfterFirst as their known values.
    std::vector<Patch> patches;
    std::vector<std::size_t> keptAfterFirst;
    // No patch but a whole shift, every car known by values that tell it: every car must be found.
    bool everyCarFound = false;
};

// Draws a scenario; one in ten is a plain one that must find every car.
Scenario Generate(Choices& choices);

// Why a car was put where its values are not.
enum class Cause : std::uint8_t {
    Unexplained,
    // No evidence could tell, and no finder could be right.
    Twin, // the address is a car's whose values are all the same
    // The address is of the car's own record, and every car's record holds there what it holds
    // at the key: two fields that no value tells apart (two byte codes of 0 swapped, say).
    SameField,
    // The car is gone, and all of its old values stand where it was found (a stale copy of its
    // record, a new car with its values): just what a car moved out of the table leaves.
    Gone,
    // What the finder gets wrong today: a violation of one of these is counted and shown, and
    // fails only the strict check, until the finder is mended.
    PlausibilityAlone,    // no known car placed, and the patch moved more than one shift
    StaleSection,         // a section left out before, of an older build, placed among newer ones
    RimsWithoutEvidence,  // rims taken to move with the engine values that no known rims show
    LostAndGainedBetween, // between known cars that moved alike, a car was lost and one gained
    OldValuesInNewCar,    // a known car placed on a new car's record that holds its old values
    GoneOnSharedValues,   // a known car that is gone placed on a car that shares a few values
    StaleRecordChosen,    // a known car placed on a stale copy of its old record
    OnAnotherKnownValue,  // a key placed where another of the car's known values stands
    ByteCodeMoved,        // a byte code moved, and the finder keeps it where it was laid out
    FloatKeptInPlace,     // a float moved, and the finder keeps it where it was laid out
};

std::string CauseName(Cause cause);

// A car the finder put where its values are not.
struct Violation {
    std::size_t search = 1; // 1, or 2 in a chain
    std::string section;
    std::string key; // "" when the build holds no record of the car at all
    std::uint32_t found = 0;
    std::optional<std::int64_t> truth;
    std::string evidence; // what placed the group
    std::string holds;    // what the build keeps at the address found
    Cause cause = Cause::Unexplained;
};

struct Report {
    std::vector<Violation> violations;
    std::vector<std::string> problems; // a search that should have succeeded and did not
    std::size_t searches = 0;
    std::size_t refusals = 0;
    std::size_t found = 0;   // cars
    std::size_t leftOut = 0; // cars
    // The same for the scenarios that must find every car.
    std::size_t everyCarSearches = 0;
    std::size_t everyCarFound = 0;

    // A problem, or a violation of no known cause; strictly, of any cause but those no finder
    // could help.
    bool Broken(bool strict = false) const;
    void Add(const Report& other);
};

Report Check(const Scenario& scenario);

std::string Describe(const Scenario& scenario);
std::string Describe(const Violation& violation);
std::string Describe(const Report& report);

// The scenario with as much taken away as can be while `keeps` still holds for its report.
Scenario Minimized(Scenario scenario, const std::function<bool(const Report&)>& keeps);

} // namespace patched_build
