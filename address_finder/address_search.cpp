#include "address_finder/address_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <variant>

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

// One value of a car: where the old build kept it and what it is.
struct Probe {
    std::uint32_t address = 0;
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

Constellation ConstellationOf(std::size_t car, const CarSection& section) {
    Constellation constellation{car, {}, {}, false};
    for (const CarAddress& address : section.addresses)
        constellation.probes.push_back({address.address, AddressKeys()[address.key].kind});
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

// Eight bytes at once, the first one lowest.
std::uint64_t LoadWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int i = 7; i >= 0; --i)
            word = word << 8 | bytes[i];
    }
    return word;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kTopBits = kEachByte * 0x80;

// The byte codes of one kind, tested eight bytes at a time: for each byte, whether its value lies
// in one of the kind's runs of codes (ends at most 127), with no carry from one byte into the next.
class CodeTest {
  public:
    explicit CodeTest(ValueKind kind) {
        // No kind has more than two runs; a missing one, from 1 up to 0, holds no byte.
        std::array<ByteRange, 2> runs = {ByteRange{1, 0}, ByteRange{1, 0}};
        const std::span<const ByteRange> codes = PlausibleCodes(kind);
        std::copy_n(codes.begin(), std::min(codes.size(), runs.size()), runs.begin());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            atMostHigh_[i] = kEachByte * (0x80u + runs[i].high);
            atLeastLow_[i] = kEachByte * (0x80u - runs[i].low);
        }
    }

    // The bytes of the word that hold a plausible code: the top bit of each is set.
    std::uint64_t In(std::uint64_t word) const {
        const std::uint64_t low7 = word & (kEachByte * 0x7F);
        // The top bit of a byte of (atMostHigh - low7) is set when its value is at most the run's
        // high end; of (low7 + atLeastLow) when it is at least the low end.
        const std::uint64_t inRuns = ((atMostHigh_[0] - low7) & (low7 + atLeastLow_[0])) |
                                     ((atMostHigh_[1] - low7) & (low7 + atLeastLow_[1]));
        return inRuns & ~word & kTopBits;
    }

  private:
    std::array<std::uint64_t, 2> atMostHigh_{};
    std::array<std::uint64_t, 2> atLeastLow_{};
};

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
    const CodeTest first(pattern.firstKind);
    const CodeTest second(pattern.second->kind);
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
        // The scan found the first two values plausible.
        const std::size_t checked = pattern.second ? 2 : 1;
        const auto tryMembers = [&](std::int64_t address) {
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

std::string TiedRefusal(std::size_t places, bool oneRecordApart) {
    return "The car values fit " + std::to_string(places) + " places equally" +
           (oneRecordApart ? " (the car table may have gained or lost a car)" : "") +
           "; no addresses were written.";
}

// The shift at which the most cars fit, when one shift beats all others; else the refusal.
std::variant<std::int64_t, std::string> CommonShift(const std::vector<ShiftCount>& counts,
                                                    std::size_t carsLookedFor,
                                                    std::int64_t recordSize) {
    if (counts.empty()) return std::string(kNothingFits);
    const auto best = std::ranges::max_element(counts, {}, &ShiftCount::cars);
    // One car alone can fit somewhere by chance; a second car at the same shift tells the real
    // table. Only a file of one car has no second car to ask.
    if (best->cars < std::min<std::size_t>(2, carsLookedFor)) return std::string(kNothingFits);
    std::vector<std::int64_t> tied; // in order, as the counts are
    for (const ShiftCount& count : counts)
        if (count.cars == best->cars) tied.push_back(count.shift);
    if (tied.size() > 1) return TiedRefusal(tied.size(), OneRecordApart(tied, recordSize));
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

CarOutcome Moved(const CarSection& section, std::int64_t shift) {
    CarOutcome outcome{section.section, section.name, shift, {}, {}};
    for (const CarAddress& address : section.addresses)
        outcome.addresses.push_back(
            {address.key, static_cast<std::uint32_t>(address.address + shift)});
    return outcome;
}

CarOutcome LeftOut(const CarSection& section, std::string reason) {
    return {section.section, section.name, std::nullopt, {}, std::move(reason)};
}

// The cars that do not fit at the common shift, and where each fits near it.
class CarsApart {
  public:
    CarsApart(const PreviousBuild& previous, std::vector<const Constellation*> searched)
        : previous_(previous), searched_(std::move(searched)), near_(previous.cars.size()) {}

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
        return Moved(section, shifts.front());
    }

  private:
    // Another car apart whose values fit where the car's would be: the place is neither's,
    // whichever of them the file names first.
    const CarSection* AlsoFitting(std::size_t car, std::int64_t shift) const {
        TakenBytes place;
        place.Add(Moved(previous_.cars[car], shift));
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
    std::vector<const Constellation*> searched_;  // by car; nullptr where it cannot be searched
    std::vector<std::optional<PlacesNear>> near_; // by car, for those searched apart
};

// Every car's outcome: the cars at the common shift, then the others at a place of their own
// near it that no other car takes or may take.
std::vector<CarOutcome> CarOutcomes(const Snapshot& snapshot, const PreviousBuild& previous,
                                    const std::vector<Constellation>& constellations,
                                    std::int64_t common, std::int64_t recordSize) {
    std::vector<const Constellation*> searched(previous.cars.size(), nullptr);
    for (const Constellation& constellation : constellations)
        searched[constellation.car] = &constellation;
    std::vector<std::optional<CarOutcome>> outcomes(previous.cars.size());
    TakenBytes taken;
    for (const Constellation& constellation : constellations) {
        if (!Fits(snapshot, constellation, common)) continue;
        outcomes[constellation.car] = Moved(previous.cars[constellation.car], common);
        taken.Add(*outcomes[constellation.car]);
    }
    CarsApart apart(previous, searched);
    for (const Constellation& constellation : constellations)
        if (!outcomes[constellation.car] && !constellation.fitsTooOften)
            apart.Add(constellation.car, NearPlaces(constellation, common, recordSize, taken));
    std::vector<CarOutcome> cars;
    for (std::size_t car = 0; car < previous.cars.size(); ++car)
        cars.push_back(outcomes[car] ? std::move(*outcomes[car]) : apart.Outcome(car));
    return cars;
}

// The place that holds the version marker nearest to where it is expected; at equal distance the
// lower one.
std::optional<std::uint32_t> NearestMarker(const Snapshot& snapshot, std::int64_t expected) {
    std::optional<std::uint32_t> nearest;
    std::uint64_t nearestDistance = 0;
    for (const MemoryRegion& region : snapshot.regions) {
        const auto* begin = region.bytes.data();
        const auto* end = begin + region.bytes.size();
        for (const auto* at = begin; end - at >= std::ssize(kVersionMarker); ++at) {
            // memchr skips to each place where the marker may start faster than any search.
            at = static_cast<const std::uint8_t*>(
                std::memchr(at, kVersionMarker[0], static_cast<std::size_t>(end - at)));
            if (!at || end - at < std::ssize(kVersionMarker)) break;
            if (std::memcmp(at, kVersionMarker.data(), kVersionMarker.size()) != 0) continue;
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

SearchResult Refusal(std::string_view reason) {
    return {std::nullopt, std::string(reason)};
}

} // namespace

bool PlausibleAt(const Snapshot& snapshot, std::int64_t address, ValueKind kind) {
    if (address < 0) return false;
    const auto bytes = snapshot.Bytes(static_cast<std::uint64_t>(address), ValueWidth(kind));
    return bytes && PlausibleBytes(kind, *bytes);
}

SearchResult FindAddresses(const Snapshot& snapshot, const PreviousBuild& previous) {
    if (!IsWellFormed(snapshot)) return Refusal(kUnorderedSnapshot);
    std::vector<Constellation> constellations;
    for (std::size_t car = 0; car < previous.cars.size(); ++car) {
        const CarSection& section = previous.cars[car];
        if (section.fault.empty() && !section.addresses.empty())
            constellations.push_back(ConstellationOf(car, section));
    }
    if (constellations.empty()) return Refusal(kNoCarAddresses);

    FindFits(snapshot, constellations);
    if (std::ranges::all_of(constellations, &Constellation::fitsTooOften))
        return Refusal(kFitsTooOften);
    const std::int64_t recordSize = RecordSize(previous);
    const auto common =
        CommonShift(CountCars(snapshot, constellations), constellations.size(), recordSize);
    if (const auto* refusal = std::get_if<std::string>(&common)) return Refusal(*refusal);
    const std::int64_t shift = std::get<std::int64_t>(common);

    const std::optional<std::uint32_t> marker =
        NearestMarker(snapshot, std::int64_t{previous.versionOffset} + shift);
    if (!marker) return Refusal(kNoMarker);

    FoundAddresses found{shift, CarOutcomes(snapshot, previous, constellations, shift, recordSize),
                         *marker,
                         CarCodeSearch(snapshot, SectionNames(previous),
                                       MovedAddress(previous.carCodeOffset, shift))};
    return {std::move(found), {}};
}

} // namespace address_finder
