// Any bytes as a car preset file: what the decoder makes of them, and whether the record is taken.
#include "car_editor/byte_codes.h"
#include "car_editor/car_preset.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace {

using car_editor::CarPreset;
using fuzz::Require;
using Bytes = std::span<const std::uint8_t>;

// The record as the file format lays it out: its members in file order, each by its width. A
// text is a 16-bit length, low byte first, and that many bytes.
enum class Member { Text, Byte, Single };
constexpr Member kRecord[] = {Member::Text,   Member::Byte,   Member::Single, Member::Single,
                              Member::Single, Member::Single, Member::Byte,   Member::Byte,
                              Member::Byte,   Member::Text};

// Where the members that the bytes hold whole end, and whether they hold every member.
struct Held {
    std::size_t end = 0;
    bool all = false;
};

Held HeldMembers(Bytes bytes) {
    Held held;
    for (Member member : kRecord) {
        const std::size_t left = bytes.size() - held.end;
        std::size_t width = member == Member::Byte ? 1 : member == Member::Single ? 4 : 2;
        if (member == Member::Text && left >= 2)
            width += bytes[held.end] | bytes[held.end + 1] << 8;
        if (left < width) return held;
        held.end += width;
    }
    held.all = true;
    return held;
}

// Floats by their bits: a NaN's payload and the sign of a zero must survive too.
bool SameRecord(const CarPreset& a, const CarPreset& b) {
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    return a.carCode == b.carCode && a.driveTrainIndex == b.driveTrainIndex &&
           bits(a.engineSize) == bits(b.engineSize) && bits(a.power) == bits(b.power) &&
           bits(a.torque) == bits(b.torque) && bits(a.powerband) == bits(b.powerband) &&
           a.cylinderIndex == b.cylinderIndex && a.engineLayoutIndex == b.engineLayoutIndex &&
           a.turbo == b.turbo && a.comment == b.comment;
}

// What the window's controls can show: the indexes that some game code selects in each list, and
// the two states of the turbo check box.
struct Shown {
    std::array<bool, 256> driveTrain{}, cylinder{}, engineLayout{};
};

Shown ShownByTheGamesCodes() {
    Shown shown;
    for (int code = 0; code <= 255; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (auto index = car_editor::DriveTrainIndex(byte)) shown.driveTrain.at(*index) = true;
        if (auto index = car_editor::CylinderIndex(byte)) shown.cylinder.at(*index) = true;
        if (auto index = car_editor::EngineIndex(byte)) shown.engineLayout.at(*index) = true;
    }
    return shown;
}

// The refusal that the window shows names the first member, in file order, that its control
// cannot show, with its stored value.
platform::Result<void> ExpectedFit(const CarPreset& p) {
    static const Shown shown = ShownByTheGamesCodes();
    const std::array<bool, 256> turboStates = {true, true};
    struct Member {
        const char* name;
        std::uint8_t value;
        const std::array<bool, 256>& fits;
    };
    const Member members[] = {{"drive-train index", p.driveTrainIndex, shown.driveTrain},
                              {"cylinder index", p.cylinderIndex, shown.cylinder},
                              {"engine-layout index", p.engineLayoutIndex, shown.engineLayout},
                              {"turbo state", p.turbo, turboStates}};
    for (const Member& m : members)
        if (!m.fits[m.value])
            return platform::Failure{"the " + std::string(m.name) + " " + std::to_string(m.value)};
    return {};
}

void CheckCompleteRecord(Bytes bytes, const car_editor::CarPresetFile& file, std::size_t size) {
    const auto again = car_editor::EncodeCarPreset(file.preset);
    Require(again.size() == size, "a complete record encodes back to its own length");
    Require(std::equal(again.begin(), again.end(), bytes.begin()),
            "a complete record encodes back to the same bytes");
    Require(!car_editor::DecodeCarPreset(bytes.first(size - 1)).complete,
            "a record one byte short is incomplete");
    const auto alone = car_editor::DecodeCarPreset(bytes.first(size));
    Require(alone.complete && SameRecord(alone.preset, file.preset),
            "bytes after the record change nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes = fuzz::Bytes(data, size);
    const car_editor::CarPresetFile file = car_editor::DecodeCarPreset(bytes);
    const Held held = HeldMembers(bytes);

    Require(file.complete == held.all, "complete exactly when every member is held");
    // A member that is not held reads as 0 or "", which encode as zero bytes: encoded, the record
    // is the held members' bytes followed by zeros.
    const auto encoded = car_editor::EncodeCarPreset(file.preset);
    const auto heldEnd = static_cast<std::ptrdiff_t>(held.end);
    Require(std::ssize(encoded) >= heldEnd &&
                std::equal(encoded.begin(), encoded.begin() + heldEnd, bytes.begin()),
            "held members read as stored");
    Require(std::all_of(encoded.begin() + heldEnd, encoded.end(),
                        [](std::uint8_t byte) { return byte == 0; }),
            "members beyond the held ones read as 0 or \"\"");
    if (file.complete) CheckCompleteRecord(bytes, file, held.end);
    const auto fit = car_editor::MembersFit(file.preset);
    const auto expected = ExpectedFit(file.preset);
    Require(fit.Ok() == expected.Ok() && (fit.Ok() || fit.Reason() == expected.Reason()),
            "the first member that does not fit is named with its value");
    return 0;
}
