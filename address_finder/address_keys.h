#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace address_finder {

// What a car value is to the game, which decides its width and the values it can plausibly hold.
enum class ValueKind : std::uint8_t {
    EngineSize,
    Power,
    Torque,
    Powerband,
    DriveTrain,
    Turbo,
    EngineLayout,
    Cylinders,
    Rim,
};

// A key of a car section that holds the address of one value.
struct AddressKey {
    std::string_view name;
    ValueKind kind;
};

// Every address key of a car section, in the order the file lists them: the ten engine keys,
// then Offset_Rims1 to Offset_Rims29.
std::span<const AddressKey> AddressKeys();

// The index into AddressKeys() of a key name, in either case as the profile lookup matches it.
std::optional<std::size_t> FindAddressKey(std::string_view name);

// A run of byte codes that the game uses.
struct ByteRange {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
};

// The byte codes a byte value can hold; none for a float.
std::span<const ByteRange> PlausibleCodes(ValueKind kind);

// Floats take 4 bytes in the game, byte codes one.
std::size_t ValueWidth(ValueKind kind);

// Whether the game could hold this value there: the byte codes it uses, and floats in generous
// ranges around every real car.
bool PlausibleFloat(ValueKind kind, float value);
bool PlausibleByte(ValueKind kind, std::uint8_t value);
// The same for the value's bytes as they stand in memory (ValueWidth(kind) of them).
bool PlausibleBytes(ValueKind kind, std::span<const std::uint8_t> bytes);

// A float of the game from its 4 bytes, least significant first.
float FloatFromBytes(std::span<const std::uint8_t> bytes);

} // namespace address_finder
