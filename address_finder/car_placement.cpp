#include "address_finder/car_placement.h"

#include "address_finder/summary.h"

#include <algorithm>
#include <map>

namespace address_finder {

namespace {

std::string KeyName(std::size_t key) {
    return std::string(AddressKeys()[key].name);
}

std::string TableName(ValueGroup group) {
    return group == ValueGroup::Engine ? "car table" : "rim table";
}

// The group that a car is looked for by first: its engine values, or its rims where it has no
// engine values.
ValueGroup LeadGroup(const CarSection& section) {
    return GroupAddresses(section, ValueGroup::Engine).empty() ? ValueGroup::Rims
                                                               : ValueGroup::Engine;
}

std::size_t Index(ValueGroup group) {
    return static_cast<std::size_t>(group);
}

// Whether a shift lies a whole number of records from the common one, where the table's other
// records are.
bool OnAnotherRecord(std::int64_t shift, std::int64_t common, std::int64_t recordSize) {
    return recordSize > 0 && (shift - common) % recordSize == 0;
}

} // namespace

void TakenBytes::Add(const std::vector<CarAddress>& addresses) {
    for (const CarAddress& address : addresses)
        for (std::size_t i = 0; i < ValueWidth(AddressKeys()[address.key].kind); ++i)
            bytes_.insert(std::int64_t{address.address} + static_cast<std::int64_t>(i));
}

bool TakenBytes::AnyTaken(const Constellation& constellation, std::int64_t shift) const {
    return std::ranges::any_of(constellation.probes, [&](const Probe& probe) {
        const std::int64_t first = probe.address + shift;
        const auto taken = bytes_.lower_bound(first);
        return taken != bytes_.end() &&
               *taken < first + static_cast<std::int64_t>(ValueWidth(probe.kind));
    });
}

CarPlacement::CarPlacement(const Inputs& inputs)
    : in_(inputs), decided_(inputs.previous.cars.size()),
      constellationOf_(inputs.previous.cars.size(), nullptr) {
    for (const Constellation& constellation : in_.constellations)
        constellationOf_[constellation.car] = &constellation;
    for (ValueGroup group : kValueGroups)
        tables_[Index(group)] = TableOf(group);
}

std::optional<CarPlacement::Placed>& CarPlacement::Decided(std::size_t car, ValueGroup group) {
    return decided_[car][Index(group)];
}

void CarPlacement::Take(std::size_t car, ValueGroup group, Placed placed) {
    if (placed.outcome.shift) {
        taken_.Add(placed.addresses);
        if (placed.outcome.evidence == Evidence::KnownValues) knownBytes_.Add(placed.addresses);
    }
    Decided(car, group) = std::move(placed);
}

CarPlacement::Placed CarPlacement::LeftOut(ValueGroup group, std::string reason) const {
    return {{group, std::nullopt, Evidence::Plausibility, std::move(reason)}, {}};
}

std::optional<std::string> CarPlacement::UnclearReason(std::size_t car, ValueGroup group) const {
    const auto key = in_.layout.UnclearKey(GroupAddresses(in_.previous.cars[car], group));
    if (!key) return std::nullopt;
    return "the cars found by their known values do not show where its " + KeyName(*key) +
           " is now";
}

CarPlacement::Placed CarPlacement::AtShift(std::size_t car, ValueGroup group, std::int64_t shift,
                                           Evidence evidence) const {
    Placed placed{{group, shift, evidence, {}}, {}};
    for (const CarAddress& address : GroupAddresses(in_.previous.cars[car], group))
        placed.addresses.push_back(
            {address.key, static_cast<std::uint32_t>(address.address + shift +
                                                     in_.layout.Moved(address.key).value_or(0))});
    return placed;
}

// A group placed by its known values: each key where its own value stands, and the keys whose
// values the patch changed where the layout puts them.
CarPlacement::Placed CarPlacement::KnownPlacement(const KnownGroup& known) const {
    const std::vector<CarAddress> old = GroupAddresses(in_.previous.cars[known.car], known.group);
    if (!known.shift) return LeftOut(known.group, known.unplacedReason);
    Placed placed{{known.group, known.shift, Evidence::KnownValues, {}}, {}};
    for (std::size_t i = 0; i < old.size(); ++i) {
        const KeyPlace& place = known.keys[i];
        if (place.finding == KeyFinding::Ambiguous)
            return LeftOut(known.group, "its known " + KeyName(place.key) +
                                            " may stand at more than one place of its record");
        const std::optional<std::int64_t> moved = in_.layout.MovedFor(place);
        if (!moved)
            return LeftOut(known.group, "the cars found by their known values do not show where "
                                        "its " +
                                            KeyName(place.key) + " is now");
        const std::int64_t address = old[i].address + *known.shift + *moved;
        if (!PlausibleAt(in_.snapshot, address, AddressKeys()[place.key].kind))
            return LeftOut(known.group, "its " + KeyName(place.key) +
                                            " holds no value the game could have where the cars "
                                            "found by their known values show it");
        placed.addresses.push_back({place.key, static_cast<std::uint32_t>(address)});
    }
    return placed;
}

void CarPlacement::PlaceKnownGroups() {
    for (const KnownGroup& known : in_.known)
        if (known.shift) Take(known.car, known.group, KnownPlacement(known));
    // A group whose known values tell nothing is placed as a car's without them is.
}

bool CarPlacement::AnyKnownEngine() const {
    return !tables_[Index(ValueGroup::Engine)].members.empty();
}

std::optional<std::int64_t> CarPlacement::KnownTableShift() const {
    return tables_[Index(ValueGroup::Engine)].shift;
}

bool CarPlacement::KnownShiftsDiffer() const {
    return tables_[Index(ValueGroup::Engine)].changed;
}

// The members are the placed cars of the place within a record that the most of them share, then
// where the most cars fit; where two places are alike in both, all of them. The table's shift is
// the one the most members share; at equal numbers that of the first records, which a car gained or
// lost further on leaves where they are.
CarPlacement::KnownTable CarPlacement::TableOf(ValueGroup group) const {
    const std::int64_t record = RecordSizeOf(in_.recordSizes, group);
    const auto placeInRecord = [&](std::int64_t shift) {
        return record > 0 ? (shift % record + record) % record : shift;
    };
    std::map<std::int64_t, std::vector<KnownTable::Member>> byPlace;
    // A section left out before keeps the addresses of a build before: no neighbour of the others.
    for (const KnownGroup& known : in_.known)
        if (known.group == group && known.shift && in_.previous.cars[known.car].Supported())
            byPlace[placeInRecord(*known.shift)].push_back(
                {ExtentOf(GroupAddresses(in_.previous.cars[known.car], group)).begin, *known.shift,
                 &in_.previous.cars[known.car]});
    // The place shared by the most placed cars; at equal numbers, that where the most cars fit.
    const auto rank = [&](const std::vector<KnownTable::Member>& members) {
        std::size_t fitting = 0;
        for (const KnownTable::Member& member : members)
            fitting = std::max(fitting, AllFittingAt(member.shift));
        return std::pair(members.size(), fitting);
    };
    std::pair<std::size_t, std::size_t> best{0, 0};
    std::size_t bestPlaces = 0;
    for (const auto& [place, members] : byPlace) {
        const auto placeRank = rank(members);
        if (placeRank > best) best = placeRank, bestPlaces = 0;
        if (placeRank == best) ++bestPlaces;
    }
    KnownTable table;
    for (const auto& [place, members] : byPlace)
        if (bestPlaces > 1 || rank(members) == best)
            table.members.insert(table.members.end(), members.begin(), members.end());
    std::ranges::sort(table.members, {}, &KnownTable::Member::position);
    std::map<std::int64_t, std::size_t> sharing;
    for (const KnownTable::Member& member : table.members)
        ++sharing[member.shift];
    for (const KnownTable::Member& member : table.members)
        if (!table.shift || sharing[member.shift] > sharing[*table.shift])
            table.shift = member.shift;
    table.changed = sharing.size() > 1;
    return table;
}

bool CarPlacement::FitsFree(std::size_t car, ValueGroup group, std::int64_t shift,
                            const TakenBytes& taken) const {
    const CarSection& section = in_.previous.cars[car];
    const Constellation own =
        ConstellationOf(car, GroupAddresses(section, group), [&](const CarAddress& address) {
            return in_.layout.Moved(address.key).value_or(0);
        });
    const Constellation& constellation =
        group == LeadGroup(section) && constellationOf_[car] ? *constellationOf_[car] : own;
    return Fits(in_.snapshot, constellation, shift) && !taken.AnyTaken(constellation, shift);
}

std::size_t CarPlacement::AllFittingAt(std::int64_t shift) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(in_.constellations, [&](const Constellation& constellation) {
            return Fits(in_.snapshot, constellation, shift);
        }));
}

// Between two cars of its table placed by their known values that moved alike, no car was gained
// or lost: the car moved as they did.
CarPlacement::Placed CarPlacement::BetweenKnownCars(std::size_t car, ValueGroup group) const {
    using Member = KnownTable::Member;
    const std::vector<Member>& members = tables_[Index(group)].members;
    const std::int64_t position = ExtentOf(GroupAddresses(in_.previous.cars[car], group)).begin;
    const auto above = std::ranges::find_if(
        members, [&](const Member& member) { return member.position > position; });
    const auto below = std::ranges::find_if(members.rbegin(), members.rend(),
                                            [&](const Member& m) { return m.position < position; });
    if ((above == members.end() || below == members.rend()) && group == ValueGroup::Rims)
        return LeftOut(group, "they moved apart from the engine values, and do not lie between "
                              "two cars whose rims were found by their known values");
    if ((above == members.end() || below == members.rend()) && !tables_[Index(group)].changed)
        return LeftOut(group, "it does not lie between two cars found by their known values, and "
                              "outside them the " +
                                  TableName(group) + " may have gained or lost a car");
    if (above == members.end() || below == members.rend())
        return LeftOut(group, "the " + TableName(group) +
                                  " changed, and it does not lie between two cars found by their "
                                  "known values");
    if (above->shift != below->shift)
        return LeftOut(
            group, "the " + TableName(group) + " changed around it: " + below->section->section +
                       " before it moved by " + ShiftText(below->shift) + ", " +
                       above->section->section + " after it by " + ShiftText(above->shift));
    if (auto reason = UnclearReason(car, group)) return LeftOut(group, std::move(*reason));
    if (!FitsFree(car, group, below->shift, knownBytes_))
        return LeftOut(group, "its values do not fit between " + below->section->section + " and " +
                                  above->section->section + ", which moved by " +
                                  ShiftText(below->shift));
    return AtShift(car, group, below->shift, Evidence::BetweenKnownCars);
}

// Only between two of them that moved alike is a car without known values unambiguous. Outside
// them, a car lost and another gained leave every record as plausible as before, some of them
// another car's now, and no count of plausible cars tells it.
void CarPlacement::PlaceAmongKnownCars() {
    for (const Constellation& constellation : in_.constellations) {
        const std::size_t car = constellation.car;
        const ValueGroup lead = LeadGroup(in_.previous.cars[car]);
        if (Decided(car, lead)) continue;
        if (auto reason = UnclearReason(car, lead))
            Take(car, lead, LeftOut(lead, std::move(*reason)));
        else
            Take(car, lead, BetweenKnownCars(car, lead));
    }
}

void CarPlacement::PlaceAtCommonShift(std::int64_t common) {
    for (const Constellation& constellation : in_.constellations) {
        const std::size_t car = constellation.car;
        const ValueGroup lead = LeadGroup(in_.previous.cars[car]);
        if (Decided(car, lead)) continue;
        if (auto reason = UnclearReason(car, lead)) {
            Take(car, lead, LeftOut(lead, std::move(*reason)));
            continue;
        }
        if (Fits(in_.snapshot, constellation, common) &&
            !knownBytes_.AnyTaken(constellation, common))
            Take(car, lead, AtShift(car, lead, common, Evidence::Plausibility));
    }
}

void CarPlacement::PlaceRims() {
    for (std::size_t car = 0; car < decided_.size(); ++car) {
        const CarSection& section = in_.previous.cars[car];
        if (LeadGroup(section) != ValueGroup::Engine ||
            GroupAddresses(section, ValueGroup::Rims).empty() || Decided(car, ValueGroup::Rims))
            continue;
        const auto& engine = Decided(car, ValueGroup::Engine);
        if (!engine || !engine->outcome.shift) continue;
        if (!in_.rimsWithEngine) {
            Take(car, ValueGroup::Rims, BetweenKnownCars(car, ValueGroup::Rims));
        } else if (auto reason = UnclearReason(car, ValueGroup::Rims)) {
            Take(car, ValueGroup::Rims, LeftOut(ValueGroup::Rims, std::move(*reason)));
        } else if (!FitsFree(car, ValueGroup::Rims, *engine->outcome.shift, taken_)) {
            Take(car, ValueGroup::Rims,
                 LeftOut(ValueGroup::Rims, "they hold no values the game could have where its "
                                           "engine values are"));
        } else {
            Take(
                car, ValueGroup::Rims,
                AtShift(car, ValueGroup::Rims, *engine->outcome.shift, Evidence::WithEngineValues));
        }
    }
}

namespace {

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

} // namespace

std::vector<CarOutcome> CarPlacement::Outcomes(std::optional<std::int64_t> common) {
    std::vector<std::optional<PlacesNear>> near(decided_.size());
    for (const Constellation& constellation : in_.constellations) {
        const ValueGroup lead = LeadGroup(in_.previous.cars[constellation.car]);
        if (common && !Decided(constellation.car, lead) && !constellation.fitsTooOften)
            near[constellation.car] =
                NearPlaces(constellation, *common, RecordSizeOf(in_.recordSizes, lead), taken_);
    }
    // Another car apart whose values fit where the car's would be: the place is neither's,
    // whichever of them the file names first.
    const auto alsoFitting = [&](std::size_t car, const Placed& placed) -> const CarSection* {
        TakenBytes place;
        place.Add(placed.addresses);
        for (std::size_t other = 0; other < near.size(); ++other) {
            if (other == car || !near[other]) continue;
            if (std::ranges::any_of(near[other]->shifts, [&](std::int64_t at) {
                    return place.AnyTaken(*constellationOf_[other], at);
                }))
                return &in_.previous.cars[other];
        }
        return nullptr;
    };
    std::vector<std::pair<std::size_t, Placed>> apart;
    for (std::size_t car = 0; car < decided_.size(); ++car) {
        const ValueGroup lead = LeadGroup(in_.previous.cars[car]);
        if (Decided(car, lead) || !in_.previous.cars[car].fault.empty()) continue;
        const Constellation* constellation = constellationOf_[car];
        if (!constellation) continue;
        if (constellation->fitsTooOften) {
            apart.emplace_back(car,
                               LeftOut(lead, "its values fit too many places to tell its own"));
        } else if (!near[car] || near[car]->shifts.empty()) {
            apart.emplace_back(car, LeftOut(lead, near[car] && near[car]->onOtherRecords > 0
                                                      ? "its values fit only other records of the "
                                                        "car table (the table may have gained or "
                                                        "lost a car)"
                                                      : "its values fit no place near the other "
                                                        "cars"));
        } else if (near[car]->shifts.size() > 1) {
            apart.emplace_back(car, LeftOut(lead, "its values fit " +
                                                      std::to_string(near[car]->shifts.size()) +
                                                      " places near the other cars equally"));
        } else {
            Placed placed = AtShift(car, lead, near[car]->shifts.front(), Evidence::OwnShift);
            if (const CarSection* other = alsoFitting(car, placed))
                placed = LeftOut(lead, "its values fit one place near the other cars, where the "
                                       "values of " +
                                           other->section + " fit too");
            apart.emplace_back(car, std::move(placed));
        }
    }
    for (auto& [car, placed] : apart)
        Take(car, LeadGroup(in_.previous.cars[car]), std::move(placed));
    PlaceRims();
    std::vector<CarOutcome> cars;
    for (std::size_t car = 0; car < decided_.size(); ++car)
        cars.push_back(OutcomeOf(car));
    return cars;
}

// The car's known values that do not stand at its new addresses: the patch changed them.
std::vector<KnownValue> CarPlacement::Differing(std::size_t car,
                                                const std::vector<CarAddress>& addresses) const {
    std::vector<KnownValue> differing;
    for (const KnownGroup& known : in_.known) {
        if (known.car != car) continue;
        for (const KnownValue& value : known.known) {
            const auto address = std::ranges::find(addresses, value.key, &CarAddress::key);
            if (address != addresses.end() &&
                !StandsAt(in_.snapshot, address->address, value.bytes))
                differing.push_back(value);
        }
    }
    std::ranges::sort(differing, {}, &KnownValue::key);
    return differing;
}

// A car is found where each group of its values is placed; else the first group that is not
// tells why, the rims by name.
CarOutcome CarPlacement::OutcomeOf(std::size_t car) const {
    const CarSection& section = in_.previous.cars[car];
    CarOutcome outcome;
    outcome.section = section.section;
    outcome.name = section.Supported() ? section.name : section.formerName;
    if (!section.fault.empty()) {
        outcome.leftOutReason = section.fault;
        return outcome;
    }
    if (section.addresses.empty()) {
        outcome.leftOutReason = "it gives no addresses";
        return outcome;
    }
    const ValueGroup lead = LeadGroup(section);
    for (ValueGroup group : kValueGroups) {
        if (GroupAddresses(section, group).empty()) continue;
        const auto& placed = decided_[car][Index(group)];
        GroupOutcome groupOutcome =
            placed ? placed->outcome
                   : GroupOutcome{group, std::nullopt, Evidence::Plausibility,
                                  group == lead ? "its values fit no place near the other cars"
                                                : "its engine values were not found"};
        outcome.groups.push_back(groupOutcome);
    }
    for (GroupOutcome& group : outcome.groups) {
        const auto known = std::ranges::find_if(in_.known, [&](const KnownGroup& placed) {
            return placed.car == car && placed.group == group.group;
        });
        // Its own values tell more of why it was not placed than where the other cars are.
        if (!group.shift && known != in_.known.end() && !known->unplacedReason.empty())
            group.leftOutReason = known->unplacedReason;
    }
    for (const GroupOutcome& group : outcome.groups)
        if (!group.shift) {
            outcome.leftOutReason =
                group.group == lead ? group.leftOutReason : "its rims: " + group.leftOutReason;
            return outcome;
        }
    for (ValueGroup group : kValueGroups)
        if (const auto& placed = decided_[car][Index(group)])
            outcome.addresses.insert(outcome.addresses.end(), placed->addresses.begin(),
                                     placed->addresses.end());
    // In the section's order, which is that of AddressKeys(): engine keys first.
    std::ranges::sort(outcome.addresses, {}, &CarAddress::key);
    outcome.differing = Differing(car, outcome.addresses);
    outcome.shift = outcome.groups.front().shift;
    outcome.byKnownValues = outcome.groups.front().evidence == Evidence::KnownValues;
    return outcome;
}

} // namespace address_finder
