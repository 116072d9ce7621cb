#pragma once

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace car_editor {

// One car preset file (.pwcp). The members stand in the order in which the file holds them.
struct CarPreset {
    // Bytes of the ANSI code page, NULs kept: the three bytes of the car code as the game stores
    // it.
    std::string carCode;
    std::uint8_t driveTrainIndex = 0;
    float engineSize = 0, power = 0, torque = 0, powerband = 0;
    std::uint8_t cylinderIndex = 0, engineLayoutIndex = 0, turbo = 0;
    std::string comment;
};

// The most bytes that a text's 16-bit length can describe.
inline constexpr std::size_t kMaxTextBytes = 65535;

// The record's bytes: little-endian, no header, each text as a 16-bit length and its bytes.
// Throws std::length_error for a text longer than kMaxTextBytes (callers refuse such a comment
// before they get here).
std::vector<std::uint8_t> EncodeCarPreset(const CarPreset& preset);

struct CarPresetFile {
    CarPreset preset;
    bool complete = false; // every member lay wholly in the bytes
};

// Reads one record from the first byte. A member that the bytes do not wholly hold reads as 0 or
// "" and marks the record incomplete; bytes after the record are ignored.
CarPresetFile DecodeCarPreset(std::span<const std::uint8_t> bytes);

// Whether a record's members can all go into the window's lists and check box; else a short phrase
// naming the first member (in file order) that does not fit and its stored value, such as
// "the cylinder index 14".
platform::Result<void> MembersFit(const CarPreset& preset);

} // namespace car_editor
