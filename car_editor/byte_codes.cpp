/*
 * Translates between the game's byte codes and the window's list indexes and check box state,
 * without keeping any state. A code that has no entry becomes nullopt on the way in.
 */
#include "car_editor/byte_codes.h"

#include "car_editor/value_text.h"

namespace car_editor {

namespace {

constexpr std::uint8_t kTurboOff = 12;
constexpr std::uint8_t kTurboOn = 13;

} // namespace

std::optional<int> DriveTrainIndex(std::uint8_t code) {
    // Codes 1 to 3 are the list's entries; 0 and 4 show as the first entry, higher codes as no
    // choice.
    if (code == 0 || code == 4) return 0;
    if (code > 4) return std::nullopt;
    return code - 1;
}

// Code 0 disables the box, 12 and 13 are unticked and ticked, and another code, such as 5, leaves
// it enabled without a choice.
TurboState TurboFromCode(std::uint8_t code) {
    if (code == 0) return {false, std::nullopt};
    if (code == kTurboOff) return {true, false};
    if (code == kTurboOn) return {true, true};
    return {true, std::nullopt};
}

std::optional<int> EngineIndex(std::uint8_t code) {
    if (code >= kEngineLayouts) return std::nullopt;
    return code;
}

// Counts start at 1 and indexes at 0, so 12 cylinders give index 11.
std::optional<int> CylinderIndex(std::uint8_t count) {
    if (count < 1 || count > kCylinderCounts) return std::nullopt;
    return count - 1;
}

// Needs a real selection: -1 would become code 0, which DriveTrainIndex shows as the first entry.
std::uint8_t DriveTrainCode(int selectedIndex) {
    return static_cast<std::uint8_t>(selectedIndex + 1);
}

std::uint8_t TurboCode(bool ticked) {
    return ticked ? kTurboOn : kTurboOff;
}

bool OffersRimEditor(std::string_view setting) {
    return ReadValueText(setting, ".") == 1.0f;
}

} // namespace car_editor
