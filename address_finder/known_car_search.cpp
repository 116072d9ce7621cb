#include "address_finder/known_car_search.h"

#include "address_finder/address_keys.h"
#include "address_finder/byte_runs.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

namespace address_finder {

namespace {

// A known value found at more places than this in the image is common, not evidence: the game
// holds it for many things (2.0, 6.0, 100.0), and a record that holds it tells nothing.
constexpr std::size_t kHandful = 16;

// A record tells a car only where it holds at least this many of its rare known values: one
// occurrence proves nothing.
constexpr std::size_t kLeastRareHeld = 2;

// A known value of a car, and where its key was laid out.
struct KnownProbe {
    std::size_t key = 0;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// The known values of one group of a car.
struct GroupProbes {
    std::size_t car = 0;
    ValueGroup group = ValueGroup::Engine;
    std::vector<KnownProbe> probes; // in the section's order
    std::vector<KnownValue> known;
    Extent values; // of the group's addresses, known or not
};

// A known value the game could not hold is no value of the car.
std::optional<GroupProbes> ProbesOf(std::size_t car, const CarSection& section, ValueGroup group,
                                    std::span<const KnownValue> values) {
    const std::vector<CarAddress> addresses = GroupAddresses(section, group);
    if (addresses.empty()) return std::nullopt;
    GroupProbes probes{car, group, {}, {}, ExtentOf(addresses)};
    for (const CarAddress& address : addresses) {
        const auto value = std::ranges::find(values, address.key, &KnownValue::key);
        if (value == values.end() || !PlausibleBytes(AddressKeys()[address.key].kind, value->bytes))
            continue;
        probes.probes.push_back({address.key, address.address, value->bytes});
        probes.known.push_back(*value);
    }
    if (probes.probes.empty()) return std::nullopt;
    return probes;
}

std::uint32_t WordOf(std::span<const std::uint8_t> bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data(), sizeof word);
    return word;
}

// Only a positive float can lead to its car: zero is the fill of most of the image, and a byte
// code stands by chance in any record.
bool Traceable(const KnownProbe& probe) {
    if (probe.bytes.size() != 4) return false;
    const std::uint32_t word = WordOf(probe.bytes);
    return word != 0 && (word >> 31) == 0;
}

// Where each traceable known value occurs in the image, up to a handful of places.
class Occurrences {
  public:
    explicit Occurrences(const std::vector<GroupProbes>& groups) : filter_(kFilterBits / 64) {
        for (const GroupProbes& group : groups)
            for (const KnownProbe& probe : group.probes)
                if (Traceable(probe)) words_.push_back(WordOf(probe.bytes));
        std::ranges::sort(words_);
        words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
        for (std::uint32_t word : words_)
            filter_[Slot(word) / 64] |= std::uint64_t{1} << (Slot(word) % 64);
        at_.resize(words_.size());
        common_.resize(words_.size());
    }

    // One pass over the image. A positive float's last byte, which holds most of its exponent,
    // lies in a narrow run, tested eight bytes at a time; then a table of bits turns most of the
    // places left away before any search.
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

    // Whether the known value is evidence: it stands somewhere, and at no more than a handful of
    // places.
    bool Rare(const KnownProbe& probe) const {
        const std::optional<std::size_t> index = IndexOf(probe);
        return index && !common_[*index] && !at_[*index].empty();
    }

    // Whether the value was looked for and found at more than a handful of places.
    bool Common(const KnownProbe& probe) const {
        const std::optional<std::size_t> index = IndexOf(probe);
        return index && common_[*index];
    }

    // Whether the value occurs from `begin` up to `end` (the value's first byte); false for a
    // value that is not rare.
    bool OccursIn(const KnownProbe& probe, std::int64_t begin, std::int64_t end) const {
        const std::span<const std::uint32_t> at = Of(probe);
        const auto first = std::ranges::lower_bound(
            at, begin, {}, [](std::uint32_t address) { return std::int64_t{address}; });
        return first != at.end() && std::int64_t{*first} < end;
    }

    // Where a rare known value occurs, in address order; none for one that is not rare.
    std::span<const std::uint32_t> Of(const KnownProbe& probe) const {
        if (!Rare(probe)) return {};
        return at_[*IndexOf(probe)];
    }

  private:
    static constexpr std::uint32_t kFilterBits = 1u << 16;

    static std::uint32_t Slot(std::uint32_t word) { return (word * 0x9E3779B1u) >> 16; }

    std::optional<std::size_t> IndexOf(const KnownProbe& probe) const {
        if (!Traceable(probe)) return std::nullopt;
        const std::uint32_t word = WordOf(probe.bytes);
        const auto found = std::ranges::lower_bound(words_, word);
        if (found == words_.end() || *found != word) return std::nullopt;
        return static_cast<std::size_t>(found - words_.begin());
    }

    void Look(const MemoryRegion& region, std::size_t offset) {
        std::uint32_t word = 0;
        std::memcpy(&word, region.bytes.data() + offset, sizeof word);
        const std::uint32_t slot = Slot(word);
        if ((filter_[slot / 64] >> (slot % 64) & 1) == 0) return;
        const auto found = std::ranges::lower_bound(words_, word);
        if (found == words_.end() || *found != word) return;
        const auto index = static_cast<std::size_t>(found - words_.begin());
        if (common_[index]) return;
        at_[index].push_back(region.base + static_cast<std::uint32_t>(offset));
        if (at_[index].size() <= kHandful) return;
        common_[index] = true;
        at_[index] = {};
    }

    std::vector<std::uint32_t> words_; // sorted
    std::vector<std::uint64_t> filter_;
    std::vector<std::vector<std::uint32_t>> at_; // by word, in address order
    std::vector<bool> common_;                   // by word
};

bool InWritableMemory(const Snapshot& snapshot, std::uint32_t address) {
    const auto region = std::ranges::upper_bound(snapshot.regions, address, {},
                                                 [](const MemoryRegion& r) { return r.base; });
    return region != snapshot.regions.begin() && std::prev(region)->writable &&
           address < std::prev(region)->End();
}

// One place the group's record may be at: the shift at which its values would stand as laid out.
struct Anchor {
    std::int64_t shift = 0;
    std::size_t rareHeld = 0; // distinct rare known values anywhere in the record there
    std::size_t standing = 0; // known values, but zeros, that stand exactly as laid out
};

// Weighs the records that the group's rare known values lead to.
class RecordEvidence {
  public:
    RecordEvidence(const Snapshot& snapshot, const GroupProbes& group,
                   const Occurrences& occurrences, std::int64_t recordSize)
        : snapshot_(snapshot), group_(group), occurrences_(occurrences),
          record_(RecordAround(group.values, recordSize)) {
        for (const KnownProbe& probe : group.probes)
            if (occurrences.Rare(probe) && std::ranges::none_of(rare_, [&](const KnownProbe* seen) {
                    return seen->bytes == probe.bytes;
                }))
                rare_.push_back(&probe);
    }

    std::size_t RareValues() const { return rare_.size(); }
    bool AnyCommon() const {
        return std::ranges::any_of(
            group_.probes, [&](const KnownProbe& probe) { return occurrences_.Common(probe); });
    }
    std::int64_t RecordLength() const { return record_.Length(); }

    // Every shift at which a rare known value would stand as laid out, in memory that the game
    // writes: a car's values are where the game changes them, and Pitwright too, never in its
    // constants, however alike those are.
    std::vector<Anchor> Anchors() const {
        std::set<std::int64_t> shifts;
        for (const KnownProbe& probe : group_.probes)
            for (std::uint32_t address : occurrences_.Of(probe))
                if (InWritableMemory(snapshot_, address))
                    shifts.insert(std::int64_t{address} - probe.address);
        std::vector<Anchor> anchors;
        for (std::int64_t shift : shifts)
            anchors.push_back({shift, RareHeld(shift), Standing(shift)});
        return anchors;
    }

  private:
    std::size_t RareHeld(std::int64_t shift) const {
        const Extent record = record_.MovedBy(shift);
        return static_cast<std::size_t>(std::ranges::count_if(rare_, [&](const KnownProbe* probe) {
            return occurrences_.OccursIn(*probe, record.begin, record.end - 3);
        }));
    }

    std::size_t Standing(std::int64_t shift) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(group_.probes, [&](const KnownProbe& probe) {
                return std::ranges::any_of(probe.bytes, [](std::uint8_t b) { return b != 0; }) &&
                       StandsAt(snapshot_, probe.address + shift, probe.bytes);
            }));
    }

    const Snapshot& snapshot_;
    const GroupProbes& group_;
    const Occurrences& occurrences_;
    Extent record_;
    std::vector<const KnownProbe*> rare_; // one per distinct value
};

// Within a record the values move by a few bytes when its fields are laid out anew; the next
// record is a whole record away.
bool OnOneRecord(std::int64_t shift, std::int64_t other, std::int64_t recordLength) {
    return 2 * std::abs(shift - other) < recordLength;
}

// Of the anchors on the record of `around`, the one where the most
// known values stand as laid out; nullopt where two stand alike.
std::optional<std::int64_t> ShiftInRecord(const std::vector<Anchor>& anchors, std::int64_t around,
                                          std::int64_t recordLength) {
    const Anchor* best = nullptr;
    bool tied = false;
    for (const Anchor& anchor : anchors) {
        if (!OnOneRecord(anchor.shift, around, recordLength)) continue;
        if (!best || anchor.standing > best->standing) {
            best = &anchor;
            tied = false;
        } else if (anchor.standing == best->standing) {
            tied = true;
        }
    }
    if (!best || tied) return std::nullopt;
    return best->shift;
}

// The records that are nearly as good as the best one, one anchor each, the best first. The best
// holds the most rare known values, then the most known values standing as laid out; another is
// nearly as good where it holds at least half as many of both, as a sibling car or a copy of its
// values does. A place where hardly any of them stand as laid out (values gathered from all cars)
// is no record of the car.
std::vector<Anchor> NearlyAlike(std::vector<Anchor> anchors, std::int64_t recordLength) {
    std::ranges::sort(anchors, [](const Anchor& a, const Anchor& b) {
        return std::pair(a.rareHeld, a.standing) > std::pair(b.rareHeld, b.standing);
    });
    const Anchor& best = anchors.front();
    std::vector<Anchor> records;
    for (const Anchor& anchor : anchors) {
        if (2 * anchor.rareHeld < best.rareHeld ||
            (anchor.standing < kLeastRareHeld && 2 * anchor.standing < best.standing))
            continue;
        if (std::ranges::none_of(records, [&](const Anchor& record) {
                return OnOneRecord(record.shift, anchor.shift, recordLength);
            }))
            records.push_back(anchor);
    }
    return records;
}

// The keys of a car's group at its place: each known value where its key was laid out, else at
// the one other offset of its record that holds it and no other key's value that stands.
class KeyPlacing {
  public:
    KeyPlacing(const Snapshot& snapshot, const GroupProbes& group, std::int64_t shift,
               std::int64_t recordSize, const CarSection& section)
        : snapshot_(snapshot), group_(group), shift_(shift),
          record_(RecordAround(group.values, recordSize).MovedBy(shift)) {
        for (const CarAddress& address : GroupAddresses(section, group.group))
            keys_.push_back({address.key, KeyFinding::NotKnown, 0, false});
    }

    std::vector<KeyPlace> Place() {
        for (const KnownProbe& probe : group_.probes)
            if (StandsAt(snapshot_, probe.address + shift_, probe.bytes)) {
                PlaceOf(probe.key).finding = KeyFinding::AtPlace;
                standing_.push_back(ValueSpan(probe, 0));
            }
        for (const KnownProbe& probe : group_.probes)
            if (PlaceOf(probe.key).finding != KeyFinding::AtPlace) LookInRecord(probe);
        DoubtMovesOntoOneAnother();
        DoubtSameValues();
        return std::move(keys_);
    }

  private:
    KeyPlace& PlaceOf(std::size_t key) { return *std::ranges::find(keys_, key, &KeyPlace::key); }

    Extent ValueSpan(const KnownProbe& probe, std::int64_t moved) const {
        const std::int64_t begin = probe.address + shift_ + moved;
        return {begin, begin + static_cast<std::int64_t>(probe.bytes.size())};
    }

    void LookInRecord(const KnownProbe& probe) {
        const auto width = static_cast<std::int64_t>(probe.bytes.size());
        std::vector<std::int64_t> found;
        for (std::int64_t at = record_.begin; at + width <= record_.end; ++at) {
            const Extent value{at, at + width};
            if (std::ranges::none_of(standing_,
                                     [&](const Extent& s) { return s.Overlaps(value); }) &&
                StandsAt(snapshot_, at, probe.bytes))
                found.push_back(at);
        }
        KeyPlace& place = PlaceOf(probe.key);
        place.finding = KeyFinding::Differs;
        if (found.size() == 1) {
            place.finding = KeyFinding::Moved;
            place.moved = found.front() - (probe.address + shift_);
            place.forced = HoldsAnotherValue(probe);
        } else if (found.size() > 1 && width > 1 && std::ranges::count(probe.bytes, 0) < width) {
            // A byte code, or zero, stands many times in any record: that is no sign that it
            // moved.
            place.finding = KeyFinding::Ambiguous;
        }
        // Its value changed, and where it was laid out stands another of the car's known values:
        // the key cannot be there.
        if (place.finding == KeyFinding::Differs) place.forced = HoldsAnotherValue(probe);
    }

    // Whether where the key was laid out stands another of the car's known values, of other bytes.
    bool HoldsAnotherValue(const KnownProbe& probe) const {
        return probe.bytes.size() > 1 &&
               std::ranges::any_of(group_.probes, [&](const KnownProbe& other) {
                   return other.bytes.size() == probe.bytes.size() && other.bytes != probe.bytes &&
                          std::ranges::count(other.bytes, 0) < 4 &&
                          StandsAt(snapshot_, probe.address + shift_, other.bytes);
               });
    }

    // Two keys found at the same bytes: neither can be told.
    void DoubtMovesOntoOneAnother() {
        std::vector<std::size_t> doubted;
        for (const KnownProbe& a : group_.probes)
            for (const KnownProbe& b : group_.probes) {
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
        for (const KnownProbe& a : group_.probes)
            for (const KnownProbe& b : group_.probes)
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
    const GroupProbes& group_;
    std::int64_t shift_;
    Extent record_;
    std::vector<KeyPlace> keys_;
    std::vector<Extent> standing_;
};

// The group's record: the one that holds clearly more of its rare known values than any other.
KnownGroup Place(const Snapshot& snapshot, const CarSection& section, const GroupProbes& probes,
                 const Occurrences& occurrences, std::int64_t recordSize) {
    KnownGroup placed{probes.car, probes.group, std::nullopt, {}, {}, {}, probes.known};
    const RecordEvidence evidence(snapshot, probes, occurrences, recordSize);
    const std::vector<Anchor> anchors = evidence.Anchors();
    const auto most = std::ranges::max_element(anchors, {}, &Anchor::rareHeld);
    if (evidence.RareValues() < kLeastRareHeld && evidence.AnyCommon()) {
        placed.unplacedReason = "its known values are too few, or too common in the game's "
                                "memory, to tell its place";
        return placed;
    }
    if (most == anchors.end() || most->rareHeld < kLeastRareHeld) {
        placed.unplacedReason = "its known values stand together nowhere in the game's memory";
        return placed;
    }
    const std::vector<Anchor> records = NearlyAlike(anchors, evidence.RecordLength());
    if (records.size() > 1) {
        for (const Anchor& record : records)
            if (const auto shift = ShiftInRecord(anchors, record.shift, evidence.RecordLength()))
                placed.nearlyAlike.push_back(*shift);
        placed.unplacedReason =
            "its known values stand in " + std::to_string(records.size()) + " records nearly alike";
        return placed;
    }
    const auto shift = ShiftInRecord(anchors, records.front().shift, evidence.RecordLength());
    if (!shift) {
        placed.unplacedReason = "its known values fit more than one place of its record";
        return placed;
    }
    placed.shift = *shift;
    placed.keys = KeyPlacing(snapshot, probes, *shift, recordSize, section).Place();
    return placed;
}

// The place of the group's record, where placing left it.
std::optional<Extent> RecordOf(const KnownGroup& group, const PreviousBuild& previous,
                               const RecordSizes& sizes) {
    if (!group.shift) return std::nullopt;
    const std::vector<CarAddress> addresses = GroupAddresses(previous.cars[group.car], group.group);
    return RecordAround(ExtentOf(addresses), RecordSizeOf(sizes, group.group))
        .MovedBy(*group.shift);
}

} // namespace

void UnplaceSharedRecords(std::vector<KnownGroup>& groups, const PreviousBuild& previous,
                          const RecordSizes& sizes) {
    std::vector<std::string> sharedWith(groups.size());
    for (std::size_t a = 0; a < groups.size(); ++a)
        for (std::size_t b = 0; b < groups.size(); ++b) {
            const auto recordA = RecordOf(groups[a], previous, sizes);
            const auto recordB = RecordOf(groups[b], previous, sizes);
            if (a == b || groups[a].group != groups[b].group || !recordA || !recordB) continue;
            const std::int64_t overlap =
                std::min(recordA->end, recordB->end) - std::max(recordA->begin, recordB->begin);
            if (2 * overlap > std::min(recordA->Length(), recordB->Length()) &&
                sharedWith[a].empty())
                sharedWith[a] = previous.cars[groups[b].car].section;
        }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (sharedWith[i].empty()) continue;
        groups[i].shift.reset();
        groups[i].keys.clear();
        groups[i].unplacedReason =
            "its known values stand in the record where those of " + sharedWith[i] + " stand";
    }
}

bool StandsAt(const Snapshot& snapshot, std::int64_t address, std::span<const std::uint8_t> bytes) {
    if (address < 0) return false;
    const auto held = snapshot.Bytes(static_cast<std::uint64_t>(address), bytes.size());
    return held && std::ranges::equal(*held, bytes);
}

std::vector<KnownGroup> PlaceKnownCars(const Snapshot& snapshot, const PreviousBuild& previous,
                                       std::span<const KnownCar> known,
                                       const RecordSizes& recordSizes) {
    std::vector<GroupProbes> groups;
    for (std::size_t car = 0; car < previous.cars.size(); ++car) {
        const CarSection& section = previous.cars[car];
        const KnownCar* values = FindKnownCar(known, section.section);
        if (!section.fault.empty() || !values) continue;
        for (ValueGroup group : kValueGroups)
            if (auto probes = ProbesOf(car, section, group, values->values))
                groups.push_back(std::move(*probes));
    }
    Occurrences occurrences(groups);
    occurrences.Find(snapshot);
    std::vector<KnownGroup> placed;
    for (const GroupProbes& group : groups)
        placed.push_back(Place(snapshot, previous.cars[group.car], group, occurrences,
                               RecordSizeOf(recordSizes, group.group)));
    UnplaceSharedRecords(placed, previous, recordSizes);
    return placed;
}

void PlaceAt(const Snapshot& snapshot, const PreviousBuild& previous, KnownGroup& group,
             std::int64_t shift, const RecordSizes& recordSizes) {
    const CarSection& section = previous.cars[group.car];
    const auto probes = ProbesOf(group.car, section, group.group, group.known);
    group.shift = shift;
    group.nearlyAlike.clear();
    group.unplacedReason.clear();
    group.keys =
        KeyPlacing(snapshot, *probes, shift, RecordSizeOf(recordSizes, group.group), section)
            .Place();
}

} // namespace address_finder
