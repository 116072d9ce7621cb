#pragma once

// Synthetic game memory for the address finder: the previous build's cars, version marker and car
// code placed at a shift, in noise of random bytes and zero-filled pages.
#include "address_finder/address_keys.h"
#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot.h"

#include <bit>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace game_image {

using address_finder::AddressKeys;
using address_finder::CarSection;
using address_finder::MemoryRegion;
using address_finder::Snapshot;
using address_finder::ValueKind;

// What one car holds in the game.
struct CarValues {
    float engineSize;
    float power;
    float torque;
    float powerband;
    std::uint8_t driveTrain;
    std::uint8_t turbo;
    std::uint8_t layout;
    std::uint8_t cylinders;
};

inline const CarValues kCarValues[] = {
    {1.4f, 115, 141, 7000, 2, 12, 0, 4}, {2.0f, 247, 324, 6500, 1, 13, 0, 4},
    {2.0f, 240, 290, 7000, 3, 13, 0, 4}, {1.9f, 236, 314, 6200, 2, 13, 0, 4},
    {3.6f, 490, 460, 8000, 1, 12, 1, 6}, {2.0f, 460, 250, 9500, 1, 12, 2, 8},
    {1.0f, 56, 80, 5000, 2, 12, 0, 4},
};

inline const char* const kCarCodes[] = {"XFG", "XRT", "RB4", "FXO", "FZR", "FO8", "UF1"};

// A Settings.ini of `cars` sections (at most 7) laid out as one table from tableBase, 0x1000
// apart, with every engine key and, for every other car, the 29 rim keys.
inline std::string SettingsText(std::size_t cars, std::uint32_t tableBase = 0x600000,
                                std::string_view lineEnd = "\n") {
    std::string text = "; test build\n[Settings]\nVersionOffset=5FF000\nVersionTitle=0.7F\n";
    const std::uint32_t engineOffsets[] = {0x10, 0x14, 0x20, 0x24, 0x28,
                                           0x30, 0x31, 0x32, 0x33, 0x34};
    for (std::size_t car = 0; car < cars; ++car) {
        const std::uint32_t base = tableBase + static_cast<std::uint32_t>(car) * 0x1000;
        text += "\n[" + std::string(kCarCodes[car]) + "]\nName=Car " + std::to_string(car) + "\n";
        for (std::size_t key = 0; key < 10; ++key)
            text += std::string(AddressKeys()[key].name) + "=" +
                    address_finder::AddressText(base + engineOffsets[key]) + "\n";
        if (car % 2 == 1) continue;
        for (std::size_t rim = 0; rim < 29; ++rim)
            text +=
                std::string(AddressKeys()[10 + rim].name) + "=" +
                address_finder::AddressText(base + 0x100 + 4 * static_cast<std::uint32_t>(rim)) +
                "\n";
    }
    std::string withEnds;
    for (char c : text)
        withEnds += c == '\n' ? std::string(lineEnd) : std::string(1, c);
    return withEnds;
}

// The bytes of one value of the car as the game holds them; a rim's value tells the car and the
// rim apart.
inline std::vector<std::uint8_t> ValueBytes(std::size_t key, const CarValues& values) {
    const auto floatBytes = [](float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return bytes;
    };
    switch (AddressKeys()[key].kind) {
    case ValueKind::EngineSize:
        return floatBytes(values.engineSize);
    case ValueKind::Power:
        return floatBytes(values.power);
    case ValueKind::Torque:
        return floatBytes(values.torque);
    case ValueKind::Powerband:
        return floatBytes(values.powerband);
    case ValueKind::DriveTrain:
        return {values.driveTrain};
    case ValueKind::Turbo:
        return {values.turbo};
    case ValueKind::EngineLayout:
        return {values.layout};
    case ValueKind::Cylinders:
        return {values.cylinders};
    case ValueKind::Rim:
        break;
    }
    return floatBytes(values.power / 8 + static_cast<float>(key));
}

// What Pitwright keeps of a car that it showed: its values where the file places them.
inline address_finder::KnownCar KnownValuesOf(const CarSection& car, const CarValues& values) {
    address_finder::KnownCar known{car.section, {}};
    for (const address_finder::CarAddress& address : car.addresses)
        known.values.push_back({address.key, ValueBytes(address.key, values)});
    return known;
}

// A read-only code region and a writable data region, filled with pages of random bytes and
// zero-filled pages.
class GameImage {
  public:
    GameImage(std::uint32_t codeBase, std::size_t codeSize, std::uint32_t dataBase,
              std::size_t dataSize, unsigned seed)
        : random_(seed) {
        snapshot_.regions.push_back({codeBase, Noise(codeSize), false});
        snapshot_.regions.push_back({dataBase, Noise(dataSize), true});
    }

    // The small image of most tests: 1 MiB of code below 3 MiB of data, around the stand-in's
    // addresses moved by up to 1 MiB either way.
    explicit GameImage(unsigned seed) : GameImage(0x400000, 0x100000, 0x500000, 0x300000, seed) {}

    void PlaceBytes(std::int64_t address, std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            At(address + static_cast<std::int64_t>(i)) = static_cast<std::uint8_t>(bytes[i]);
    }

    void PlaceCar(const CarSection& car, std::int64_t shift, const CarValues& values) {
        for (const address_finder::CarAddress& address : car.addresses) {
            const std::vector<std::uint8_t> bytes = ValueBytes(address.key, values);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                At(address.address + shift + static_cast<std::int64_t>(i)) = bytes[i];
        }
    }

    // Every car of the build at the shift, with the values of the stand-in's cars in turn, and
    // the version marker and the first car's code where the build kept them, moved alike.
    void PlaceBuild(const address_finder::PreviousBuild& build, std::int64_t shift) {
        for (std::size_t car = 0; car < build.cars.size(); ++car)
            PlaceCar(build.cars[car], shift, kCarValues[car % std::size(kCarValues)]);
        PlaceBytes(build.versionOffset + shift, "Live for Speed");
        PlaceBytes(build.carCodeOffset + shift, kCarCodes[0]);
    }

    const Snapshot& snapshot() const { return snapshot_; }

  private:
    std::vector<std::uint8_t> Noise(std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        constexpr std::size_t kPage = 0x1000;
        for (std::size_t page = 0; page < size; page += kPage) {
            if (random_() % 3 == 0) continue; // a third of the pages stay zero
            for (std::size_t i = page; i < std::min(size, page + kPage); ++i)
                bytes[i] = static_cast<std::uint8_t>(random_());
        }
        return bytes;
    }

    std::uint8_t& At(std::int64_t address) {
        for (MemoryRegion& region : snapshot_.regions)
            if (address >= region.base && address < static_cast<std::int64_t>(region.End()))
                return region.bytes[static_cast<std::size_t>(address - region.base)];
        throw std::out_of_range("the test image does not hold " + std::to_string(address));
    }

    std::mt19937 random_;
    Snapshot snapshot_;
};

} // namespace game_image
