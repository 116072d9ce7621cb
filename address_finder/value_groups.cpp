/*
 * Splits a car's values into engine values and rims, and measures the space they take. RecordSize
 * estimates the distance between car records from the old addresses, and RecordAround uses such a
 * size to widen the extent of a group's values to a whole record.
 */
#include "address_finder/value_groups.h"

#include "address_finder/address_keys.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace address_finder {

namespace {

// Cars far apart in the file give a record size that is no record's: a record is taken to be no
// larger than this.
constexpr std::int64_t kLargestRecord = 0x10000;

} // namespace

ValueGroup GroupOf(std::size_t key) {
    // Every kind but Rim counts as an engine value, so a new kind would too.
    return AddressKeys()[key].kind == ValueKind::Rim ? ValueGroup::Rims : ValueGroup::Engine;
}

std::string GroupName(ValueGroup group) {
    return group == ValueGroup::Engine ? "engine values" : "rims";
}

std::vector<CarAddress> GroupAddresses(const CarSection& section, ValueGroup group) {
    std::vector<CarAddress> addresses;
    for (const CarAddress& address : section.addresses)
        if (GroupOf(address.key) == group) addresses.push_back(address);
    return addresses;
}

Extent ExtentOf(std::span<const CarAddress> addresses) {
    // Starts from the first address, so the span must not be empty. The end is one past the last
    // byte.
    Extent extent{addresses.front().address, addresses.front().address};
    for (const CarAddress& address : addresses) {
        const auto width = static_cast<std::int64_t>(ValueWidth(AddressKeys()[address.key].kind));
        extent.begin = std::min<std::int64_t>(extent.begin, address.address);
        extent.end = std::max(extent.end, std::int64_t{address.address} + width);
    }
    return extent;
}

std::int64_t RecordSize(const PreviousBuild& previous, ValueGroup group) {
    std::map<std::size_t, std::vector<std::int64_t>> addressesOfKey;
    for (const CarSection& car : previous.cars)
        if (car.fault.empty() && car.Supported())
            for (const CarAddress& address : GroupAddresses(car, group))
                addressesOfKey[address.key].push_back(address.address);
    std::int64_t size = 0;
    for (auto& [key, addresses] : addressesOfKey) {
        std::ranges::sort(addresses);
        // Only addresses of the same key are compared, as their distances are whole numbers of
        // records. Addresses 0x1000, 0x1300 and 0x1500 give gcd(0x300, 0x200) = 0x100. Equal
        // addresses change nothing, and the size stays 0 when no key has two different ones.
        for (std::size_t i = 1; i < addresses.size(); ++i)
            size = std::gcd(size, addresses[i] - addresses[i - 1]);
    }
    return size;
}

Extent RecordAround(const Extent& values, std::int64_t recordSize) {
    // Values from 10 to 15 in a record of 12 leave a slack of 7: 3 go before and 4 after, giving 7
    // to 19. An unknown size of 0 leaves the extent as it is.
    const std::int64_t slack = std::min(recordSize, kLargestRecord) - values.Length();
    if (slack <= 0) return values;
    return {values.begin - slack / 2, values.end + (slack - slack / 2)};
}

} // namespace address_finder
