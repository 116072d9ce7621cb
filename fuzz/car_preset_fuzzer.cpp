// Any bytes as a car preset file: what the decoder makes of them, and whether the record is taken.
#include "car_editor/byte_codes.h"
#include "car_editor/car_preset.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

namespace {

using car_editor::CarPreset;
using fuzz::Require;
using Bytes = std::span<const std::uint8_t>;

// Walks the layout over the bytes apart from the decoder: a member that lies wholly in the bytes
// holds what they store; from the first one that does not, every member is 0 or "".
class LayoutWalk {
  public:
    explicit LayoutWalk(Bytes bytes) : bytes_(bytes) {}

    std::uint8_t Byte() {
        const auto field = Take(1);
        return field ? (*field)[0] : 0;
    }

    float Single() {
        const auto field = Take(4);
        if (!field) return 0;
        const Bytes f = *field;
        return std::bit_cast<float>(static_cast<std::uint32_t>(f[0]) | f[1] << 8 | f[2] << 16 |
                                    static_cast<std::uint32_t>(f[3]) << 24);
    }

    std::string Text() {
        const auto length = Take(2);
        if (!length) return {};
        const auto text = Take(static_cast<std::size_t>((*length)[0] | (*length)[1] << 8));
        return text ? fuzz::Text(*text) : std::string();
    }

    bool Cut() const { return cut_; }
    std::size_t End() const { return end_; }

  private:
    std::optional<Bytes> Take(std::size_t size) {
        if (cut_ || bytes_.size() - end_ < size) {
            cut_ = true;
            return std::nullopt;
        }
        end_ += size;
        return bytes_.subspan(end_ - size, size);
    }

    Bytes bytes_;
    std::size_t end_ = 0;
    bool cut_ = false;
};

struct Expected {
    CarPreset preset;
    bool complete;
    std::size_t recordBytes;
};

Expected Walk(Bytes bytes) {
    LayoutWalk walk(bytes);
    CarPreset p;
    p.carCode = walk.Text();
    p.driveTrainIndex = walk.Byte();
    p.engineSize = walk.Single();
    p.power = walk.Single();
    p.torque = walk.Single();
    p.powerband = walk.Single();
    p.cylinderIndex = walk.Byte();
    p.engineLayoutIndex = walk.Byte();
    p.turbo = walk.Byte();
    p.comment = walk.Text();
    return {p, !walk.Cut(), walk.End()};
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

// The refusal that the window shows names the first member, in file order, that no control can
// take, with its stored value.
std::optional<std::string> ExpectedUnfit(const CarPreset& p) {
    struct Member {
        const char* name;
        int value;
        int choices;
    };
    const Member members[] = {
        {"drive-train index", p.driveTrainIndex, car_editor::kDriveTrains},
        {"cylinder index", p.cylinderIndex, car_editor::kCylinderCounts},
        {"engine-layout index", p.engineLayoutIndex, car_editor::kEngineLayouts},
        {"turbo state", p.turbo, 2}};
    for (const Member& m : members)
        if (m.value >= m.choices)
            return "the " + std::string(m.name) + " " + std::to_string(m.value);
    return std::nullopt;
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
    const Expected expected = Walk(bytes);

    Require(file.complete == expected.complete, "complete exactly when every member is held");
    Require(SameRecord(file.preset, expected.preset),
            "held members read as stored, the others as 0 or \"\"");
    if (file.complete) CheckCompleteRecord(bytes, file, expected.recordBytes);
    Require(car_editor::UnfitMember(file.preset) == ExpectedUnfit(file.preset),
            "the first member that does not fit is named with its value");
    return 0;
}
