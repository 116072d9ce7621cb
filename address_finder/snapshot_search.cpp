#include "address_finder/snapshot_search.h"

#include "address_finder/byte_runs.h"
#include "address_finder/known_car_search.h"
#include "address_finder/summary.h"
#include "game_link/game_name.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

namespace address_finder {

namespace {

constexpr std::string_view kNoCarAddresses =
    "Settings.ini gives no car addresses to look for; no addresses were written.";
constexpr std::string_view kNothingFits = "No place in the game's memory fits the car values of "
                                          "Settings.ini; no addresses were written.";
constexpr std::string_view kFitsTooOften =
    "The car values of Settings.ini fit too many places to tell one; no addresses were written.";
constexpr std::string_view kNoMarker =
    "The version marker \"Live for Speed\" was not found; no addresses were written.";
constexpr std::string_view kUnorderedSnapshot =
    "The game's memory was not read in order; no addresses were written.";

// A car whose values fit more places than this in the image says nothing about the shift: its
// values are too common (only rims, say, which zero fill fits everywhere).
constexpr std::size_t kMostFits = 4096;

// One value of a car: where the new build keeps it if the car moved by no shift, and what it is.
struct Probe {
    std::int64_t address = 0;
    ValueKind kind = ValueKind::Rim;
};

// One car's values, whose distances from each other the new build keeps, and the shifts that move
// all of them onto plausible values.
struct Constellation {
    std::size_t car = 0;       // index into PreviousBuild::cars
    std::vector<Probe> probes; // the most telling first
    std::vector<std::int64_t> fits;
    bool fitsTooOften = false;
};

// Zero fills much of the image: cylinders and the floats refuse it, the other byte codes take it,
// and rim values take nearly anything.
int Telling(ValueKind kind) {
    constexpr std::array<ValueKind, 9> kMostTellingFirst = {
        ValueKind::Cylinders,    ValueKind::EngineSize, ValueKind::Power,
        ValueKind::Torque,       ValueKind::Powerband,  ValueKind::DriveTrain,
        ValueKind::EngineLayout, ValueKind::Turbo,      ValueKind::Rim};
    return static_cast<int>(std::ranges::find(kMostTellingFirst, kind) - kMostTellingFirst.begin());
}

// Where each key stands in a car's record of the new build, as the cars found by their known
// values show it: a key moved where they agree that it moved; unclear where they disagree, where
// its place is ambiguous in one of them, or, once any key is unclear or moved, where none of them
// shows it. Without them, every key stands where it was laid out.
class RecordLayout {
  public:
    explicit RecordLayout(const std::vector<KnownCarPlaces>& known) {
        std::set<std::size_t> unclear;
        std::map<std::size_t, std::set<std::int64_t>> seen;
        for (const KnownCarPlaces& car : known)
            for (const KeyPlace& key : car.keys) {
                if (key.finding == KeyFinding::Ambiguous) unclear.insert(key.key);
                if (key.finding == KeyFinding::AtPlace) seen[key.key].insert(0);
                if (key.finding == KeyFinding::Moved) seen[key.key].insert(key.moved);
            }
        for (const auto& [key, moves] : seen)
            if (moves.size() > 1) unclear.insert(key);
        for (const auto& [key, moves] : seen)
            if (!unclear.contains(key)) moved_[key] = *moves.begin();
        changed_ = !unclear.empty() ||
                   std::ranges::any_of(moved_, [](const auto& moved) { return moved.second != 0; });
    }

    // How far the key moved from where it was laid out; nullopt when that is unclear.
    std::optional<std::int64_t> Moved(std::size_t key) const {
        const auto found = moved_.find(key);
        if (found != moved_.end()) return found->second;
        if (changed_) return std::nullopt;
        return 0;
    }

    // The keys that moved, in key order.
    std::vector<MovedKey> Changes() const {
        std::vector<MovedKey> changes;
        for (const auto& [key, by] : moved_)
            if (by != 0) changes.push_back({key, by});
        return changes;
    }

    // The first of the section's keys whose place is unclear.
    std::optional<std::size_t> UnclearKey(const CarSection& section) const {
        for (const CarAddress& address : section.addresses)
            if (!Moved(address.key)) return address.key;
        return std::nullopt;
    }

  private:
    std::map<std::size_t, std::int64_t> moved_;
    bool changed_ = false;
};

// An unclear key is counted where it was laid out: the car is left out in the end.
Constellation ConstellationOf(std::size_t car, const CarSection& section,
                              const RecordLayout& layout) {
    Constellation constellation{car, {}, {}, false};
    for (const CarAddress& address : section.addresses)
        constellation.probes.push_back({address.address + layout.Moved(address.key).value_or(0),
                                        AddressKeys()[address.key].kind});
    std::ranges::stable_sort(constellation.probes, {},
                             [](const Probe& probe) { return Telling(probe.kind); });
    return constellation;
}

// Whether every value of the car from the `from`th on is plausible at the shift.
bool Fits(const Snapshot& snapshot, const Constellation& constellation, std::int64_t shift,
          std::size_t from = 0) {
    return std::all_of(constellation.probes.begin() + static_cast<std::ptrdiff_t>(from),
                       constellation.probes.end(), [&](const Probe& probe) {
                           return PlausibleAt(snapshot, probe.address + shift, probe.kind);
                       });
}

void RecordFit(Constellation& constellation, std::int64_t shift) {
    if (constellation.fitsTooOften) return;
    constellation.fits.push_back(shift);
    if (constellation.fits.size() <= kMostFits) return;
    constellation.fitsTooOften = true;
    constellation.fits.clear();
}

// Constellations whose first two values are of the same kinds at the same distance: a place is
// tried for all of them once its second value fits.
struct SecondValue {
    std::int64_t distance = 0; // from the first value
    ValueKind kind = ValueKind::Rim;

    bool operator==(const SecondValue&) const = default;
};

struct Pattern {
    ValueKind firstKind = ValueKind::Rim;
    std::optional<SecondValue> second;
    std::vector<Constellation*> members;
};

std::optional<SecondValue> SecondOf(const Constellation& constellation) {
    if (constellation.probes.size() < 2) return std::nullopt;
    const Probe& first = constellation.probes[0];
    const Probe& second = constellation.probes[1];
    return SecondValue{std::int64_t{second.address} - first.address, second.kind};
}

void AddToPattern(std::vector<Pattern>& patterns, Constellation& constellation) {
    const ValueKind firstKind = constellation.probes[0].kind;
    const std::optional<SecondValue> second = SecondOf(constellation);
    const auto found = std::ranges::find_if(patterns, [&](const Pattern& pattern) {
        return pattern.firstKind == firstKind && pattern.second == second;
    });
    if (found != patterns.end())
        found->members.push_back(&constellation);
    else
        patterns.push_back({firstKind, second, {&constellation}});
}

// The scans below call visit(address) for each place of a region where a pattern's first value
// fits, and its second one too; they stop when visit returns false, as no car looks any further.

// One place at a time, from offset `begin` up to `end`.
template <class Visit>
bool ScanOneByOne(const Snapshot& snapshot, const MemoryRegion& region, std::size_t begin,
                  std::size_t end, const Pattern& pattern, Visit&& visit) {
    const std::span<const std::uint8_t> bytes(region.bytes);
    const std::size_t width = ValueWidth(pattern.firstKind);
    for (std::size_t offset = begin; offset < end && offset + width <= bytes.size(); ++offset) {
        if (!PlausibleBytes(pattern.firstKind, bytes.subspan(offset, width))) continue;
        const std::int64_t address = std::int64_t{region.base} + static_cast<std::int64_t>(offset);
        const bool secondFits =
            !pattern.second ||
            PlausibleAt(snapshot, address + pattern.second->distance, pattern.second->kind);
        if (secondFits && !visit(address)) return false;
    }
    return true;
}

// Eight places at a time, where both values are byte codes and the second one lies in the region
// too: most words hold no place where both fit.
template <class Visit>
bool ScanWords(const MemoryRegion& region, std::size_t begin, std::size_t end,
               const Pattern& pattern, Visit&& visit) {
    const ByteRunTest first(PlausibleCodes(pattern.firstKind));
    const ByteRunTest second(PlausibleCodes(pattern.second->kind));
    const std::uint8_t* bytes = region.bytes.data();
    const std::int64_t distance = pattern.second->distance;
    for (std::size_t offset = begin; offset < end; offset += 8) {
        std::uint64_t both =
            first.In(LoadWord(bytes + offset)) &
            second.In(LoadWord(bytes + static_cast<std::int64_t>(offset) + distance));
        for (; both != 0; both &= both - 1)
            if (!visit(std::int64_t{region.base} + static_cast<std::int64_t>(offset) +
                       std::countr_zero(both) / 8))
                return false;
    }
    return true;
}

template <class Visit>
bool ScanRegion(const Snapshot& snapshot, const MemoryRegion& region, const Pattern& pattern,
                Visit&& visit) {
    const std::size_t size = region.bytes.size();
    const bool byteCodes = ValueWidth(pattern.firstKind) == 1 && pattern.second &&
                           ValueWidth(pattern.second->kind) == 1;
    if (!byteCodes) return ScanOneByOne(snapshot, region, 0, size, pattern, visit);
    // The whole words whose second values lie in the region too: from `begin` up to `end`.
    const std::int64_t distance = pattern.second->distance;
    const auto signedSize = static_cast<std::int64_t>(size);
    const std::int64_t begin = std::clamp<std::int64_t>(-distance, 0, signedSize);
    const std::int64_t words =
        std::max<std::int64_t>(0, (std::min(signedSize, signedSize - distance) - begin) / 8);
    const auto wordsBegin = static_cast<std::size_t>(begin);
    const auto wordsEnd = static_cast<std::size_t>(begin + 8 * words);
    return ScanOneByOne(snapshot, region, 0, wordsBegin, pattern, visit) &&
           ScanWords(region, wordsBegin, wordsEnd, pattern, visit) &&
           ScanOneByOne(snapshot, region, wordsEnd, size, pattern, visit);
}

// One pass per pattern over the snapshot finds every shift at which each car fits: a car can only
// fit where its first two values do.
void FindFits(const Snapshot& snapshot, std::vector<Constellation>& constellations) {
    std::vector<Pattern> patterns;
    for (Constellation& constellation : constellations)
        AddToPattern(patterns, constellation);
    for (const Pattern& pattern : patterns) {
        // The scan found the first two values plausible, at address 0 too, where PlausibleAt
        // finds none.
        const std::size_t checked = pattern.second ? 2 : 1;
        const std::int64_t lowest =
            std::min(std::int64_t{0}, pattern.second ? pattern.second->distance : 0);
        const auto tryMembers = [&](std::int64_t address) {
            if (address + lowest <= 0) return true;
            bool looking = false;
            for (Constellation* constellation : pattern.members) {
                const std::int64_t shift = address - constellation->probes[0].address;
                if (!constellation->fitsTooOften && Fits(snapshot, *constellation, shift, checked))
                    RecordFit(*constellation, shift);
                looking = looking || !constellation->fitsTooOften;
            }
            return looking;
        };
        for (const MemoryRegion& region : snapshot.regions)
            if (!ScanRegion(snapshot, region, pattern, tryMembers)) break;
    }
}

struct ShiftCount {
    std::int64_t shift = 0;
    std::size_t cars = 0;
};

// How many cars fit at each shift where a car that tells anything fits.
std::vector<ShiftCount> CountCars(const Snapshot& snapshot,
                                  const std::vector<Constellation>& constellations) {
    std::vector<std::int64_t> shifts;
    for (const Constellation& constellation : constellations)
        shifts.insert(shifts.end(), constellation.fits.begin(), constellation.fits.end());
    std::ranges::sort(shifts);
    std::vector<ShiftCount> counts;
    for (std::int64_t shift : shifts) {
        if (counts.empty() || counts.back().shift != shift) counts.push_back({shift, 0});
        ++counts.back().cars;
    }
    for (const Constellation& constellation : constellations)
        if (constellation.fitsTooOften)
            for (ShiftCount& count : counts)
                count.cars += Fits(snapshot, constellation, count.shift) ? 1 : 0;
    return counts;
}

// The size of the records of the car table, as the old build laid its cars out: the greatest
// common divisor of the distances between the cars' values of one key; 0 when no two cars give a
// value of the same key.
std::int64_t RecordSize(const PreviousBuild& previous) {
    std::map<std::size_t, std::vector<std::int64_t>> addressesOfKey;
    for (const CarSection& car : previous.cars)
        if (car.fault.empty())
            for (const CarAddress& address : car.addresses)
                addressesOfKey[address.key].push_back(address.address);
    std::int64_t size = 0;
    for (auto& [key, addresses] : addressesOfKey) {
        std::ranges::sort(addresses);
        for (std::size_t i = 1; i < addresses.size(); ++i)
            size = std::gcd(size, addresses[i] - addresses[i - 1]);
    }
    return size;
}

// Whether a shift lies a whole number of records from the common one, where the table's other
// records are.
bool OnAnotherRecord(std::int64_t shift, std::int64_t common, std::int64_t recordSize) {
    return recordSize > 0 && (shift - common) % recordSize == 0;
}

// A table that gained or lost a car fits as many cars one record up or down as where it is.
bool OneRecordApart(const std::vector<std::int64_t>& sortedShifts, std::int64_t recordSize) {
    return recordSize > 0 && std::ranges::any_of(sortedShifts, [&](std::int64_t shift) {
               return std::ranges::binary_search(sortedShifts, shift + recordSize);
           });
}

platform::Failure Refusal(std::string_view reason) {
    return {std::string(reason)};
}

std::string TiedRefusal(std::size_t places, bool oneRecordApart) {
    return "The car values fit " + std::to_string(places) + " places equally" +
           (oneRecordApart ? " (the car table may have gained or lost a car)" : "") +
           "; no addresses were written.";
}

// The shift at which the most cars fit, when one shift beats all others; else the refusal.
platform::Result<std::int64_t> CommonShift(const std::vector<ShiftCount>& counts,
                                           std::size_t carsLookedFor, std::int64_t recordSize) {
    if (counts.empty()) return Refusal(kNothingFits);
    const auto best = std::ranges::max_element(counts, {}, &ShiftCount::cars);
    // One car alone can fit somewhere by chance; a second car at the same shift tells the real
    // table. Only a file of one car has no second car to ask.
    if (best->cars < std::min<std::size_t>(2, carsLookedFor)) return Refusal(kNothingFits);
    std::vector<std::int64_t> tied; // in order, as the counts are
    for (const ShiftCount& count : counts)
        if (count.cars == best->cars) tied.push_back(count.shift);
    if (tied.size() > 1) return Refusal(TiedRefusal(tied.size(), OneRecordApart(tied, recordSize)));
    return best->shift;
}

// The bytes that cars' values take: another car's values are not there.
class TakenBytes {
  public:
    void Add(const CarOutcome& car) {
        for (const CarAddress& address : car.addresses)
            for (std::size_t i = 0; i < ValueWidth(AddressKeys()[address.key].kind); ++i)
                bytes_.insert(std::int64_t{address.address} + static_cast<std::int64_t>(i));
    }

    bool AnyTaken(const Constellation& constellation, std::int64_t shift) const {
        return std::ranges::any_of(constellation.probes, [&](const Probe& probe) {
            const std::int64_t first = probe.address + shift;
            const auto taken = bytes_.lower_bound(first);
            return taken != bytes_.end() &&
                   *taken < first + static_cast<std::int64_t>(ValueWidth(probe.kind));
        });
    }

  private:
    std::set<std::int64_t> bytes_;
};

// Where a car that does not fit at the common shift fits near it. A patch rebuilds the game, and
// the data between two of its tables grows or shrinks by what the patch added: far less than
// 1 MiB, while the whole image is tens of MiB. A wider reach lets chance fits in unrelated data
// compete. Within it, the car's values also fit on every other record of its table, those of the
// cars found and those of cars that the file does not name: none of them is its place.
struct PlacesNear {
    std::vector<std::int64_t> shifts;
    std::size_t onOtherRecords = 0; // places not taken, but a whole number of records away
};

PlacesNear NearPlaces(const Constellation& constellation, std::int64_t common,
                      std::int64_t recordSize, const TakenBytes& taken) {
    PlacesNear near;
    for (std::int64_t shift : constellation.fits) {
        if (shift < common - kOwnShiftReach || shift > common + kOwnShiftReach ||
            taken.AnyTaken(constellation, shift))
            continue;
        if (OnAnotherRecord(shift, common, recordSize))
            ++near.onOtherRecords;
        else
            near.shifts.push_back(shift);
    }
    return near;
}

// The car's addresses moved by the shift, each key as the layout moved it.
CarOutcome Moved(const CarSection& section, std::int64_t shift, const RecordLayout& layout) {
    CarOutcome outcome{section.section, section.name, shift, {}, {}, false, {}};
    for (const CarAddress& address : section.addresses)
        outcome.addresses.push_back(
            {address.key, static_cast<std::uint32_t>(address.address + shift +
                                                     layout.Moved(address.key).value_or(0))});
    return outcome;
}

CarOutcome LeftOut(const CarSection& section, std::string reason) {
    return {section.section, section.name, std::nullopt, {}, std::move(reason), false, {}};
}

std::string KeyName(std::size_t key) {
    return std::string(AddressKeys()[key].name);
}

std::string UnclearKeyReason(std::size_t key) {
    return "the cars found by their known values do not show where its " + KeyName(key) + " is now";
}

// A car with known values: where they stand, each key where its own value stands, and the keys
// whose values the patch changed where the layout puts them.
CarOutcome KnownCarOutcome(const Snapshot& snapshot, const CarSection& section,
                           const KnownCarPlaces& known, const RecordLayout& layout) {
    if (!known.traceable)
        return LeftOut(section, "its known values are too few, or too common in the game's "
                                "memory, to tell its place");
    if (known.places.empty())
        return LeftOut(section, "most of its known values stand together nowhere in the game's "
                                "memory");
    if (known.places.size() > 1)
        return LeftOut(section, "most of its known values stand together at " +
                                    std::to_string(known.places.size()) + " places");
    const std::int64_t shift = known.places.front();
    CarOutcome outcome{section.section, section.name, shift, {}, {}, true, {}};
    for (std::size_t i = 0; i < section.addresses.size(); ++i) {
        const CarAddress& old = section.addresses[i];
        const KeyPlace& place = known.keys[i];
        if (place.finding == KeyFinding::Ambiguous)
            return LeftOut(section, "its known " + KeyName(place.key) +
                                        " stands at more than one place of its record");
        std::optional<std::int64_t> moved = place.moved;
        if (place.finding == KeyFinding::AtPlace) moved = 0;
        if (place.finding == KeyFinding::Differs || place.finding == KeyFinding::NotKnown)
            moved = layout.Moved(place.key);
        if (!moved) return LeftOut(section, UnclearKeyReason(place.key));
        const std::int64_t address = old.address + shift + *moved;
        if (!PlausibleAt(snapshot, address, AddressKeys()[place.key].kind))
            return LeftOut(section, "its " + KeyName(place.key) +
                                        " holds no value the game could have where the cars "
                                        "found by their known values show it");
        outcome.addresses.push_back({place.key, static_cast<std::uint32_t>(address)});
        // Where the layout puts a key beyond the car's record, its value may stand there still.
        const auto value = std::ranges::find(known.known, place.key, &KnownValue::key);
        if (place.finding == KeyFinding::Differs && !StandsAt(snapshot, address, value->bytes))
            outcome.differing.push_back(*value);
    }
    return outcome;
}

// The car table as the cars found by their known values show it. The cars of one table sit a
// whole number of records apart; a car whose record moved out of the table sits elsewhere.
struct CarTable {
    // A car of the table found by its known values: where its values were laid out, and how far
    // they moved.
    struct Member {
        std::int64_t position = 0; // its lowest old address
        std::int64_t shift = 0;
        const CarSection* section = nullptr;
    };

    std::int64_t shift = 0;
    std::vector<Member> known; // by position
    bool Changed() const {
        return std::ranges::any_of(known, [&](const Member& car) { return car.shift != shift; });
    }
};

std::int64_t LowestAddress(const CarSection& section) {
    return std::ranges::min(section.addresses, {}, &CarAddress::address).address;
}

// What tells a shift's table: its place within a record.
std::int64_t TableOf(std::int64_t shift, std::int64_t recordSize) {
    if (recordSize <= 0) return shift;
    return (shift % recordSize + recordSize) % recordSize;
}

// Which known cars make the car table, and its shift.
class KnownTable {
  public:
    KnownTable(const Snapshot& snapshot, const std::vector<Constellation>& constellations,
               std::int64_t recordSize)
        : snapshot_(snapshot), constellations_(constellations), recordSize_(recordSize) {}

    // The table of the most known cars; at equal numbers, that of the most cars that fit. Where
    // that too is equal, every known car counts as one of the table.
    CarTable Of(const PreviousBuild& previous, const std::vector<KnownCarPlaces>& known) const {
        std::map<std::int64_t, std::vector<CarTable::Member>> tables;
        for (const KnownCarPlaces& car : known)
            if (car.places.size() == 1) {
                const CarSection& section = previous.cars[car.car];
                tables[TableOf(car.places.front(), recordSize_)].push_back(
                    {LowestAddress(section), car.places.front(), &section});
            }
        std::vector<const std::vector<CarTable::Member>*> best;
        std::pair<std::size_t, std::size_t> bestRank{0, 0};
        for (const auto& [ignored, cars] : tables) {
            const std::pair rank{cars.size(), MostFitting(cars)};
            if (rank > bestRank) best.clear(), bestRank = rank;
            if (rank == bestRank) best.push_back(&cars);
        }
        CarTable table;
        for (const auto& [ignored, cars] : tables)
            if (best.size() > 1 || best.front() == &cars)
                table.known.insert(table.known.end(), cars.begin(), cars.end());
        std::ranges::sort(table.known, {}, &CarTable::Member::position);
        table.shift = MainShift(table.known);
        return table;
    }

  private:
    std::size_t Fitting(std::int64_t shift) const {
        return static_cast<std::size_t>(std::ranges::count_if(
            constellations_, [&](const Constellation& c) { return Fits(snapshot_, c, shift); }));
    }

    // How many cars fit at the shift of any of the known cars, at most.
    std::size_t MostFitting(const std::vector<CarTable::Member>& cars) const {
        std::size_t most = 0;
        for (const CarTable::Member& car : cars)
            most = std::max(most, Fitting(car.shift));
        return most;
    }

    // The shift of the most known cars; at equal numbers, of the most cars that fit; then that
    // of the first records, which a car gained or lost further on leaves where they are.
    std::int64_t MainShift(const std::vector<CarTable::Member>& known) const {
        std::map<std::int64_t, std::size_t> cars;
        for (const CarTable::Member& car : known)
            ++cars[car.shift];
        std::int64_t main = known.front().shift;
        std::pair<std::size_t, std::size_t> mainRank{0, 0};
        for (const CarTable::Member& car : known) {
            const std::pair rank{cars[car.shift], Fitting(car.shift)};
            if (rank > mainRank) main = car.shift, mainRank = rank;
        }
        return main;
    }

    const Snapshot& snapshot_;
    const std::vector<Constellation>& constellations_;
    std::int64_t recordSize_;
};

// The cars that do not fit at the table's shift, and where each fits near it.
class CarsApart {
  public:
    CarsApart(const PreviousBuild& previous, std::vector<const Constellation*> searched,
              const RecordLayout& layout)
        : previous_(previous), searched_(std::move(searched)), layout_(layout),
          near_(previous.cars.size()) {}

    void Add(std::size_t car, PlacesNear near) { near_[car] = std::move(near); }

    CarOutcome Outcome(std::size_t car) const {
        const CarSection& section = previous_.cars[car];
        const Constellation* constellation = searched_[car];
        if (!section.fault.empty()) return LeftOut(section, section.fault);
        if (!constellation) return LeftOut(section, "it gives no addresses");
        if (constellation->fitsTooOften)
            return LeftOut(section, "its values fit too many places to tell its own");
        const std::vector<std::int64_t>& shifts = near_[car]->shifts;
        if (shifts.empty())
            return LeftOut(section,
                           near_[car]->onOtherRecords > 0
                               ? "its values fit only other records of the car table (the table "
                                 "may have gained or lost a car)"
                               : "its values fit no place near the other cars");
        if (shifts.size() > 1)
            return LeftOut(section, "its values fit " + std::to_string(shifts.size()) +
                                        " places near the other cars equally");
        if (const CarSection* other = AlsoFitting(car, shifts.front()))
            return LeftOut(section, "its values fit one place near the other cars, where the "
                                    "values of " +
                                        other->section + " fit too");
        return Moved(section, shifts.front(), layout_);
    }

  private:
    // Another car apart whose values fit where the car's would be: the place is neither's,
    // whichever of them the file names first.
    const CarSection* AlsoFitting(std::size_t car, std::int64_t shift) const {
        TakenBytes place;
        place.Add(Moved(previous_.cars[car], shift, layout_));
        for (std::size_t other = 0; other < near_.size(); ++other) {
            if (other == car || !near_[other]) continue;
            const std::vector<std::int64_t>& shifts = near_[other]->shifts;
            if (std::ranges::any_of(
                    shifts, [&](std::int64_t at) { return place.AnyTaken(*searched_[other], at); }))
                return &previous_.cars[other];
        }
        return nullptr;
    }

    const PreviousBuild& previous_;
    std::vector<const Constellation*> searched_; // by car; nullptr where it cannot be searched
    const RecordLayout& layout_;
    std::vector<std::optional<PlacesNear>> near_; // by car, for those searched apart
};

// Every car's outcome, decided in turn: the cars with known values where those stand; the cars
// without at the table's shift, or, where the table changed, only between two known cars at one
// shift; then the others at a place of their own near the table that no other car takes or may
// take.
class CarPlacement {
  public:
    CarPlacement(const Snapshot& snapshot, const PreviousBuild& previous,
                 const std::vector<Constellation>& constellations, const RecordLayout& layout)
        : snapshot_(snapshot), previous_(previous), constellations_(constellations),
          layout_(layout), outcomes_(previous.cars.size()) {}

    void PlaceKnownCars(const std::vector<KnownCarPlaces>& known) {
        for (const KnownCarPlaces& car : known) {
            Take(KnownCarOutcome(snapshot_, previous_.cars[car.car], car, layout_), car.car);
            if (outcomes_[car.car]->Found()) knownBytes_.Add(*outcomes_[car.car]);
        }
    }

    // Each car without known values whose values fit at the shift, where no known car is.
    void PlaceAtShift(std::int64_t shift) {
        for (const Constellation& constellation : constellations_) {
            const std::size_t car = constellation.car;
            if (outcomes_[car]) continue;
            if (const auto key = layout_.UnclearKey(previous_.cars[car])) {
                Take(LeftOut(previous_.cars[car], UnclearKeyReason(*key)), car);
                continue;
            }
            if (Fits(snapshot_, constellation, shift) &&
                !knownBytes_.AnyTaken(constellation, shift))
                Take(Moved(previous_.cars[car], shift, layout_), car);
        }
    }

    // Each car without known values, where the table changed: only between two known cars of the
    // table at one shift.
    void PlaceBetweenKnownCars(const CarTable& table) {
        for (const Constellation& constellation : constellations_)
            if (!outcomes_[constellation.car])
                Take(BetweenKnownCars(constellation, table), constellation.car);
    }

    std::vector<CarOutcome> Outcomes(std::int64_t shift, std::int64_t recordSize) {
        std::vector<const Constellation*> searched(previous_.cars.size(), nullptr);
        for (const Constellation& constellation : constellations_)
            searched[constellation.car] = &constellation;
        CarsApart apart(previous_, searched, layout_);
        for (const Constellation& constellation : constellations_)
            if (!outcomes_[constellation.car] && !constellation.fitsTooOften)
                apart.Add(constellation.car, NearPlaces(constellation, shift, recordSize, taken_));
        std::vector<CarOutcome> cars;
        for (std::size_t car = 0; car < previous_.cars.size(); ++car)
            cars.push_back(outcomes_[car] ? std::move(*outcomes_[car]) : apart.Outcome(car));
        return cars;
    }

  private:
    void Take(CarOutcome outcome, std::size_t car) {
        if (outcome.Found()) taken_.Add(outcome);
        outcomes_[car] = std::move(outcome);
    }

    CarOutcome BetweenKnownCars(const Constellation& constellation, const CarTable& table) const {
        const CarSection& section = previous_.cars[constellation.car];
        const std::int64_t position = LowestAddress(section);
        const auto above = std::ranges::find_if(
            table.known, [&](const CarTable::Member& car) { return car.position > position; });
        const auto below = std::ranges::find_if(
            table.known.rbegin(), table.known.rend(),
            [&](const CarTable::Member& car) { return car.position < position; });
        if (above == table.known.end() || below == table.known.rend())
            return LeftOut(section, "the car table changed, and it does not lie between two cars "
                                    "found by their known values");
        if (above->shift != below->shift)
            return LeftOut(section, "the car table changed around it: " + below->section->section +
                                        " before it moved by " + ShiftText(below->shift) + ", " +
                                        above->section->section + " after it by " +
                                        ShiftText(above->shift));
        if (const auto key = layout_.UnclearKey(section))
            return LeftOut(section, UnclearKeyReason(*key));
        if (!Fits(snapshot_, constellation, below->shift) ||
            knownBytes_.AnyTaken(constellation, below->shift))
            return LeftOut(section, "its values do not fit between " + below->section->section +
                                        " and " + above->section->section + ", which moved by " +
                                        ShiftText(below->shift));
        return Moved(section, below->shift, layout_);
    }

    const Snapshot& snapshot_;
    const PreviousBuild& previous_;
    const std::vector<Constellation>& constellations_;
    const RecordLayout& layout_;
    std::vector<std::optional<CarOutcome>> outcomes_; // by car, once decided
    TakenBytes knownBytes_;                           // of the cars found by their known values
    TakenBytes taken_;                                // of every car found
};

// The place that holds the version marker nearest to where it is expected; at equal distance the
// lower one.
std::optional<std::uint32_t> NearestMarker(const Snapshot& snapshot, std::int64_t expected) {
    std::optional<std::uint32_t> nearest;
    std::uint64_t nearestDistance = 0;
    for (const MemoryRegion& region : snapshot.regions) {
        const auto* begin = region.bytes.data();
        const auto* end = begin + region.bytes.size();
        for (const auto* at = begin; end - at >= std::ssize(game_link::kGameName); ++at) {
            // memchr skips to each place where the marker may start faster than any search.
            at = static_cast<const std::uint8_t*>(
                std::memchr(at, game_link::kGameName[0], static_cast<std::size_t>(end - at)));
            if (!at || end - at < std::ssize(game_link::kGameName)) break;
            if (std::memcmp(at, game_link::kGameName.data(), game_link::kGameName.size()) != 0)
                continue;
            const std::int64_t address = std::int64_t{region.base} + (at - begin);
            const auto distance = static_cast<std::uint64_t>(
                address > expected ? address - expected : expected - address);
            if (nearest && distance >= nearestDistance) continue;
            nearest = static_cast<std::uint32_t>(address);
            nearestDistance = distance;
        }
    }
    return nearest;
}

// An old address moved by the shift, if it is still an address.
std::optional<std::uint32_t> MovedAddress(std::uint32_t address, std::int64_t shift) {
    const std::int64_t moved = address + shift;
    if (moved < 0 || moved > std::int64_t{0xFFFFFFFF}) return std::nullopt;
    return static_cast<std::uint32_t>(moved);
}

std::vector<std::string> SectionNames(const PreviousBuild& previous) {
    std::vector<std::string> names;
    for (const CarSection& car : previous.cars)
        names.push_back(car.section);
    return names;
}

bool Searchable(const CarSection& section) {
    return section.fault.empty() && !section.addresses.empty();
}

} // namespace

bool PlausibleAt(const Snapshot& snapshot, std::int64_t address, ValueKind kind) {
    // Address 0 is how Settings.ini says that a car lacks the value: none is found there.
    if (address <= 0) return false;
    const auto bytes = snapshot.Bytes(static_cast<std::uint64_t>(address), ValueWidth(kind));
    return bytes && PlausibleBytes(kind, *bytes);
}

platform::Result<FoundAddresses> SearchSnapshot(const Snapshot& snapshot,
                                                const PreviousBuild& previous,
                                                std::span<const KnownCar> known) {
    if (!IsWellFormed(snapshot)) return Refusal(kUnorderedSnapshot);
    if (std::ranges::none_of(previous.cars, Searchable)) return Refusal(kNoCarAddresses);
    const std::int64_t recordSize = RecordSize(previous);
    const std::vector<KnownCarPlaces> knownCars =
        PlaceKnownCars(snapshot, previous, known, recordSize);
    const RecordLayout layout(knownCars);
    std::vector<Constellation> constellations;
    for (std::size_t car = 0; car < previous.cars.size(); ++car)
        if (Searchable(previous.cars[car]))
            constellations.push_back(ConstellationOf(car, previous.cars[car], layout));
    FindFits(snapshot, constellations);

    CarPlacement placement(snapshot, previous, constellations, layout);
    placement.PlaceKnownCars(knownCars);
    std::int64_t shift = 0;
    bool tableChanged = false;
    if (std::ranges::any_of(knownCars,
                            [](const KnownCarPlaces& car) { return car.places.size() == 1; })) {
        const CarTable table =
            KnownTable(snapshot, constellations, recordSize).Of(previous, knownCars);
        shift = table.shift;
        tableChanged = table.Changed();
        if (tableChanged)
            placement.PlaceBetweenKnownCars(table);
        else
            placement.PlaceAtShift(shift);
    } else {
        if (std::ranges::all_of(constellations, &Constellation::fitsTooOften))
            return Refusal(kFitsTooOften);
        const auto common =
            CommonShift(CountCars(snapshot, constellations), constellations.size(), recordSize);
        if (!common) return Refusal(common.Reason());
        shift = *common;
        placement.PlaceAtShift(shift);
    }

    const std::optional<std::uint32_t> marker =
        NearestMarker(snapshot, std::int64_t{previous.versionOffset} + shift);
    if (!marker) return Refusal(kNoMarker);

    FoundAddresses found{shift,
                         placement.Outcomes(shift, recordSize),
                         *marker,
                         CarCodeSearch(snapshot, SectionNames(previous),
                                       MovedAddress(previous.carCodeOffset, shift)),
                         knownCars.size(),
                         tableChanged,
                         layout.Changes()};
    return found;
}

} // namespace address_finder
