#include "address_finder/snapshot_search.h"

#include "address_finder/car_placement.h"
#include "address_finder/known_car_search.h"
#include "address_finder/plausible_fits.h"
#include "address_finder/version_marker.h"

#include <algorithm>

namespace address_finder {

namespace {

constexpr std::string_view kNoCarAddresses =
    "Settings.ini gives no car addresses to look for; no addresses were written.";
constexpr std::string_view kFitsTooOften =
    "The car values of Settings.ini fit too many places to tell one; no addresses were written.";
constexpr std::string_view kNoMarker =
    "The version marker \"Live for Speed\" was not found; no addresses were written.";
constexpr std::string_view kUnorderedSnapshot =
    "The game's memory was not read in order; no addresses were written.";

platform::Failure Refusal(std::string_view reason) {
    return {std::string(reason)};
}

bool Searchable(const CarSection& section) {
    return section.fault.empty() && !section.addresses.empty();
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

const KnownGroup* KnownGroupOf(const std::vector<KnownGroup>& known, std::size_t car,
                               ValueGroup group) {
    const auto found = std::ranges::find_if(known, [&](const KnownGroup& placed) {
        return placed.car == car && placed.group == group;
    });
    return found == known.end() ? nullptr : &*found;
}

// Whether the rims move with the engine values, as the old build kept them: unless a car whose
// engine values its known values placed shows otherwise, its rims placed at another shift, or its
// known rims (but zeros) mostly not standing where its engine values are.
bool RimsWithEngine(const Snapshot& snapshot, const PreviousBuild& previous,
                    const std::vector<KnownGroup>& known) {
    return std::ranges::none_of(known, [&](const KnownGroup& rims) {
        const KnownGroup* engine = KnownGroupOf(known, rims.car, ValueGroup::Engine);
        if (rims.group != ValueGroup::Rims || !engine || !engine->shift) return false;
        if (rims.shift) return *rims.shift != *engine->shift;
        std::size_t told = 0, standing = 0;
        for (const CarAddress& address :
             GroupAddresses(previous.cars[rims.car], ValueGroup::Rims)) {
            const auto value = std::ranges::find(rims.known, address.key, &KnownValue::key);
            if (value == rims.known.end() || std::ranges::count(value->bytes, 0) == 4) continue;
            ++told;
            standing += StandsAt(snapshot, address.address + *engine->shift, value->bytes) ? 1 : 0;
        }
        return 2 * standing < told;
    });
}

// Each car's engine values, and its rims where they move with them, each key moved as the layout
// shows; a car without engine values by its rims.
std::vector<Constellation> Constellations(const PreviousBuild& previous, const FieldLayout& layout,
                                          bool rimsWithEngine) {
    std::vector<Constellation> constellations;
    for (std::size_t car = 0; car < previous.cars.size(); ++car) {
        const CarSection& section = previous.cars[car];
        if (!Searchable(section)) continue;
        std::vector<CarAddress> addresses = GroupAddresses(section, ValueGroup::Engine);
        if (addresses.empty() || rimsWithEngine) {
            const std::vector<CarAddress> rims = GroupAddresses(section, ValueGroup::Rims);
            addresses.insert(addresses.end(), rims.begin(), rims.end());
        }
        constellations.push_back(ConstellationOf(car, addresses, [&](const CarAddress& address) {
            return layout.Moved(address.key).value_or(0);
        }));
    }
    return constellations;
}

// Whether at least two cars other than this one fit at the shift: a car's own fit says nothing of
// which of its records is its own, as a stale copy of its old record fits its old layout best.
bool OthersFit(const std::vector<Constellation>& constellations, std::size_t car,
               std::int64_t shift) {
    constexpr std::ptrdiff_t kLeastOthers = 2;
    return std::ranges::count_if(constellations, [&](const Constellation& other) {
               return other.car != car && std::ranges::find(other.fits, shift) != other.fits.end();
           }) >= kLeastOthers;
}

// Each car whose known values stand in records nearly alike, placed on the one of them where the
// most other cars fit, where that is one shift; nullopt where none is.
std::optional<std::vector<KnownGroup>>
TellNearlyAlike(const Snapshot& snapshot, const PreviousBuild& previous,
                const std::vector<KnownGroup>& known, const std::vector<Constellation>& fits,
                std::int64_t common, const RecordSizes& sizes) {
    std::vector<KnownGroup> told = known;
    bool any = false;
    for (KnownGroup& group : told)
        if (group.group == ValueGroup::Engine &&
            std::ranges::count(group.nearlyAlike, common) == 1 &&
            OthersFit(fits, group.car, common)) {
            PlaceAt(snapshot, previous, group, common, sizes);
            any = true;
        }
    if (!any) return std::nullopt;
    UnplaceSharedRecords(told, previous, sizes);
    return told;
}

// Where the most cars fit, their values moved within the record as the layout shows.
struct Plausibility {
    std::vector<Constellation> constellations;
    platform::Result<std::int64_t> common;
};

Plausibility PlausibilityOf(const Snapshot& snapshot, const PreviousBuild& previous,
                            const FieldLayout& layout, bool rimsWithEngine,
                            const RecordSizes& sizes) {
    std::vector<Constellation> constellations = Constellations(previous, layout, rimsWithEngine);
    FindFits(snapshot, constellations);
    platform::Result<std::int64_t> common =
        CommonShift(CountCars(snapshot, constellations), constellations.size(),
                    RecordSizeOf(sizes, ValueGroup::Engine));
    return {std::move(constellations), std::move(common)};
}

} // namespace

platform::Result<FoundAddresses> SearchSnapshot(const Snapshot& snapshot,
                                                const PreviousBuild& previous,
                                                std::span<const KnownCar> known) {
    if (!IsWellFormed(snapshot)) return Refusal(kUnorderedSnapshot);
    if (std::ranges::none_of(previous.cars, Searchable)) return Refusal(kNoCarAddresses);
    const RecordSizes sizes = {RecordSize(previous, ValueGroup::Engine),
                               RecordSize(previous, ValueGroup::Rims)};
    std::vector<KnownGroup> knownGroups = PlaceKnownCars(snapshot, previous, known, sizes);
    FieldLayout layout(knownGroups);
    bool rimsWithEngine = RimsWithEngine(snapshot, previous, knownGroups);
    Plausibility plausibility = PlausibilityOf(snapshot, previous, layout, rimsWithEngine, sizes);
    // A car told apart from its nearly alike records by where the most cars fit may show fields
    // moved within the record: then the cars are fitted again as it shows them, and it counts only
    // where they still fit best at its place.
    if (plausibility.common)
        if (auto told = TellNearlyAlike(snapshot, previous, knownGroups,
                                        plausibility.constellations, *plausibility.common, sizes)) {
            const FieldLayout toldLayout(*told);
            const bool toldRims = RimsWithEngine(snapshot, previous, *told);
            if (toldLayout.SamePlaces(layout) && toldRims == rimsWithEngine) {
                knownGroups = std::move(*told);
            } else {
                Plausibility again =
                    PlausibilityOf(snapshot, previous, toldLayout, toldRims, sizes);
                if (again.common && *again.common == *plausibility.common) {
                    knownGroups = std::move(*told);
                    layout = toldLayout;
                    rimsWithEngine = toldRims;
                    plausibility = std::move(again);
                }
            }
        }
    const std::vector<Constellation>& constellations = plausibility.constellations;
    const platform::Result<std::int64_t>& common = plausibility.common;

    CarPlacement placement(
        {snapshot, previous, sizes, layout, knownGroups, constellations, rimsWithEngine});
    placement.PlaceKnownGroups();
    std::int64_t shift = 0;
    std::optional<std::int64_t> apartAround;
    if (placement.AnyKnownEngine()) {
        placement.PlaceAmongKnownCars();
        shift = *placement.KnownTableShift();
    } else {
        if (std::ranges::all_of(constellations, &Constellation::fitsTooOften))
            return Refusal(kFitsTooOften);
        if (!common) return platform::Failure{common.Reason()};
        shift = *common;
        apartAround = shift;
        placement.PlaceAtCommonShift(shift);
    }

    const std::optional<std::uint32_t> marker =
        NearestMarker(snapshot, std::int64_t{previous.versionOffset} + shift);
    if (!marker) return Refusal(kNoMarker);

    const bool tableChanged = placement.KnownShiftsDiffer();
    FoundAddresses found{shift,
                         placement.Outcomes(apartAround),
                         *marker,
                         CarCodeSearch(snapshot, SectionNames(previous),
                                       MovedAddress(previous.carCodeOffset, shift)),
                         static_cast<std::size_t>(std::ranges::count_if(
                             previous.cars,
                             [&](const CarSection& car) {
                                 return FindKnownCar(known, car.section) != nullptr &&
                                        Searchable(car);
                             })),
                         tableChanged,
                         layout.Changes()};
    return found;
}

} // namespace address_finder
