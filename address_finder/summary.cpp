/*
 * Turns a finished search into the lines of text that the player reads. SummaryLines asks one
 * helper for each part and joins their lines in a fixed order; a part with nothing to tell gives
 * no lines or a sentence saying so. Addresses and shifts come from the search result, while the
 * values shown beside them are read afresh from the snapshot passed in.
 */
#include "address_finder/summary.h"

#include "address_finder/address_keys.h"
#include "address_finder/value_groups.h"
#include "car_editor/value_text.h"
#include "settings/profile.h"

#include <algorithm>
#include <cstdio>

namespace address_finder {

namespace {

// The values shown for the selected car: its key and what the player calls it.
struct ShownValue {
    // Compared with the names in AddressKeys, so it must be spelled exactly as there.
    std::string_view key;
    const char* label;
};
// The order here is the order in the selected car's line. Each key must be one that FindAddressKey
// knows, because SelectedCarLine dereferences its answer. A value missing here is still named in
// the lines on differing values, but by its key.
constexpr ShownValue kShownValues[] = {
    {"Offset_EngineCC", "engine size"}, {"Offset_HP", "power"},
    {"Offset_Torque", "torque"},        {"Offset_PB", "powerband"},
    {"Offset_DT", "drive train"},       {"Offset_Turbo", "turbo code"},
    {"Offset_Engine", "engine layout"}, {"Offset_Cylinder", "cylinders"},
};

std::string Printable(std::string text) {
    // Zero bytes go wherever they stand, not only at the end: a std::string keeps them as ordinary
    // characters and would carry them into the line.
    std::erase(text, '\0');
    return text;
}

// A car by its name and code; an unsupported car (Name=0) by its code alone.
std::string CarLabel(const CarOutcome& car) {
    const std::string code = Printable(car.section);
    return car.name == "0" ? code : car.name + " (" + code + ")";
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    // The separator goes in only once there is text, so a single part stands alone and no parts
    // give an empty string.
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string ValueShown(const Snapshot& memory, std::uint32_t address, ValueKind kind) {
    // One-byte kinds are shown as a whole number; every other kind is read as a four-byte float.
    // An address outside the snapshot's regions gives a word instead of a value, so the rest of
    // the line still stands.
    if (ValueWidth(kind) == 1) {
        const auto byte = memory.Byte(address);
        return byte ? std::to_string(*byte) : "unreadable";
    }
    const auto value = memory.Float(address);
    return value ? car_editor::ValueText(*value, ".") : "unreadable";
}

// The cars that were found alike, each with its shift where that is not the table's.
std::vector<std::string> CarsFound(const FoundAddresses& found, bool byKnownValues) {
    std::vector<std::string> cars;
    for (const CarOutcome& car : found.cars) {
        if (!car.Found() || car.byKnownValues != byKnownValues) continue;
        cars.push_back(CarLabel(car));
        // Gives the car's whole shift, not its distance from the table's: with the table at
        // +0x1000 and the car at +0x1040, the car is listed as moved by +0x1040.
        if (*car.shift != found.shift) cars.back() += " moved by " + ShiftText(*car.shift);
    }
    return cars;
}

std::string Counted(const std::string& what, const std::vector<std::string>& cars) {
    return what + " (" + std::to_string(cars.size()) + "): " + Joined(cars) + ".";
}

std::vector<std::string> FoundCarsLines(const FoundAddresses& found) {
    const std::vector<std::string> known = CarsFound(found, true);
    const std::vector<std::string> plausible = CarsFound(found, false);
    // This counts the searchable sections that known values were given for, not the cars placed by
    // them. Zero means there was nothing to compare, which is told differently from known values
    // that were given but placed no car.
    if (found.carsWithKnownValues == 0)
        return {"No known values of the build before were found: every car was matched by "
                "plausibility only.",
                plausible.empty() ? "No car was found." : Counted("Cars found", plausible)};
    std::vector<std::string> lines = {known.empty()
                                          ? "No car was found by its known values."
                                          : Counted("Cars found by their known values", known)};
    // Left out when empty, as the line before it already tells how the known values fared.
    if (!plausible.empty()) lines.push_back(Counted("Cars found by plausibility only", plausible));
    return lines;
}

// What the player calls a value: the label the summary shows it by, else its key.
std::string ValueLabel(std::size_t key) {
    // The key is an index into AddressKeys, the same numbering that CarAddress and KnownValue use.
    const std::string_view name = AddressKeys()[key].name;
    const auto shown = std::ranges::find(kShownValues, name, &ShownValue::key);
    return shown == std::end(kShownValues) ? std::string(name) : shown->label;
}

std::string KnownValueText(const KnownValue& value) {
    // A single byte is a whole number; any other length is decoded as a float, so the text matches
    // the form ValueShown gives the new value beside it.
    if (value.bytes.size() == 1) return std::to_string(value.bytes[0]);
    return car_editor::ValueText(FloatFromBytes(value.bytes), ".");
}

std::vector<std::string> DifferingLines(const FoundAddresses& found, const Snapshot& memory) {
    std::vector<std::string> lines;
    for (const CarOutcome& car : found.cars) {
        if (!car.Found() || car.differing.empty()) continue;
        std::vector<std::string> values;
        for (const KnownValue& known : car.differing) {
            // The result is dereferenced directly, so each key in differing must also be among the
            // car's addresses.
            const CarAddress& address =
                *std::ranges::find(car.addresses, known.key, &CarAddress::key);
            // The value now in memory comes first and the known one follows in brackets, so the
            // player can compare the two.
            values.push_back(ValueLabel(known.key) + " " +
                             ValueShown(memory, address.address, AddressKeys()[known.key].kind) +
                             " (known " + KnownValueText(known) + ")");
        }
        lines.push_back(CarLabel(car) + " was found by its other known values; these differ: " +
                        Joined(values) + ".");
    }
    return lines;
}

// What the cars found by their known values show of the table and of its records.
std::vector<std::string> TableLines(const FoundAddresses& found) {
    std::vector<std::string> lines;
    // A changed table and moved fields are told apart: the first is about where whole records
    // stand, the second about places inside a record. Either line can appear without the other.
    if (found.tableChanged)
        lines.push_back("The cars found by their known values moved by different shifts: the car "
                        "table gained, lost or reordered cars, and a car without known values is "
                        "taken only between two of them that moved alike.");
    std::vector<std::string> moves;
    for (const MovedKey& moved : found.movedKeys)
        moves.push_back(std::string(AddressKeys()[moved.key].name) + " by " + ShiftText(moved.by));
    if (!moves.empty())
        lines.push_back("Within each car's record the values moved: " + Joined(moves) + ".");
    return lines;
}

std::string EvidenceText(Evidence evidence) {
    // There is no default case, so a compiler can warn when a new kind of evidence has no text
    // here.
    switch (evidence) {
    case Evidence::KnownValues:
        return "by their own known values";
    case Evidence::BetweenKnownCars:
        return "between two cars found by their known values that moved alike";
    case Evidence::Plausibility:
        return "where the most cars' values fit";
    case Evidence::OwnShift:
        return "at the one place near the other cars that they fit";
    case Evidence::WithEngineValues:
        return "with its engine values";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// What placed each group of each car found.
std::vector<std::string> PlacedLines(const FoundAddresses& found) {
    std::vector<std::string> lines;
    for (const CarOutcome& car : found.cars) {
        if (!car.Found() || car.groups.empty()) continue;
        std::vector<std::string> groups;
        for (const GroupOutcome& group : car.groups) {
            std::string text = GroupName(group.group) + " " + EvidenceText(group.evidence);
            // Rims that went along with the engine values get no shift in the text, since the
            // engine values' entry gives it.
            if (group.evidence != Evidence::WithEngineValues)
                text += ", moved by " + ShiftText(*group.shift);
            groups.push_back(std::move(text));
        }
        lines.push_back(CarLabel(car) + ": " + Joined(groups) + ".");
    }
    return lines;
}

std::vector<std::string> LeftOutLines(const FoundAddresses& found) {
    std::vector<std::string> lines;
    for (const CarOutcome& car : found.cars)
        if (!car.Found())
            lines.push_back("Left out and written as unsupported (Name=0): " + CarLabel(car) +
                            ": " + car.leftOutReason + ".");
    // Says outright that none is missing, so this part always has at least one line.
    if (lines.empty()) lines.push_back("No car was left out.");
    return lines;
}

std::string SelectedCarLine(const FoundAddresses& found, const std::string& selectedCode,
                            const Snapshot& memory) {
    const auto car = std::ranges::find_if(found.cars, [&](const CarOutcome& outcome) {
        // The settings' own lookup rule decides the match, not plain equality of the codes. The
        // first section in the file's order that it accepts is taken.
        return settings::LookupReaches(selectedCode, outcome.section);
    });
    // A selected car that was left out gets the same line as one without a section. No later
    // section is tried when the first match was left out.
    if (car == found.cars.end() || !car->Found())
        return "The selected car " + Printable(selectedCode) + " is not among the cars found.";
    std::vector<std::string> values;
    for (const ShownValue& shown : kShownValues) {
        const std::size_t key = *FindAddressKey(shown.key);
        const auto address = std::ranges::find(car->addresses, key, &CarAddress::key);
        // A value the car's section has no address for is passed over, so the line lists only what
        // was found.
        if (address == car->addresses.end()) continue;
        values.push_back(std::string(shown.label) + " " +
                         ValueShown(memory, address->address, AddressKeys()[key].kind));
    }
    return "With the new addresses the selected car " + CarLabel(*car) +
           " shows: " + (values.empty() ? std::string("no values") : Joined(values)) + ".";
}

} // namespace

std::string ShiftText(std::int64_t shift) {
    // Room for the longest text: a sign, "0x", sixteen hex digits and the closing zero make 20
    // characters.
    char text[24];
    const auto magnitude = static_cast<unsigned long long>(shift < 0 ? -shift : shift);
    // Hex output takes an unsigned number, so the sign is printed apart from the magnitude: -64
    // becomes "-0x40", and zero becomes "+0x0".
    std::snprintf(text, sizeof text, "%c0x%llX", shift < 0 ? '-' : '+', magnitude);
    return text;
}

std::vector<std::string> SummaryLines(const FoundAddresses& found, std::uint32_t carCodeAddress,
                                      const std::string& selectedCode, const Snapshot& memory) {
    std::vector<std::string> lines = {"The car values moved by " + ShiftText(found.shift) + "."};
    // All five parts are built before the first is added, and their order in this list is their
    // order in the summary.
    for (auto&& part : {TableLines(found), FoundCarsLines(found), DifferingLines(found, memory),
                        LeftOutLines(found), PlacedLines(found)})
        lines.insert(lines.end(), part.begin(), part.end());
    lines.push_back("The version marker \"Live for Speed\" is at " +
                    AddressText(found.versionOffset) + ".");
    lines.push_back("The selected car's code is at " + AddressText(carCodeAddress) + ".");
    lines.push_back(SelectedCarLine(found, selectedCode, memory));
    return lines;
}

} // namespace address_finder
