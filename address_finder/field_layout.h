#pragma once

#include "address_finder/known_car_search.h"
#include "address_finder/settings_text.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace address_finder {

// A key that stands elsewhere in every car's record than where the old build laid it out.
struct MovedKey {
    std::size_t key = 0; // an index into AddressKeys()
    std::int64_t by = 0; // from where it was laid out

    bool operator==(const MovedKey&) const = default;
};

// Where each key stands in a car's record of the new build, as the cars placed by their known
// values show it. A patch changes values far more often than it lays a record out anew, so a key
// stays where it was laid out unless the known cars show otherwise:
// - it moved where at least two of them show the same move and none shows another place;
// - its place is unclear where they disagree, where one of them cannot tell it, where one alone
//   shows that it cannot be where it was (another of its values stands there), or, once the
//   layout changed at all, where none of them shows it;
// - a move that one car alone shows, with its own value standing where the key was laid out, is
//   taken for chance (a shift-light speed equal to the old powerband) while nothing else moved;
// - a car that shows its key cannot be where it was laid out (another of its values stands there)
//   takes its own move only where no other car shows the key at another place; where its value
//   changed, the key is unclear for it unless the layout moved the key, and the layout changed.
class FieldLayout {
  public:
    explicit FieldLayout(const std::vector<KnownGroup>& known);

    // How far the key moved for a car with no values of its own that tell; nullopt when unclear.
    std::optional<std::int64_t> Moved(std::size_t key) const;
    // How far the key moved for a car whose known values placed it there.
    std::optional<std::int64_t> MovedFor(const KeyPlace& place) const;
    // The keys that moved for every car, in key order.
    std::vector<MovedKey> Changes() const;
    // The first of the addresses whose key's place is unclear.
    std::optional<std::size_t> UnclearKey(const std::vector<CarAddress>& addresses) const;

    // Whether the other layout puts every key where this one does.
    bool SamePlaces(const FieldLayout& other) const;

  private:
    std::map<std::size_t, std::int64_t> moved_; // the keys whose place is clear
    std::set<std::size_t> contested_;           // the keys that the cars show at several places
    bool changed_ = false;
};

} // namespace address_finder
