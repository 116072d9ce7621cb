#include "car_editor/car_preset.h"

#include "car_editor/byte_codes.h"

#include <bit>
#include <stdexcept>

namespace mod_LFS {

namespace {

class RecordWriter {
  public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }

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
        if (text.size() > kMaxTextBytes) throw std::length_error("preset text over 65535 bytes");
        Word(static_cast<std::uint16_t>(text.size()));
        for (char c : text)
            Byte(static_cast<std::uint8_t>(c));
    }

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
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | field[static_cast<std::size_t>(i)];
        return std::bit_cast<float>(bits);
    }

    std::string Text() {
        const auto field = Next(Word());
        return std::string(field.begin(), field.end());
    }

    bool Complete() const { return complete_; }

  private:
    // The next size bytes, or nothing when the bytes end before them.
    std::span<const std::uint8_t> Next(std::size_t size) {
        if (size > bytes_.size() - position_) {
            complete_ = false;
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
    out.Text(preset.strCarCode);
    out.Byte(preset.bytDriveTrain);
    out.Single(preset.sngEngineCC);
    out.Single(preset.sngHP);
    out.Single(preset.sngTorque);
    out.Single(preset.sngPowerband);
    out.Byte(preset.bytCylinder);
    out.Byte(preset.bytEngine);
    out.Byte(preset.bytTurbo);
    out.Text(preset.strComment);
    return out.Take();
}

CarPresetFile DecodeCarPreset(std::span<const std::uint8_t> bytes) {
    RecordReader in(bytes);
    CarPresetFile file;
    CarPreset& p = file.preset;
    p.strCarCode = in.Text();
    p.bytDriveTrain = in.Byte();
    p.sngEngineCC = in.Single();
    p.sngHP = in.Single();
    p.sngTorque = in.Single();
    p.sngPowerband = in.Single();
    p.bytCylinder = in.Byte();
    p.bytEngine = in.Byte();
    p.bytTurbo = in.Byte();
    p.strComment = in.Text();
    file.complete = in.Complete();
    return file;
}

std::optional<std::string> UnfitMember(const CarPreset& preset) {
    struct Member {
        const char* name;
        std::uint8_t value;
        std::uint8_t highest;
    };
    // The last indexes of the lists, and the ticked state of the turbo check box.
    const Member members[] = {
        {"drive-train index", preset.bytDriveTrain, car_editor::kDriveTrains - 1},
        {"cylinder index", preset.bytCylinder, car_editor::kCylinderCounts - 1},
        {"engine-layout index", preset.bytEngine, car_editor::kEngineLayouts - 1},
        {"turbo state", preset.bytTurbo, 1}};
    for (const Member& m : members) {
        if (m.value > m.highest)
            return "the " + std::string(m.name) + " " + std::to_string(m.value);
    }
    return std::nullopt;
}

} // namespace mod_LFS
