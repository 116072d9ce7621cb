#include "address_finder/known_car_search.h"

#include "address_finder/address_keys.h"
#include "address_finder/byte_runs.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace address_finder {

namespace {

// A value that occurs more often than this in the image cannot lead to its car: only its car's
// rarer values are looked for, and a place must hold one of them.
constexpr std::size_t kMostOccurrences = 4096;

// Cars far apart in the file give a record size that is no record's: a key that moved is looked
// for this far around its car's values at most.
constexpr std::int64_t kLargestRecord = 0x10000;

// A known value of a car, and where its key was laid out.
struct KnownProbe {
    std::size_t key = 0;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct CarProbes {
    std::size_t car = 0;
    std::vector<KnownProbe> probes; // in the section's order
    std::vector<KnownValue> known;
};

// A known value the game could not hold is no value of the car.
std::optional<CarProbes> ProbesOf(std::size_t car, const CarSection& section,
                                  std::span<const KnownCar> known) {
    const KnownCar* values = FindKnownCar(known, section.section);
    if (!values) return std::nullopt;
    CarProbes probes{car, {}, {}};
    for (const CarAddress& address : section.addresses) {
        const auto value = std::ranges::find(values->values, address.key, &KnownValue::key);
        if (value == values->values.end() ||
            !PlausibleBytes(AddressKeys()[address.key].kind, value->bytes))
            continue;
        probes.probes.push_back({address.key, address.address, value->bytes});
        probes.known.push_back(*value);
    }
    if (probes.probes.empty()) return std::nullopt;
    return probes;
}

std::uint32_t WordOf(const std::uint8_t* bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The engine's values of 4 bytes tell a car from another: many cars share their byte codes, and
// a car's rims, or its power, torque and powerband side by side, may stand elsewhere too, in a
// table that the game copies the car's values from.
bool OfTheEngine(const KnownProbe& probe) {
    const ValueKind kind = AddressKeys()[probe.key].kind;
    return ValueWidth(kind) == 4 && kind != ValueKind::Rim;
}

// Where each known engine value occurs in the image, up to the most that still leads anywhere. A
// plausible engine value is never zero fill.
class Occurrences {
  public:
    explicit Occurrences(const std::vector<CarProbes>& cars) : filter_(kFilterBits / 64) {
        for (const CarProbes& car : cars)
            for (const KnownProbe& probe : car.probes)
                if (OfTheEngine(probe)) words_.push_back(WordOf(probe.bytes.data()));
        std::ranges::sort(words_);
        words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
        for (std::uint32_t word : words_)
            filter_[Slot(word) / 64] |= std::uint64_t{1} << (Slot(word) % 64);
        at_.resize(words_.size());
        tooCommon_.resize(words_.size());
    }

    // One pass over the image. An engine value is a positive float of a car's size: its last
    // byte, which holds its sign and most of its exponent, lies in a narrow run, tested eight
    // bytes at a time; then a table of bits turns most of the places left away before any search.
    void Find(const Snapshot& snapshot) {
        if (words_.empty()) return;
        const ByteRange lastBytes{static_cast<std::uint8_t>(words_.front() >> 24),
                                  static_cast<std::uint8_t>(words_.back() >> 24)};
        const ByteRunTest lastByte(std::span(&lastBytes, 1));
        for (const MemoryRegion& region : snapshot.regions) {
            const std::uint8_t* bytes = region.bytes.data();
            const std::size_t size = region.bytes.size();
            std::size_t offset = 0;
            // The last bytes of the words at offset up to offset + 7, while all of them lie in
            // the region.
            for (; offset + 11 <= size; offset += 8)
                for (std::uint64_t in = lastByte.In(LoadWord(bytes + offset + 3)); in != 0;
                     in &= in - 1)
                    Look(region, offset + static_cast<std::size_t>(std::countr_zero(in) / 8));
            for (; offset + 4 <= size; ++offset)
                if ((lastByte.In(bytes[offset + 3]) & 0x80) != 0) Look(region, offset);
        }
    }

    // Whether the engine value was looked for and is not too common to lead anywhere.
    bool Rare(const KnownProbe& probe) const {
        const std::optional<std::size_t> index = IndexOf(probe);
        return index && !tooCommon_[*index];
    }

    // Where the engine value occurs; none for one that is too common.
    std::span<const std::uint32_t> Of(const KnownProbe& probe) const {
        const std::optional<std::size_t> index = IndexOf(probe);
        if (!index) return {};
        return at_[*index];
    }

  private:
    static constexpr std::uint32_t kFilterBits = 1u << 16;

    static std::uint32_t Slot(std::uint32_t word) { return (word * 0x9E3779B1u) >> 16; }

    std::optional<std::size_t> IndexOf(const KnownProbe& probe) const {
        if (!OfTheEngine(probe)) return std::nullopt;
        return IndexOf(WordOf(probe.bytes.data()));
    }

    std::optional<std::size_t> IndexOf(std::uint32_t word) const {
        const auto found = std::ranges::lower_bound(words_, word);
        if (found == words_.end() || *found != word) return std::nullopt;
        return static_cast<std::size_t>(found - words_.begin());
    }

    void Look(const MemoryRegion& region, std::size_t offset) {
        const std::uint32_t word = WordOf(region.bytes.data() + offset);
        const std::uint32_t slot = Slot(word);
        if ((filter_[slot / 64] >> (slot % 64) & 1) != 0)
            Add(word, region.base + static_cast<std::uint32_t>(offset));
    }

    void Add(std::uint32_t word, std::uint32_t address) {
        const std::optional<std::size_t> index = IndexOf(word);
        if (!index || tooCommon_[*index]) return;
        at_[*index].push_back(address);
        if (at_[*index].size() <= kMostOccurrences) return;
        tooCommon_[*index] = true;
        at_[*index] = {};
    }

    std::vector<std::uint32_t> words_; // sorted
    std::vector<std::uint64_t> filter_;
    std::vector<std::vector<std::uint32_t>> at_; // by word
    std::vector<bool> tooCommon_;                // by word
};

// Whether more than half of the car's engine values stand at the shift, and more than half of all
// its known values.
bool IsPlace(const Snapshot& snapshot, const CarProbes& car, std::int64_t shift) {
    std::size_t engine = 0, engineStanding = 0, standing = 0;
    for (const KnownProbe& probe : car.probes) {
        const bool stands = StandsAt(snapshot, probe.address + shift, probe.bytes);
        standing += stands ? 1 : 0;
        if (!OfTheEngine(probe)) continue;
        ++engine;
        engineStanding += stands ? 1 : 0;
    }
    return 2 * engineStanding > engine && 2 * standing > car.probes.size();
}

bool AllStand(const Snapshot& snapshot, const CarProbes& car, std::int64_t shift) {
    return std::ranges::all_of(car.probes, [&](const KnownProbe& probe) {
        return StandsAt(snapshot, probe.address + shift, probe.bytes);
    });
}

// Whether the car's engine values that are not too common in the image are at least half of
// them: then every place, where more than half of them stand, holds one of those, which leads to
// it.
bool Traceable(const CarProbes& car, const Occurrences& occurrences) {
    std::size_t engine = 0, rare = 0;
    for (const KnownProbe& probe : car.probes) {
        engine += OfTheEngine(probe) ? 1 : 0;
        rare += occurrences.Rare(probe) ? 1 : 0;
    }
    return engine > 0 && 2 * rare >= engine;
}

// The car's places: of the shifts at which one of its engine values that are not too common
// stands, those where its values stand as at a place. Where all of them stand somewhere, only such
// places count: one where most do may be a sibling's record that shares most of its values, while
// one where all do is the car's own or a whole copy of it.
std::vector<std::int64_t> PlacesOf(const Snapshot& snapshot, const CarProbes& car,
                                   const Occurrences& occurrences) {
    std::vector<std::int64_t> shifts;
    for (const KnownProbe& probe : car.probes)
        for (std::uint32_t address : occurrences.Of(probe))
            shifts.push_back(std::int64_t{address} - probe.address);
    std::ranges::sort(shifts);
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
    std::erase_if(shifts, [&](std::int64_t shift) { return !IsPlace(snapshot, car, shift); });
    const auto whole = [&](std::int64_t shift) { return AllStand(snapshot, car, shift); };
    if (std::ranges::any_of(shifts, whole))
        std::erase_if(shifts, [&](std::int64_t shift) { return !whole(shift); });
    return shifts;
}

std::size_t WidthOf(std::size_t key) {
    return ValueWidth(AddressKeys()[key].kind);
}

// Old addresses from `begin` up to `end`.
struct Span {
    std::int64_t begin = 0;
    std::int64_t end = 0;

    bool Overlaps(const Span& other) const { return begin < other.end && other.begin < end; }
};

// The car's record: as much memory as a record of the table takes, around the car's values, as
// much before them as after, and no more than kLargestRecord. Without a record size, the car's
// values alone.
Span RecordAround(const CarSection& section, std::int64_t recordSize) {
    recordSize = std::min(recordSize, kLargestRecord);
    Span values{std::int64_t{section.addresses.front().address},
                std::int64_t{section.addresses.front().address}};
    for (const CarAddress& address : section.addresses) {
        values.begin = std::min<std::int64_t>(values.begin, address.address);
        values.end = std::max(values.end,
                              std::int64_t{address.address} + std::int64_t(WidthOf(address.key)));
    }
    const std::int64_t slack = recordSize - (values.end - values.begin);
    if (slack <= 0) return values;
    return {values.begin - slack / 2, values.end + (slack - slack / 2)};
}

// The keys of a car at its one place: each known value where its key was laid out, else at the
// one other offset of its record that holds it and no other key's value that stands.
class KeyPlacing {
  public:
    KeyPlacing(const Snapshot& snapshot, const CarSection& section, const CarProbes& car,
               std::int64_t shift, std::int64_t recordSize)
        : snapshot_(snapshot), car_(car), shift_(shift),
          record_(RecordAround(section, recordSize)) {
        for (const CarAddress& address : section.addresses)
            keys_.push_back({address.key, KeyFinding::NotKnown, 0});
    }

    std::vector<KeyPlace> Place() {
        for (const KnownProbe& probe : car_.probes)
            if (StandsAt(snapshot_, probe.address + shift_, probe.bytes)) {
                PlaceOf(probe.key).finding = KeyFinding::AtPlace;
                standing_.push_back(ValueSpan(probe, 0));
            }
        for (const KnownProbe& probe : car_.probes)
            if (PlaceOf(probe.key).finding != KeyFinding::AtPlace) LookInRecord(probe);
        DoubtMovesOntoOneAnother();
        DoubtSameValues();
        return std::move(keys_);
    }

  private:
    KeyPlace& PlaceOf(std::size_t key) { return *std::ranges::find(keys_, key, &KeyPlace::key); }

    Span ValueSpan(const KnownProbe& probe, std::int64_t moved) const {
        const std::int64_t begin = probe.address + shift_ + moved;
        return {begin, begin + static_cast<std::int64_t>(probe.bytes.size())};
    }

    void LookInRecord(const KnownProbe& probe) {
        const auto width = static_cast<std::int64_t>(probe.bytes.size());
        std::vector<std::int64_t> found;
        for (std::int64_t at = record_.begin + shift_; at + width <= record_.end + shift_; ++at) {
            const Span value{at, at + width};
            if (std::ranges::none_of(standing_, [&](const Span& s) { return s.Overlaps(value); }) &&
                StandsAt(snapshot_, at, probe.bytes))
                found.push_back(at);
        }
        KeyPlace& place = PlaceOf(probe.key);
        if (found.empty()) {
            place.finding = KeyFinding::Differs;
        } else if (found.size() == 1) {
            place.finding = KeyFinding::Moved;
            place.moved = found.front() - (probe.address + shift_);
        } else {
            place.finding = KeyFinding::Ambiguous;
        }
    }

    // Two keys found at the same bytes: neither can be told.
    void DoubtMovesOntoOneAnother() {
        std::vector<std::size_t> doubted;
        for (const KnownProbe& a : car_.probes)
            for (const KnownProbe& b : car_.probes) {
                const KeyPlace& placeA = PlaceOf(a.key);
                const KeyPlace& placeB = PlaceOf(b.key);
                if (a.key != b.key && placeA.finding == KeyFinding::Moved &&
                    placeB.finding == KeyFinding::Moved &&
                    ValueSpan(a, placeA.moved).Overlaps(ValueSpan(b, placeB.moved)))
                    doubted.push_back(a.key);
            }
        for (std::size_t key : doubted)
            PlaceOf(key).finding = KeyFinding::Ambiguous;
    }

    // A key that holds the same known value as another key of the car, which does not stand
    // where it was laid out, may stand in that other key's place: when a field is inserted
    // between the two, the place of the one is where the other now is.
    void DoubtSameValues() {
        std::vector<std::size_t> doubted;
        for (const KnownProbe& a : car_.probes)
            for (const KnownProbe& b : car_.probes)
                if (a.key != b.key && a.bytes == b.bytes &&
                    PlaceOf(a.key).finding == KeyFinding::AtPlace &&
                    PlaceOf(b.key).finding != KeyFinding::AtPlace) {
                    doubted.push_back(a.key);
                    doubted.push_back(b.key);
                }
        for (std::size_t key : doubted)
            PlaceOf(key).finding = KeyFinding::Ambiguous;
    }

    const Snapshot& snapshot_;
    const CarProbes& car_;
    std::int64_t shift_;
    Span record_;
    std::vector<KeyPlace> keys_;
    std::vector<Span> standing_;
};

} // namespace

bool StandsAt(const Snapshot& snapshot, std::int64_t address, std::span<const std::uint8_t> bytes) {
    if (address < 0) return false;
    const auto held = snapshot.Bytes(static_cast<std::uint64_t>(address), bytes.size());
    return held && std::ranges::equal(*held, bytes);
}

std::vector<KnownCarPlaces> PlaceKnownCars(const Snapshot& snapshot, const PreviousBuild& previous,
                                           std::span<const KnownCar> known,
                                           std::int64_t recordSize) {
    std::vector<CarProbes> cars;
    for (std::size_t car = 0; car < previous.cars.size(); ++car) {
        const CarSection& section = previous.cars[car];
        if (!section.fault.empty() || section.addresses.empty()) continue;
        if (auto probes = ProbesOf(car, section, known)) cars.push_back(std::move(*probes));
    }
    Occurrences occurrences(cars);
    occurrences.Find(snapshot);
    std::vector<KnownCarPlaces> placed;
    for (const CarProbes& car : cars) {
        KnownCarPlaces places{car.car, Traceable(car, occurrences), {}, {}, car.known};
        if (places.traceable) places.places = PlacesOf(snapshot, car, occurrences);
        if (places.places.size() == 1)
            places.keys =
                KeyPlacing(snapshot, previous.cars[car.car], car, places.places.front(), recordSize)
                    .Place();
        placed.push_back(std::move(places));
    }
    return placed;
}

} // namespace address_finder
