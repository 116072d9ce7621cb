#include "address_finder/plausible_fits.h"

#include "address_finder/byte_runs.h"

#include <algorithm>
#include <array>
#include <bit>

namespace address_finder {

namespace {

constexpr std::string_view kNothingFits = "No place in the game's memory fits the car values of "
                                          "Settings.ini; no addresses were written.";

// A car whose values fit more places than this in the image says nothing about the shift: its
// values are too common (only rims, say, which zero fill fits everywhere).
constexpr std::size_t kMostFits = 4096;

// Zero fills much of the image: cylinders and the floats refuse it, the other byte codes take it,
// and rim values take nearly anything.
int Telling(ValueKind kind) {
    constexpr std::array<ValueKind, 9> kMostTellingFirst = {
        ValueKind::Cylinders,    ValueKind::EngineSize, ValueKind::Power,
        ValueKind::Torque,       ValueKind::Powerband,  ValueKind::DriveTrain,
        ValueKind::EngineLayout, ValueKind::Turbo,      ValueKind::Rim};
    return static_cast<int>(std::ranges::find(kMostTellingFirst, kind) - kMostTellingFirst.begin());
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

} // namespace

bool PlausibleAt(const Snapshot& snapshot, std::int64_t address, ValueKind kind) {
    // Address 0 is how Settings.ini says that a car lacks the value: none is found there.
    if (address <= 0) return false;
    const auto bytes =
        snapshot.WritableBytes(static_cast<std::uint64_t>(address), ValueWidth(kind));
    return bytes && PlausibleBytes(kind, *bytes);
}

Constellation ConstellationOf(std::size_t car, std::span<const CarAddress> addresses,
                              const std::function<std::int64_t(const CarAddress&)>& moved) {
    Constellation constellation{car, {}, {}, false};
    for (const CarAddress& address : addresses)
        constellation.probes.push_back(
            {address.address + moved(address), AddressKeys()[address.key].kind});
    std::ranges::stable_sort(constellation.probes, {},
                             [](const Probe& probe) { return Telling(probe.kind); });
    return constellation;
}

bool Fits(const Snapshot& snapshot, const Constellation& constellation, std::int64_t shift,
          std::size_t from) {
    return std::all_of(constellation.probes.begin() + static_cast<std::ptrdiff_t>(from),
                       constellation.probes.end(), [&](const Probe& probe) {
                           return PlausibleAt(snapshot, probe.address + shift, probe.kind);
                       });
}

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
            if (region.writable && !ScanRegion(snapshot, region, pattern, tryMembers)) break;
    }
}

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

platform::Result<std::int64_t> CommonShift(const std::vector<ShiftCount>& counts,
                                           std::size_t carsLookedFor, std::int64_t recordSize) {
    if (counts.empty()) return platform::Failure{std::string(kNothingFits)};
    const auto best = std::ranges::max_element(counts, {}, &ShiftCount::cars);
    // One car alone can fit somewhere by chance; a second car at the same shift tells the real
    // table. Only a file of one car has no second car to ask.
    if (best->cars < std::min<std::size_t>(2, carsLookedFor))
        return platform::Failure{std::string(kNothingFits)};
    std::vector<std::int64_t> tied; // in order, as the counts are
    for (const ShiftCount& count : counts)
        if (count.cars == best->cars) tied.push_back(count.shift);
    if (tied.size() > 1)
        return platform::Failure{
            std::string(TiedRefusal(tied.size(), OneRecordApart(tied, recordSize)))};
    return best->shift;
}

} // namespace address_finder
