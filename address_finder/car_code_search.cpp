#include "address_finder/car_code_search.h"

#include <algorithm>
#include <map>

namespace address_finder {

namespace {

std::vector<std::string> SortedCodes(const std::vector<std::string>& sectionNames) {
    std::vector<std::string> codes;
    for (const std::string& name : sectionNames)
        if (auto code = CarCodeOf(name)) codes.push_back(std::move(*code));
    std::ranges::sort(codes);
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Where a code may start near a place, from the two bytes there. At an even offset of the region
// every code holds either its first two bytes or its last two, so looking at every other place is
// enough, and a table of all byte pairs answers each look at once.
class CodeStarts {
  public:
    // A code's first two bytes: it starts here.
    static constexpr std::uint8_t kHere = 1;
    // A code's last two bytes: it starts one place earlier.
    static constexpr std::uint8_t kBefore = 2;

    explicit CodeStarts(const std::vector<std::string>& codes) : pairs_(1 << 16) {
        for (const std::string& code : codes) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(code.data());
            pairs_[Pair(bytes)] |= kHere;
            pairs_[Pair(bytes + 1)] |= kBefore;
        }
    }
    std::uint8_t At(const std::uint8_t* bytes) const { return pairs_[Pair(bytes)]; }

  private:
    static std::size_t Pair(const std::uint8_t* bytes) {
        return static_cast<std::size_t>(bytes[0] | bytes[1] << 8);
    }
    std::vector<std::uint8_t> pairs_;
};

// The place of a region at `offset`, if its 3 bytes are one of the codes.
std::optional<CarCodeSearch::Candidate> CodeAt(const MemoryRegion& region, std::int64_t offset,
                                               const std::vector<std::string>& codes) {
    if (offset < 0 || static_cast<std::size_t>(offset) + kCarCodeLength > region.bytes.size())
        return std::nullopt;
    std::string held(reinterpret_cast<const char*>(region.bytes.data() + offset), kCarCodeLength);
    if (!std::ranges::binary_search(codes, held)) return std::nullopt;
    return CarCodeSearch::Candidate{static_cast<std::uint32_t>(region.base + offset), {held}};
}

// Every place in the writable regions whose 3 bytes are one of the codes, with those bytes.
std::vector<CarCodeSearch::Candidate> PlacesHolding(const Snapshot& snapshot,
                                                    const std::vector<std::string>& codes) {
    const CodeStarts starts(codes);
    std::vector<CarCodeSearch::Candidate> places;
    const auto keep = [&](std::optional<CarCodeSearch::Candidate> place) {
        if (place) places.push_back(std::move(*place));
    };
    for (const MemoryRegion& region : snapshot.regions) {
        if (!region.writable) continue;
        for (std::size_t offset = 0; offset + 2 <= region.bytes.size(); offset += 2) {
            const std::uint8_t found = starts.At(region.bytes.data() + offset);
            if (found == 0) continue;
            const auto at = static_cast<std::int64_t>(offset);
            if (found & CodeStarts::kBefore) keep(CodeAt(region, at - 1, codes));
            if (found & CodeStarts::kHere) keep(CodeAt(region, at, codes));
        }
    }
    return places;
}

} // namespace

std::optional<std::string> CarCodeOf(const std::string& sectionName) {
    if (sectionName.empty() || sectionName.size() > kCarCodeLength) return std::nullopt;
    std::string code = sectionName;
    code.resize(kCarCodeLength, '\0');
    return code;
}

CarCodeSearch::CarCodeSearch(const Snapshot& snapshot, const std::vector<std::string>& sectionNames,
                             std::optional<std::uint32_t> preferred)
    : codes_(SortedCodes(sectionNames)), preferred_(preferred) {
    TakeNewPlaces(snapshot);
}

bool CarCodeSearch::IsCarCode(const std::string& bytes) const {
    return std::ranges::binary_search(codes_, bytes);
}

std::optional<std::string> CarCodeSearch::WinningCode(const std::vector<Candidate>& staying) const {
    std::map<std::string, int> holders;
    for (const Candidate& candidate : staying) {
        if (candidate.address == preferred_) return candidate.codes.back();
        ++holders[candidate.codes.back()];
    }
    const auto most = std::ranges::max_element(
        holders, [](const auto& a, const auto& b) { return a.second < b.second; });
    const bool tie = std::ranges::count_if(holders, [&](const auto& entry) {
                         return entry.second == most->second;
                     }) > 1;
    if (tie) return std::nullopt;
    return most->first;
}

NarrowingStep CarCodeSearch::Narrow(const std::function<std::string(std::uint32_t)>& read) {
    std::vector<Candidate> staying;
    for (const Candidate& candidate : candidates_) {
        std::string now = read(candidate.address);
        if (!IsCarCode(now) || now == candidate.codes.back()) continue;
        staying.push_back(candidate);
        staying.back().codes.push_back(std::move(now));
    }
    if (staying.empty()) return NarrowingStep::NothingChanged;
    const std::optional<std::string> winner = WinningCode(staying);
    if (winner)
        std::erase_if(
            staying, [&](const Candidate& candidate) { return candidate.codes.back() != *winner; });
    candidates_ = std::move(staying);
    return winner ? NarrowingStep::Narrowed : NarrowingStep::Disagreed;
}

void CarCodeSearch::TakeNewPlaces(const Snapshot& writableNow) {
    for (Candidate& place : PlacesHolding(writableNow, codes_)) {
        if (!seen_.insert(place.address).second) continue;
        const auto after =
            std::ranges::upper_bound(candidates_, place.address, {}, &Candidate::address);
        candidates_.insert(after, std::move(place));
    }
}

namespace {

// A place that held one car's code and then another's has followed a change of car.
bool FollowedAChange(const CarCodeSearch::Candidate& candidate) {
    return candidate.codes.size() > 1;
}

// Whether the places held the same codes at every change that all of them saw: those that joined
// later saw fewer.
bool AlwaysAgreed(const std::vector<const CarCodeSearch::Candidate*>& places) {
    std::size_t seenByAll = places.front()->codes.size();
    for (const CarCodeSearch::Candidate* place : places)
        seenByAll = std::min(seenByAll, place->codes.size());
    const auto lastCodes = [&](const CarCodeSearch::Candidate* place) {
        return std::vector(place->codes.end() - static_cast<std::ptrdiff_t>(seenByAll),
                           place->codes.end());
    };
    return std::all_of(places.begin(), places.end(), [&](const CarCodeSearch::Candidate* place) {
        return lastCodes(place) == lastCodes(places.front());
    });
}

} // namespace

// Places that agree before any change may only be copies of a car's name; places that followed
// every change together all hold the selection, and any of them serves.
CarCodeState CarCodeSearch::State() const {
    std::vector<const Candidate*> confirmed;
    for (const Candidate& candidate : candidates_)
        if (FollowedAChange(candidate)) confirmed.push_back(&candidate);
    if (!confirmed.empty()) {
        if (!AlwaysAgreed(confirmed)) return {CarCodeStatus::NeedsCarChange, 0};
        const auto preferred = std::ranges::find(confirmed, preferred_, &Candidate::address);
        return {CarCodeStatus::Found,
                preferred != confirmed.end() ? *preferred_ : confirmed.front()->address};
    }
    if (candidates_.empty()) return {CarCodeStatus::NoCodeHeld, 0};
    if (PreferredHoldsItsCodeAlone()) return {CarCodeStatus::Found, *preferred_};
    return {CarCodeStatus::NeedsCarChange, 0};
}

bool CarCodeSearch::PreferredHoldsItsCodeAlone() const {
    const auto preferred = std::ranges::find(candidates_, preferred_, &Candidate::address);
    if (preferred == candidates_.end()) return false;
    return std::ranges::count(candidates_, preferred->codes.back(), [](const Candidate& candidate) {
               return candidate.codes.back();
           }) == 1;
}

} // namespace address_finder
