#include "address_finder/field_layout.h"

#include <algorithm>
#include <set>

namespace address_finder {

namespace {

// What the placed known cars show of one key.
struct KeyEvidence {
    std::size_t atPlace = 0;
    std::map<std::int64_t, std::size_t> moves; // by how far, how many cars
    bool forced = false;    // a car whose value stands elsewhere shows it cannot be where laid out
    bool displaced = false; // a car whose value changed shows it cannot be where laid out
    bool ambiguous = false; // a car cannot tell it
};

} // namespace

FieldLayout::FieldLayout(const std::vector<KnownGroup>& known) {
    std::map<std::size_t, KeyEvidence> evidence;
    for (const KnownGroup& group : known)
        for (const KeyPlace& place : group.keys) {
            KeyEvidence& key = evidence[place.key];
            if (place.finding == KeyFinding::AtPlace) ++key.atPlace;
            if (place.finding == KeyFinding::Ambiguous) key.ambiguous = true;
            if (place.finding == KeyFinding::Differs && place.forced) key.displaced = true;
            if (place.finding == KeyFinding::Moved) {
                ++key.moves[place.moved];
                key.forced = key.forced || place.forced;
            }
        }
    std::set<std::size_t> chance; // moved in one car only, by chance while nothing else moved
    for (const auto& [key, shown] : evidence) {
        if (shown.ambiguous) {
            changed_ = true;
        } else if (shown.moves.empty() && shown.atPlace > 0) {
            moved_[key] = 0;
        } else if (shown.moves.empty()) {
            // No car shows where it is (its value changed in each): where it was laid out unless
            // the layout changed.
        } else if (shown.moves.size() == 1 && shown.atPlace == 0 &&
                   shown.moves.begin()->second >= 2) {
            moved_[key] = shown.moves.begin()->first;
            changed_ = true;
        } else if (shown.moves.size() == 1 && shown.moves.begin()->second == 1 && !shown.forced) {
            chance.insert(key);
        } else {
            changed_ = true;
        }
        if (shown.moves.size() + (shown.atPlace > 0 ? 1 : 0) > 1) contested_.insert(key);
        // The layout changed, though not even that car shows where the key is now.
        if (shown.displaced) changed_ = true;
    }
    if (!changed_)
        for (std::size_t key : chance)
            moved_[key] = 0;
}

std::optional<std::int64_t> FieldLayout::Moved(std::size_t key) const {
    const auto found = moved_.find(key);
    if (found != moved_.end()) return found->second;
    if (changed_) return std::nullopt;
    return 0;
}

std::optional<std::int64_t> FieldLayout::MovedFor(const KeyPlace& place) const {
    switch (place.finding) {
    case KeyFinding::AtPlace:
        return 0;
    case KeyFinding::Moved:
        // Its own value stands there: unless another car shows the key elsewhere (one layout
        // holds for every record, so one of them stands there by chance), or the move is one
        // that the layout takes for chance.
        if (Moved(place.key) == place.moved) return place.moved;
        if (place.forced && !contested_.contains(place.key)) return place.moved;
        return Moved(place.key);
    case KeyFinding::Ambiguous:
        return std::nullopt;
    case KeyFinding::Differs:
        // Not where it was laid out, which another of its values holds.
        if (place.forced && Moved(place.key) == 0) return std::nullopt;
        break;
    case KeyFinding::NotKnown:
        break;
    }
    return Moved(place.key);
}

bool FieldLayout::SamePlaces(const FieldLayout& other) const {
    return changed_ == other.changed_ && (!changed_ || moved_ == other.moved_) &&
           contested_ == other.contested_;
}

std::vector<MovedKey> FieldLayout::Changes() const {
    std::vector<MovedKey> changes;
    for (const auto& [key, by] : moved_)
        if (by != 0) changes.push_back({key, by});
    return changes;
}

std::optional<std::size_t> FieldLayout::UnclearKey(const std::vector<CarAddress>& addresses) const {
    for (const CarAddress& address : addresses)
        if (!Moved(address.key)) return address.key;
    return std::nullopt;
}

} // namespace address_finder
