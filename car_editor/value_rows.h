#pragma once

#include "car_editor/byte_codes.h"
#include "car_editor/main_controls.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace car_editor {

// How a row shows a game value, and so how it is read from the game and written back.
enum class ValueKind {
    Number,       // a float in a text box; 0 shows as "Unknown"
    DriveTrain,   // a byte code shown as "RWD", "FWD", "AWD"
    Turbo,        // the code 12 or 13 shown by the check box
    EngineLayout, // a byte shown as "In-Line", "Flat", "V"
    Cylinders,    // a byte shown as "1" to "12"
};

// One of the main window's eight values: its control, the label that names it in messages, and
// the Settings.ini keys of its addresses. It is read from the first address and written to all.
struct ValueRow {
    MainControl control;
    MainControl label;
    ValueKind kind;
    std::array<const char*, 2> keys;

    std::span<const char* const> Addresses() const { return {keys.data(), keys[1] ? 2u : 1u}; }
};

// In the order in which Apply writes them.
inline constexpr ValueRow kValueRows[] = {
    {MainControl::EngineSizeBox,
     MainControl::EngineSizeLabel,
     ValueKind::Number,
     {"Offset_EngineCC", "Offset_EngineMax"}},
    {MainControl::PowerBox, MainControl::PowerLabel, ValueKind::Number, {"Offset_HP"}},
    {MainControl::TorqueBox, MainControl::TorqueLabel, ValueKind::Number, {"Offset_Torque"}},
    {MainControl::PowerbandBox, MainControl::PowerbandLabel, ValueKind::Number, {"Offset_PB"}},
    {MainControl::EngineLayoutList,
     MainControl::EngineLabel,
     ValueKind::EngineLayout,
     {"Offset_Engine"}},
    {MainControl::CylinderList,
     MainControl::EngineLabel,
     ValueKind::Cylinders,
     {"Offset_Cylinder", "Offset_CylinderMax"}},
    {MainControl::DriveTrainList,
     MainControl::DriveTrainLabel,
     ValueKind::DriveTrain,
     {"Offset_DT"}},
    {MainControl::TurboBox, MainControl::TurboLabel, ValueKind::Turbo, {"Offset_Turbo"}},
};

// The place of a row in kValueRows.
inline std::size_t RowIndex(const ValueRow& row) {
    return static_cast<std::size_t>(&row - kValueRows);
}

// The entry of a list row's list that shows a code; nullopt for a code without one.
inline std::optional<int> ListIndex(ValueKind kind, std::uint8_t code) {
    switch (kind) {
    case ValueKind::DriveTrain:
        return DriveTrainIndex(code);
    case ValueKind::EngineLayout:
        return EngineIndex(code);
    case ValueKind::Cylinders:
        return CylinderIndex(code);
    default:
        return std::nullopt;
    }
}

// The row of a value control.
constexpr const ValueRow& RowOf(MainControl control) {
    for (const ValueRow& row : kValueRows)
        if (row.control == control) return row;
    return kValueRows[0];
}

} // namespace car_editor
