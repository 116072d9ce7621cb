/*
 * Holds the fixed table of cars and puts words to the game's byte codes. The table and its rim
 * arrays are constants with static lifetime, so the span from Cars and the pointer from FindCar
 * stay valid for the whole run. Lookups by code or by byte have a defined answer for unknown
 * input: nullptr for a car, "unknown" for a name.
 */
#include "stand_in/cars.h"

#include <algorithm>
#include <array>

using namespace std::string_view_literals;

namespace {

using Rims = std::array<float, kRimCount>;

constexpr Rims kXfgRims = {13, 13, 14, 14, 15, 15, 13.5f, 13.5f, 6,    6,  5.5f,  5.5f, 6, 6, 5,
                           5,  0,  0,  24, 24, 2,  2,     2.5f,  2.5f, 12, 12.5f, 8,    8, 1};
constexpr Rims kXrtRims = {15,   15, 16, 16, 17,    17,   7, 7, 7.5f, 7.5f, 6,  6, 4,    4, 3.5f,
                           3.5f, 0,  0,  22, 22.5f, 1.5f, 1, 9, 9.5f, 20,   20, 3, 3.5f, 10};
constexpr Rims kFzrRims = {18,   18, 19, 19, 18.5f, 18.5f, 9,  9,  10,    10, 8, 8, 6, 6, 4.5f,
                           4.5f, 24, 24, 0,  0.5f,  11.5f, 12, 16, 16.5f, 2,  2, 5, 5, 12};

// The sv suffix keeps the NUL in "XR\0", making its length three; converting a plain literal would
// stop at two. Rows ending in {} get an empty rims span.
constexpr Car kCars[] = {
    {"XFG"sv, "XF GTI", 1.4f, 115, 141, 7000, 2, 12, 0, 4, kXfgRims},
    {"XRT"sv, "XR GT Turbo", 2.0f, 247, 324, 6500, 1, 13, 0, 4, kXrtRims},
    {"RB4"sv, "RB4 GT", 2.0f, 240, 290, 7000, 3, 13, 0, 4, {}},
    {"FXO"sv, "FXO Turbo", 1.9f, 236, 314, 6200, 2, 13, 0, 4, {}},
    {"FZR"sv, "FZ50 GTR", 3.6f, 490, 460, 8000, 1, 12, 1, 6, kFzrRims},
    {"FO8"sv, "Formula V8", 2.0f, 460, 250, 9500, 1, 12, 2, 8, {}},
    {"UF1"sv, "UF 1000", 1.0f, 56, 80, 5000, 2, 12, 0, 4, {}},
    // Not in the default Settings.ini: Pitwright does not support them.
    {"BF1"sv, "BMW Sauber F1.06", 2.4f, 720, 290, 18000, 1, 12, 2, 8, {}},
    {"XR\0"sv, "XR GT (two-letter code)", 2.0f, 174, 220, 6000, 1, 12, 0, 4, {}},
};

// The byte can hold any value, so it is checked before indexing: with three names, 2 gives the
// last and 3 gives "unknown".
const char* NameOf(std::uint8_t code, std::span<const char* const> names) {
    return code < names.size() ? names[code] : "unknown";
}

} // namespace

std::span<const Car> Cars() {
    return kCars;
}

const Car* FindCar(std::string_view code) {
    // Length counts too: "XR" without its NUL matches no row.
    const auto found = std::ranges::find(kCars, code, &Car::code);
    return found == std::end(kCars) ? nullptr : found;
}

const char* DriveTrainName(std::uint8_t code) {
    static constexpr const char* names[] = {"unknown", "RWD", "FWD", "AWD"};
    return NameOf(code, names);
}

const char* TurboName(std::uint8_t code) {
    switch (code) {
    case 12:
        return "off";
    case 13:
        return "on";
    default:
        return "unknown";
    }
}

const char* EngineLayoutName(std::uint8_t code) {
    static constexpr const char* names[] = {"In-Line", "Flat", "V"};
    return NameOf(code, names);
}
