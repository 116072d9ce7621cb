/*
 * Holds the table of address keys and the rules for which bytes a value of each kind may have. A
 * key name leads through FindAddressKey to an index into the table, and the entry there gives the
 * kind. PlausibleCodes then decides the rest: a kind with code ranges is one byte wide, a kind
 * without them is a 4-byte float, and PlausibleBytes picks its test by that width. The tables are
 * compile-time constants, so no call depends on an earlier one.
 */
#include "address_finder/address_keys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

namespace address_finder {

namespace {

constexpr std::array<AddressKey, 10> kEngineKeys = {{
    {"Offset_EngineCC", ValueKind::EngineSize},
    {"Offset_EngineMax", ValueKind::EngineSize},
    {"Offset_HP", ValueKind::Power},
    {"Offset_Torque", ValueKind::Torque},
    {"Offset_PB", ValueKind::Powerband},
    {"Offset_DT", ValueKind::DriveTrain},
    {"Offset_Turbo", ValueKind::Turbo},
    {"Offset_Engine", ValueKind::EngineLayout},
    {"Offset_Cylinder", ValueKind::Cylinders},
    {"Offset_CylinderMax", ValueKind::Cylinders},
}};

constexpr std::size_t kRimCount = 29;
constexpr std::array<std::string_view, kRimCount> kRimKeyNames = {
    "Offset_Rims1",  "Offset_Rims2",  "Offset_Rims3",  "Offset_Rims4",  "Offset_Rims5",
    "Offset_Rims6",  "Offset_Rims7",  "Offset_Rims8",  "Offset_Rims9",  "Offset_Rims10",
    "Offset_Rims11", "Offset_Rims12", "Offset_Rims13", "Offset_Rims14", "Offset_Rims15",
    "Offset_Rims16", "Offset_Rims17", "Offset_Rims18", "Offset_Rims19", "Offset_Rims20",
    "Offset_Rims21", "Offset_Rims22", "Offset_Rims23", "Offset_Rims24", "Offset_Rims25",
    "Offset_Rims26", "Offset_Rims27", "Offset_Rims28", "Offset_Rims29"};

constexpr std::array<AddressKey, kEngineKeys.size() + kRimCount> MakeAddressKeys() {
    std::array<AddressKey, kEngineKeys.size() + kRimCount> keys{};
    std::size_t at = 0;
    // Engine keys take indexes 0 to 9, so Offset_Rims1 lands at 10 and Offset_Rims29 at 38.
    for (const AddressKey& key : kEngineKeys)
        keys[at++] = key;
    for (std::string_view name : kRimKeyNames)
        keys[at++] = {name, ValueKind::Rim};
    return keys;
}

constexpr auto kAddressKeys = MakeAddressKeys();

// Only ASCII letters change, whatever the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Bounds well above any car the game has (the largest engines are under 10 litres, the strongest
// cars under 1000 hp and 1000 Nm, the fastest-revving under 20000 rpm), so that an edited car still
// fits, while values far outside them tell that the bytes are something else.
float UpperBound(ValueKind kind) {
    switch (kind) {
    case ValueKind::EngineSize:
        return 100.0f;
    case ValueKind::Power:
    case ValueKind::Torque:
        return 5000.0f;
    case ValueKind::Powerband:
        return 30000.0f;
    default: // byte codes and rims have no float bound
        return 0.0f;
    }
}

} // namespace

std::span<const AddressKey> AddressKeys() {
    return kAddressKeys;
}

std::optional<std::size_t> FindAddressKey(std::string_view name) {
    for (std::size_t i = 0; i < kAddressKeys.size(); ++i)
        if (SameIgnoringCase(kAddressKeys[i].name, name)) return i;
    return std::nullopt;
}

std::size_t ValueWidth(ValueKind kind) {
    // A kind without code ranges counts as a float, so a new byte kind needs its ranges in
    // PlausibleCodes or it would be read as 4 bytes.
    return PlausibleCodes(kind).empty() ? 4 : 1;
}

// For the kinds of byte codes the upper bound is 0, so no value passes.
bool PlausibleFloat(ValueKind kind, float value) {
    // Zero and negative rim values pass; only infinities and NaN fail.
    if (kind == ValueKind::Rim) return std::isfinite(value);
    // Subnormal floats are what small integers look like as floats: no car value is that small.
    return std::isnormal(value) && value > 0.0f && value < UpperBound(kind);
}

// Both ends of a range count. The search's CodeTest takes at most two ranges with ends up to 127,
// so more ranges or higher codes here need a change there.
std::span<const ByteRange> PlausibleCodes(ValueKind kind) {
    static constexpr ByteRange kDriveTrains[] = {{0, 4}};
    // Codes 0, 12 and 13 pass, while 1 to 11 fail.
    static constexpr ByteRange kTurbos[] = {{0, 0}, {12, 13}};
    static constexpr ByteRange kLayouts[] = {{0, 2}};
    static constexpr ByteRange kCylinders[] = {{1, 12}};
    switch (kind) {
    case ValueKind::DriveTrain:
        return kDriveTrains;
    case ValueKind::Turbo:
        return kTurbos;
    case ValueKind::EngineLayout:
        return kLayouts;
    case ValueKind::Cylinders:
        return kCylinders;
    default:
        return {};
    }
}

bool PlausibleByte(ValueKind kind, std::uint8_t value) {
    return std::ranges::any_of(PlausibleCodes(kind), [&](const ByteRange& range) {
        return value >= range.low && value <= range.high;
    });
}

bool PlausibleBytes(ValueKind kind, std::span<const std::uint8_t> bytes) {
    // Refusing any other length keeps the indexing below within the span.
    if (bytes.size() != ValueWidth(kind)) return false;
    if (bytes.size() == 1) return PlausibleByte(kind, bytes[0]);
    return PlausibleFloat(kind, FloatFromBytes(bytes));
}

float FloatFromBytes(std::span<const std::uint8_t> bytes) {
    std::uint32_t bits = 0;
    // Shifting each byte into place gives the same result on any host byte order: 00 00 80 3F
    // becomes 0x3F800000, which is 1.0. The caller must pass at least 4 bytes.
    for (std::size_t i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

} // namespace address_finder
