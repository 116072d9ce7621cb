#pragma once

#include "address_finder/snapshot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace address_finder {

// The game keeps the selected car's code in 3 bytes, a shorter code padded with NULs.
inline constexpr std::size_t kCarCodeLength = 3;

// The code the game stores for a section name; nullopt for a name longer than a code.
std::optional<std::string> CarCodeOf(const std::string& sectionName);

enum class CarCodeStatus {
    NoCodeHeld,     // no place holds a car's code: no car is selected yet
    NeedsCarChange, // no place is confirmed yet: the player must select another car
    Found,
};

struct CarCodeState {
    CarCodeStatus status = CarCodeStatus::NoCodeHeld;
    std::uint32_t address = 0; // when found
};

// What one look at the candidates after a car change did.
enum class NarrowingStep {
    Narrowed,       // the places that followed the change are left
    NothingChanged, // no place holds another car's code: the player did not change car
    Disagreed,      // the places that changed hold different codes, none of them preferred
};

// Finds where the game keeps the selected car's code: among the places of the writable memory
// that hold a car's code, the one that follows the player's changes of car. A stale copy of the
// code holds a car's code as well as the real place does, and with no car selected the real
// place holds none at all: so a place is confirmed only by following a change of car, or when it
// is where the cars' shift moved the old build's place and no other place holds its code.
class CarCodeSearch {
  public:
    struct Candidate {
        std::uint32_t address = 0;
        std::vector<std::string> codes; // what it held at the start and after each change
    };

    // preferred: the address where the old build kept the code, moved as the cars moved; it
    // decides between places that disagree and between places that always agree, and alone
    // holding its code it needs no change of car.
    CarCodeSearch(const Snapshot& snapshot, const std::vector<std::string>& sectionNames,
                  std::optional<std::uint32_t> preferred);

    // After the player selected another car: read(address) gives the 3 bytes now at a candidate.
    // A candidate stays if it now holds another car's code than before; of those that stay, the
    // ones with the preferred address's code, else with the most common code, are kept.
    NarrowingStep Narrow(const std::function<std::string(std::uint32_t)>& read);
    // The writable memory as it is now: each place that holds a car's code and has never been a
    // candidate becomes one (the real place when no car was selected at the first look).
    void TakeNewPlaces(const Snapshot& writableNow);

    CarCodeState State() const;
    const std::vector<Candidate>& Candidates() const { return candidates_; }
    std::optional<std::uint32_t> Preferred() const { return preferred_; }

  private:
    bool IsCarCode(const std::string& bytes) const;
    // The place where the old build's is moved to holds a code that no other place holds.
    bool PreferredHoldsItsCodeAlone() const;
    // The code that the staying candidates keep; nullopt when no code wins.
    std::optional<std::string> WinningCode(const std::vector<Candidate>& staying) const;

    std::vector<std::string> codes_; // sorted
    std::optional<std::uint32_t> preferred_;
    std::vector<Candidate> candidates_; // by address
    std::set<std::uint32_t> seen_;      // every place that ever was a candidate
};

} // namespace address_finder
