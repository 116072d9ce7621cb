/*
 * Turns a car preset into the bytes of its file and back, and checks that its indexes fit the
 * window's lists. EncodeCarPreset and DecodeCarPreset pass the members through a RecordWriter and
 * a RecordReader in the same order. Nothing in the record marks where a member starts, so that
 * order must stay the same in both. Decoding takes any values as they come; MembersFit is the
 * separate step that judges them.
 */
#include "car_editor/car_preset.h"

#include "car_editor/byte_codes.h"

#include <bit>
#include <stdexcept>

namespace car_editor {

namespace {

class RecordWriter {
  public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }

    // Low byte first: 0x1234 is stored as 34 12.
    void Word(std::uint16_t value) {
        Byte(static_cast<std::uint8_t>(value));
        Byte(static_cast<std::uint8_t>(value >> 8));
    }

    // By the float's IEEE bits, so a NaN's payload survives as it was.
    void Single(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        Word(static_cast<std::uint16_t>(bits));
        Word(static_cast<std::uint16_t>(bits >> 16));
    }

    void Text(const std::string& text) {
        // Checked before the cast below, which would turn a length of 65536 into 0 and make a
        // reader take the text's bytes for the next members.
        if (text.size() > kMaxTextBytes) throw std::length_error("preset text over 65535 bytes");
        Word(static_cast<std::uint16_t>(text.size()));
        for (char c : text)
            Byte(static_cast<std::uint8_t>(c));
    }

    // Moves the buffer out, so it is the last call on a writer.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Members follow one another without gaps, so once one is cut by the end, every later member lies
// wholly beyond it: all of them read as 0 or "".
class RecordReader {
  public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t Byte() {
        const auto field = Next(1);
        return field.empty() ? 0 : field[0];
    }

    std::uint16_t Word() {
        const auto field = Next(2);
        return field.empty() ? 0 : static_cast<std::uint16_t>(field[0] | field[1] << 8);
    }

    float Single() {
        const auto field = Next(4);
        if (field.empty()) return 0;
        std::uint32_t bits = 0;
        // Goes from the last byte to the first, so that the first ends up lowest, matching the
        // writer.
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | field[static_cast<std::size_t>(i)];
        return std::bit_cast<float>(bits);
    }

    std::string Text() {
        // A length that reaches past the end drops the whole text instead of cutting it short. If
        // the length itself is cut, Word gives 0 and the text is empty, with the record already
        // marked incomplete.
        const auto field = Next(Word());
        return std::string(field.begin(), field.end());
    }

    bool Complete() const { return complete_; }

  private:
    // The next size bytes, or nothing when the bytes end before them.
    std::span<const std::uint8_t> Next(std::size_t size) {
        // position_ never passes the end, so this subtraction cannot wrap below zero.
        if (size > bytes_.size() - position_) {
            complete_ = false;
            // Skipping to the end makes later members fail too. Otherwise, with 3 bytes left, a
            // Single would fail but the Byte after it would read one of the float's bytes as its
            // own.
            position_ = bytes_.size();
            return {};
        }
        const auto field = bytes_.subspan(position_, size);
        position_ += size;
        return field;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool complete_ = true;
};

} // namespace

std::vector<std::uint8_t> EncodeCarPreset(const CarPreset& preset) {
    RecordWriter out;
    out.Text(preset.carCode);
    out.Byte(preset.driveTrainIndex);
    out.Single(preset.engineSize);
    out.Single(preset.power);
    out.Single(preset.torque);
    out.Single(preset.powerband);
    out.Byte(preset.cylinderIndex);
    out.Byte(preset.engineLayoutIndex);
    out.Byte(preset.turbo);
    out.Text(preset.comment);
    return out.Take();
}

CarPresetFile DecodeCarPreset(std::span<const std::uint8_t> bytes) {
    RecordReader in(bytes);
    CarPresetFile file;
    CarPreset& p = file.preset;
    p.carCode = in.Text();
    p.driveTrainIndex = in.Byte();
    p.engineSize = in.Single();
    p.power = in.Single();
    p.torque = in.Single();
    p.powerband = in.Single();
    p.cylinderIndex = in.Byte();
    p.engineLayoutIndex = in.Byte();
    p.turbo = in.Byte();
    p.comment = in.Text();
    // Read after the last member, since each read can still clear the flag.
    file.complete = in.Complete();
    return file;
}

platform::Result<void> MembersFit(const CarPreset& preset) {
    struct Member {
        const char* name;
        std::uint8_t value;
        std::uint8_t highest;
    };
    // The last indexes of the lists, and the ticked state of the turbo check box.
    const Member members[] = {
        {"drive-train index", preset.driveTrainIndex, car_editor::kDriveTrains - 1},
        {"cylinder index", preset.cylinderIndex, car_editor::kCylinderCounts - 1},
        {"engine-layout index", preset.engineLayoutIndex, car_editor::kEngineLayouts - 1},
        {"turbo state", preset.turbo, 1}};
    for (const Member& m : members) {
        // The values are unsigned, so an upper bound is enough: engine-layout index 2 passes and 3
        // is refused.
        if (m.value > m.highest)
            return platform::Failure{"the " + std::string(m.name) + " " + std::to_string(m.value)};
    }
    return {};
}

} // namespace car_editor
