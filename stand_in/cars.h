#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The cars the stand-in's game knows, with the values each starts with.
struct Car {
    std::string_view code; // three bytes as the game stores them, NULs included
    const char* name;
    float engineSize; // litres
    float power;      // hp
    float torque;     // Nm
    float powerband;  // rpm
    // The game's byte codes.
    std::uint8_t driveTrain;
    std::uint8_t turbo;
    std::uint8_t engineLayout;
    std::uint8_t cylinders;
    std::span<const float> rims; // the 29 rim values; empty for a car without
};

inline constexpr std::size_t kRimCount = 29;

std::span<const Car> Cars();

// The car of that code, or nullptr.
const Car* FindCar(std::string_view code);

// What the game's byte codes mean; "unknown" for a code the game does not use.
const char* DriveTrainName(std::uint8_t code);
const char* TurboName(std::uint8_t code);
const char* EngineLayoutName(std::uint8_t code);
