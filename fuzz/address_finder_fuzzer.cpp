// Any small snapshot of game memory, any Settings.ini and known values of any of its cars: without
// known values the address finder's answer is checked against a plain count of the cars that fit
// at every shift, and a car found apart from the others takes no other record of their table.
// Always, a success names only addresses in the snapshot whose values are plausible, each moved by
// its group's shift as the record layout found moves it, no byte taken by two cars; a car found by
// its known values has them at its addresses, every one there but those said to differ; and the
// rewritten file reads back as what was found, a car left out with the name it had.
//
// Input: a count of regions; per region its base (4 bytes), size (2 bytes) and whether it is
// writable (1 byte); the length of the settings text (2 bytes) and the text; then the regions'
// bytes, zeros where the input ends; then per car section, while the input lasts, whether its
// values are known (1 byte, odd: known), and if so where in the snapshot they are read from (a
// region, 1 byte, and an offset in it, 2 bytes) and which of them the patch changed since (1 byte,
// a bit for each of the first eight).
#include "address_finder/plausible_fits.h"
#include "address_finder/snapshot_search.h"
#include "address_finder/value_groups.h"
#include "fuzz/fuzz_check.h"
#include "game_link/game_name.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace {

using namespace address_finder;
using fuzz::Require;

// Small enough that every shift can be counted for each input.
constexpr std::size_t kLargestRegion = 1024;
constexpr std::size_t kMostRegions = 4;

class Input {
  public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t Number(std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= std::uint64_t{Byte()} << (8 * i);
        return value;
    }

    std::uint8_t Byte() {
        if (bytes_.empty()) return 0;
        const std::uint8_t byte = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return byte;
    }

    std::string Text(std::size_t size) {
        const std::span<const std::uint8_t> taken = bytes_.first(std::min(size, bytes_.size()));
        bytes_ = bytes_.subspan(taken.size());
        return fuzz::Text(taken);
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

// Regions in address order, all zeros; one that would overlap the one before starts where that
// one ends.
Snapshot ReadRegions(Input& input) {
    struct Header {
        std::uint64_t base;
        std::uint64_t size;
        bool writable;
    };
    std::vector<Header> headers(input.Byte() % kMostRegions + 1);
    for (Header& header : headers)
        header = {input.Number(4), input.Number(2) % (kLargestRegion + 1), input.Byte() % 2 == 1};
    std::ranges::sort(headers, {}, &Header::base);
    Snapshot snapshot;
    std::uint64_t free = 0;
    for (const Header& header : headers) {
        const std::uint64_t base = std::max(header.base, free);
        if (base > 0xFFFFFFFF) break;
        const std::uint64_t size = std::min(header.size, (std::uint64_t{1} << 32) - base);
        snapshot.regions.push_back({static_cast<std::uint32_t>(base),
                                    std::vector<std::uint8_t>(static_cast<std::size_t>(size)),
                                    header.writable});
        free = base + size;
    }
    return snapshot;
}

void FillRegions(Input& input, Snapshot& snapshot) {
    for (MemoryRegion& region : snapshot.regions)
        for (std::uint8_t& byte : region.bytes)
            byte = input.Byte();
}

// The values of a car as they stand somewhere in the snapshot, as the build before kept them: a
// few of them changed since.
std::optional<KnownCar> KnownValuesOf(Input& input, const Snapshot& snapshot,
                                      const CarSection& car) {
    const bool known = input.Byte() % 2 == 1;
    const std::size_t region = input.Byte();
    const std::size_t offset = static_cast<std::size_t>(input.Number(2));
    const std::uint8_t changed = input.Byte();
    const std::optional<std::string> code = CarCodeOf(car.section);
    if (!known || !code || car.addresses.empty() || snapshot.regions.empty()) return std::nullopt;
    const MemoryRegion& from = snapshot.regions[region % snapshot.regions.size()];
    const std::int64_t shift = std::int64_t{from.base} +
                               static_cast<std::int64_t>(offset % (from.bytes.size() + 1)) -
                               car.addresses.front().address;
    KnownCar values{*code, {}};
    for (std::size_t i = 0; i < car.addresses.size(); ++i) {
        const CarAddress& address = car.addresses[i];
        const std::int64_t at = address.address + shift;
        const auto bytes = at < 0 ? std::nullopt
                                  : snapshot.Bytes(static_cast<std::uint64_t>(at),
                                                   ValueWidth(AddressKeys()[address.key].kind));
        if (!bytes) continue;
        KnownValue value{address.key, {bytes->begin(), bytes->end()}};
        if (i < 8 && (changed >> i & 1) != 0) value.bytes.front() ^= 1;
        values.values.push_back(std::move(value));
    }
    return values;
}

std::vector<KnownCar> KnownCars(Input& input, const Snapshot& snapshot,
                                const PreviousBuild& build) {
    std::vector<KnownCar> known;
    for (const CarSection& car : build.cars)
        if (auto values = KnownValuesOf(input, snapshot, car)) known.push_back(std::move(*values));
    return known;
}

bool FitsAt(const Snapshot& snapshot, const CarSection& car, std::int64_t shift) {
    return std::ranges::all_of(car.addresses, [&](const CarAddress& address) {
        return PlausibleAt(snapshot, address.address + shift, AddressKeys()[address.key].kind);
    });
}

bool Searchable(const CarSection& car) {
    return car.fault.empty() && !car.addresses.empty();
}

// How many cars fit at each shift that puts some car's first value in the snapshot, where any
// fits: counted plainly, car by car.
std::map<std::int64_t, std::size_t> CarsAtEachShift(const Snapshot& snapshot,
                                                    const PreviousBuild& build) {
    std::vector<std::int64_t> shifts;
    for (const CarSection& car : build.cars) {
        if (!Searchable(car)) continue;
        for (const MemoryRegion& region : snapshot.regions)
            for (std::size_t offset = 0; offset < region.bytes.size(); ++offset)
                shifts.push_back(std::int64_t{region.base} + static_cast<std::int64_t>(offset) -
                                 car.addresses[0].address);
    }
    std::ranges::sort(shifts);
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
    std::map<std::int64_t, std::size_t> cars;
    for (std::int64_t shift : shifts) {
        const auto count = std::ranges::count_if(build.cars, [&](const CarSection& car) {
            return Searchable(car) && FitsAt(snapshot, car, shift);
        });
        if (count > 0) cars[shift] = static_cast<std::size_t>(count);
    }
    return cars;
}

// The distances between the supported cars' engine values of one key, all a whole number of this:
// a section left out before keeps the addresses of a build before.
std::int64_t RecordSize(const PreviousBuild& build) {
    std::int64_t size = 0;
    for (const CarSection& a : build.cars)
        for (const CarSection& b : build.cars)
            if (a.fault.empty() && b.fault.empty() && a.Supported() && b.Supported())
                for (const CarAddress& x : a.addresses)
                    for (const CarAddress& y : b.addresses)
                        if (x.key == y.key && GroupOf(x.key) == ValueGroup::Engine)
                            size = std::gcd(size, std::int64_t{x.address} - y.address);
    return size;
}

std::string TiedRefusal(const std::map<std::int64_t, std::size_t>& cars, std::size_t most,
                        std::size_t places, std::int64_t recordSize) {
    bool oneRecordApart = false;
    for (const auto& [shift, count] : cars)
        if (count == most && recordSize > 0) {
            const auto above = cars.find(shift + recordSize);
            oneRecordApart = oneRecordApart || (above != cars.end() && above->second == most);
        }
    return "The car values fit " + std::to_string(places) + " places equally" +
           (oneRecordApart ? " (the car table may have gained or lost a car)" : "") +
           "; no addresses were written.";
}

bool HoldsMarker(const Snapshot& snapshot) {
    for (const MemoryRegion& region : snapshot.regions)
        if (std::search(region.bytes.begin(), region.bytes.end(), game_link::kGameName.begin(),
                        game_link::kGameName.end()) != region.bytes.end())
            return true;
    return false;
}

// What the plain count says the answer must be: the refusal, or the shift.
void CheckAgainstCount(const Snapshot& snapshot, const PreviousBuild& build,
                       const platform::Result<FoundAddresses>& result) {
    const std::size_t searchable =
        static_cast<std::size_t>(std::ranges::count_if(build.cars, Searchable));
    if (searchable == 0) {
        Require(!result && result.Reason() == "Settings.ini gives no car addresses to look for; "
                                              "no addresses were written.",
                "a file without car addresses is refused as such");
        return;
    }
    const std::map<std::int64_t, std::size_t> cars = CarsAtEachShift(snapshot, build);
    std::size_t most = 0, places = 0;
    for (const auto& [shift, count] : cars) {
        if (count > most) most = count, places = 0;
        places += count == most ? 1 : 0;
    }
    if (most < std::min<std::size_t>(2, searchable)) {
        Require(!result && result.Reason() == "No place in the game's memory fits the car values "
                                              "of Settings.ini; no addresses were written.",
                "too few cars fit anywhere: nothing fits");
        return;
    }
    if (places > 1) {
        Require(!result && result.Reason() == TiedRefusal(cars, most, places, RecordSize(build)),
                "a tie for the most cars is refused with the number of places, and said to be a "
                "table that gained or lost a car where two lie one record apart");
        return;
    }
    if (!HoldsMarker(snapshot)) {
        Require(!result && result.Reason() == "The version marker \"Live for Speed\" was not "
                                              "found; no addresses were written.",
                "without a version marker nothing is found");
        return;
    }
    Require(result.Ok(), "one shift fitting the most cars, and a marker: found");
    Require(cars.at(result->shift) == most, "the shift found is the one of the most cars");
}

// The bytes that a found car's values take.
std::set<std::int64_t> BytesOf(const std::vector<CarAddress>& addresses) {
    std::set<std::int64_t> bytes;
    for (const CarAddress& address : addresses)
        for (std::size_t i = 0; i < ValueWidth(AddressKeys()[address.key].kind); ++i)
            bytes.insert(std::int64_t{address.address} + static_cast<std::int64_t>(i));
    return bytes;
}

// A car found apart from the others is not on another record of their table.
void CheckCarsApart(const PreviousBuild& build, const FoundAddresses& found) {
    const std::int64_t recordSize = RecordSize(build);
    for (const CarOutcome& apart : found.cars)
        if (apart.Found() && *apart.shift != found.shift)
            Require(recordSize == 0 || (*apart.shift - found.shift) % recordSize != 0,
                    "a car apart is not a whole number of records from the others");
}

bool ShareAByte(const std::set<std::int64_t>& a, const std::set<std::int64_t>& b) {
    return std::ranges::any_of(a, [&](std::int64_t byte) { return b.contains(byte); });
}

// Two cars never share a byte, unless the old file gave them both that byte and they moved alike.
void CheckNoSharedBytes(const PreviousBuild& build, const FoundAddresses& found) {
    for (std::size_t a = 0; a < found.cars.size(); ++a)
        for (std::size_t b = a + 1; b < found.cars.size(); ++b) {
            const CarOutcome& carA = found.cars[a];
            const CarOutcome& carB = found.cars[b];
            if (!carA.Found() || !carB.Found() ||
                !ShareAByte(BytesOf(carA.addresses), BytesOf(carB.addresses)))
                continue;
            Require(carA.shift == carB.shift && ShareAByte(BytesOf(build.cars[a].addresses),
                                                           BytesOf(build.cars[b].addresses)),
                    "no two cars share a byte that the old file did not give both");
        }
}

// The group of a car that a key belongs to.
const GroupOutcome& GroupOfKey(const CarOutcome& car, std::size_t key) {
    const auto group = std::ranges::find(car.groups, GroupOf(key), &GroupOutcome::group);
    Require(group != car.groups.end() && group->shift.has_value(),
            "every address of a car found belongs to a group that was placed");
    return *group;
}

// How far the record layout found moved a key.
std::int64_t MovedBy(const FoundAddresses& found, std::size_t key) {
    const auto moved = std::ranges::find(found.movedKeys, key, &MovedKey::key);
    return moved == found.movedKeys.end() ? 0 : moved->by;
}

bool Holds(const Snapshot& snapshot, std::uint32_t address,
           const std::vector<std::uint8_t>& bytes) {
    const auto held = snapshot.Bytes(address, bytes.size());
    return held && std::ranges::equal(*held, bytes);
}

// A car found by its known values has them at its addresses, but for those said to differ, and
// at least two of them, as one value proves nothing.
void CheckKnownCars(const Snapshot& snapshot, const FoundAddresses& found,
                    std::span<const KnownCar> known) {
    for (const CarOutcome& car : found.cars) {
        if (!car.Found() || !car.byKnownValues) continue;
        const KnownCar* values = FindKnownCar(known, car.section);
        Require(values != nullptr, "a car found by its known values has known values");
        std::size_t count = 0, standing = 0;
        for (const CarAddress& address : car.addresses) {
            const auto value = std::ranges::find(values->values, address.key, &KnownValue::key);
            if (value == values->values.end() ||
                !PlausibleBytes(AddressKeys()[address.key].kind, value->bytes))
                continue;
            ++count;
            const bool differs = std::ranges::find(car.differing, *value) != car.differing.end();
            const bool holds = Holds(snapshot, address.address, value->bytes);
            Require(holds != differs,
                    "a known value stands at its car's address, unless it is said to differ");
            standing += holds ? 1 : 0;
        }
        Require(standing >= 2, "a car found by its known values has some standing at its place");
    }
}

void CheckFound(const Snapshot& snapshot, const PreviousBuild& build, const FoundAddresses& found,
                std::span<const KnownCar> known) {
    Require(found.cars.size() == build.cars.size(), "every car section has its outcome");
    if (known.empty()) CheckCarsApart(build, found);
    CheckNoSharedBytes(build, found);
    CheckKnownCars(snapshot, found, known);
    for (std::size_t car = 0; car < build.cars.size(); ++car) {
        const CarOutcome& outcome = found.cars[car];
        const CarSection& old = build.cars[car];
        Require(outcome.section == old.section, "outcomes follow the file's order");
        if (!outcome.Found()) {
            Require(!outcome.leftOutReason.empty(), "a car left out says why");
            continue;
        }
        const std::int64_t shift = *outcome.shift;
        Require(
            outcome.groups.front().evidence != Evidence::OwnShift ||
                (shift >= found.shift - kOwnShiftReach && shift <= found.shift + kOwnShiftReach),
            "a car's own shift lies near the common one");
        Require(outcome.addresses.size() == old.addresses.size(), "every address is moved");
        for (std::size_t i = 0; i < old.addresses.size(); ++i) {
            const CarAddress& address = outcome.addresses[i];
            Require(address.key == old.addresses[i].key, "every key keeps its place in the car");
            const GroupOutcome& group = GroupOfKey(outcome, address.key);
            Require(group.evidence == Evidence::KnownValues ||
                        address.address ==
                            old.addresses[i].address + *group.shift + MovedBy(found, address.key),
                    "each address moves by its group's shift, as the record layout found moves "
                    "it");
            Require(PlausibleAt(snapshot, address.address, AddressKeys()[address.key].kind),
                    "a found address is in the snapshot and holds a plausible value");
        }
    }
    const auto marker = snapshot.Bytes(found.versionOffset, game_link::kGameName.size());
    Require(marker && fuzz::Text(*marker) == game_link::kGameName,
            "the version marker found holds \"Live for Speed\"");
    for (const auto& candidate : found.carCode.Candidates()) {
        const auto held = snapshot.Bytes(candidate.address, kCarCodeLength);
        Require(held && fuzz::Text(*held) == candidate.codes.front(),
                "a car-code candidate holds the code it started with");
    }
}

// The new file reads back as what was found; the cars left out as unsupported, unchanged.
void CheckRewritten(const std::string& text, const PreviousBuild& build,
                    const FoundAddresses& found) {
    const std::uint32_t carCode = found.versionOffset % 0xFFFF + 1;
    const platform::Result<PreviousBuild> parsed =
        ParseSettings(RewriteSettings(text, found, carCode, "new", "Settings.ini"));
    Require(parsed.Ok(), "the new file reads");
    const PreviousBuild& back = *parsed;
    Require(back.versionOffset == found.versionOffset && back.versionTitle == "new" &&
                back.carCodeOffset == carCode,
            "the new file gives the build's new keys");
    Require(back.cars.size() == build.cars.size(), "the new file has the same car sections");
    for (std::size_t car = 0; car < build.cars.size(); ++car) {
        const CarOutcome& outcome = found.cars[car];
        const CarSection& old = build.cars[car];
        const CarSection& now = back.cars[car];
        Require(now.section == old.section, "the sections keep their order");
        if (outcome.Found()) {
            const bool comesBack = !old.Supported() && old.formerName != "0";
            Require(now.name == (comesBack ? old.formerName : old.name) &&
                        now.addresses == outcome.addresses && now.fault.empty(),
                    "a found car reads back with its new addresses, and its former name");
        } else {
            Require(now.name == "0" && now.addresses == old.addresses && now.fault == old.fault,
                    "a car left out reads back unsupported with its old addresses");
            Require(now.formerName == (old.Supported() ? old.name : old.formerName),
                    "a car left out keeps the name it was left out with");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(fuzz::Bytes(data, size));
    Snapshot snapshot = ReadRegions(input);
    const std::string text = input.Text(static_cast<std::size_t>(input.Number(2)));
    FillRegions(input, snapshot);

    const platform::Result<PreviousBuild> parsed = ParseSettings(text);
    if (!parsed) {
        Require(!parsed.Reason().empty(), "a file that cannot serve says why");
        return 0;
    }
    const std::vector<KnownCar> known = KnownCars(input, snapshot, *parsed);
    const platform::Result<FoundAddresses> result = SearchSnapshot(snapshot, *parsed, known);
    Require(result || !result.Reason().empty(), "an answer, or a refusal that says why");
    if (known.empty()) CheckAgainstCount(snapshot, *parsed, result);
    if (!result) return 0;
    CheckFound(snapshot, *parsed, *result, known);
    CheckRewritten(text, *parsed, *result);
    return 0;
}
