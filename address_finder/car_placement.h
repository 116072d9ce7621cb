#pragma once

#include "address_finder/field_layout.h"
#include "address_finder/known_car_search.h"
#include "address_finder/plausible_fits.h"
#include "address_finder/snapshot_search.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace address_finder {

// The bytes that cars' values take: another car's values are not there.
class TakenBytes {
  public:
    void Add(const std::vector<CarAddress>& addresses);
    bool AnyTaken(const Constellation& constellation, std::int64_t shift) const;

  private:
    std::set<std::int64_t> bytes_;
};

// Each group of every car, decided in turn: the groups placed by their known values where those
// stand; then each other car's engine values only where that is unambiguous (between two cars
// placed by their known values that moved alike), or, with no known values, as the most cars fit;
// then each car's rims, with its engine values where the known cars show that the rims move with
// them, else between two cars whose rims moved alike.
class CarPlacement {
  public:
    struct Inputs {
        const Snapshot& snapshot;
        const PreviousBuild& previous;
        const RecordSizes& recordSizes;
        const FieldLayout& layout;
        const std::vector<KnownGroup>& known;
        // Every searchable car's engine values, with its rims where they move with them.
        const std::vector<Constellation>& constellations;
        bool rimsWithEngine = true;
    };

    explicit CarPlacement(const Inputs& inputs);

    void PlaceKnownGroups();
    // Whether known values placed any car's engine values.
    bool AnyKnownEngine() const;
    // Where known values placed some: the other cars' engine values among them.
    void PlaceAmongKnownCars();
    // Where they placed none: each car that fits at the common shift, as most cars do.
    void PlaceAtCommonShift(std::int64_t common);
    void PlaceRims();
    // Every car's outcome; a car whose engine values are not placed yet is looked for apart from
    // the table near the common shift, where there is one.
    std::vector<CarOutcome> Outcomes(std::optional<std::int64_t> common);

    // The shift of the car table as the cars placed by their known values show it.
    std::optional<std::int64_t> KnownTableShift() const;
    // Whether those cars moved by different shifts: the table gained, lost or reordered cars.
    bool KnownShiftsDiffer() const;

  private:
    // A table as the cars placed by their known values show it: those of them whose records lie a
    // whole number of records apart; a car whose record moved out of the table lies elsewhere.
    struct KnownTable {
        struct Member {
            std::int64_t position = 0; // its lowest old address of the group
            std::int64_t shift = 0;
            const CarSection* section = nullptr;
        };
        std::vector<Member> members; // by position
        std::optional<std::int64_t> shift;
        bool changed = false;
    };
    KnownTable TableOf(ValueGroup group) const;

    struct Placed {
        GroupOutcome outcome;
        std::vector<CarAddress> addresses;
    };

    void Take(std::size_t car, ValueGroup group, Placed placed);
    std::optional<Placed>& Decided(std::size_t car, ValueGroup group);
    Placed KnownPlacement(const KnownGroup& group) const;
    Placed AtShift(std::size_t car, ValueGroup group, std::int64_t shift, Evidence evidence) const;
    Placed LeftOut(ValueGroup group, std::string reason) const;
    Placed BetweenKnownCars(std::size_t car, ValueGroup group) const;
    std::size_t AllFittingAt(std::int64_t shift) const;
    bool FitsFree(std::size_t car, ValueGroup group, std::int64_t shift,
                  const TakenBytes& taken) const;
    std::optional<std::string> UnclearReason(std::size_t car, ValueGroup group) const;
    CarOutcome OutcomeOf(std::size_t car) const;
    std::vector<KnownValue> Differing(std::size_t car,
                                      const std::vector<CarAddress>& addresses) const;

    Inputs in_;
    std::array<KnownTable, 2> tables_;                          // by group
    std::vector<std::array<std::optional<Placed>, 2>> decided_; // by car and group
    std::vector<const Constellation*> constellationOf_;         // by car; nullptr where none
    TakenBytes knownBytes_; // of the groups placed by their known values
    TakenBytes taken_;      // of every group placed
};

} // namespace address_finder
