// Reading the selected car into the main window, and applying the window's values to it.
#include "car_editor/byte_codes.h"
#include "car_editor/main_window.h"
#include "car_editor/value_text.h"
#include "game_link/game_memory.h"
#include "game_link/hex_address.h"
#include "platform/text.h"
#include "settings/settings_file.h"
#include "ui/locale.h"
#include "ui/message_box.h"

#include <charconv>
#include <utility>

namespace car_editor {

namespace {

std::optional<std::uint8_t> SelectedIndexByte(HWND list) {
    const int index = ui::SelectedIndex(list);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint8_t>(index);
}

std::optional<std::uint8_t> SelectedCylinders(HWND list) {
    const std::string text = ui::SelectedText(list);
    std::uint8_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc()) return std::nullopt;
    return count;
}

platform::Result<void> Write(const std::string& address, float value, HANDLE process) {
    return game_memory::WriteSingle(address, value, process);
}

platform::Result<void> Write(const std::string& address, std::uint8_t value, HANDLE process) {
    return game_memory::WriteByte(address, value, process);
}

platform::Result<void> Write(const std::string& address, std::span<const std::uint8_t> bytes,
                             HANDLE process) {
    return game_memory::WriteBytes(address, bytes, process);
}

} // namespace

// The bytes of a row's value at its first address, in memory order. A setting that is not a
// hexadecimal address reads as zeros, like memory that cannot be read.
std::vector<std::uint8_t> MainWindow::ReadRowBytes(const ValueRow& row,
                                                   const std::string& carCode) {
    const std::size_t size = row.kind == ValueKind::Number ? sizeof(float) : 1;
    try {
        return game_memory::ReadValueBytes(platform_.LookupCarSetting(carCode, row.keys[0]), size,
                                           state_.process);
    } catch (const game_link::AddressError&) {
        return std::vector<std::uint8_t>(size, 0);
    }
}

void MainWindow::ShowNumber(MainControl box, float value) {
    const bool known = !IsUnknownValue(value);
    ui::SetText(Control(box),
                known ? ValueText(value, ui::DecimalSeparator()) : std::string(kUnknown));
    ui::Enable(Control(box), known);
}

void MainWindow::ShowTurbo(std::uint8_t code) {
    const TurboState turbo = TurboFromCode(code);
    if (turbo.ticked)
        SetTurbo(*turbo.ticked ? ui::Tick::On : ui::Tick::Off);
    else if (turbo.enabled)
        SetTurbo(ui::Tick::None);
    ui::Enable(Control(MainControl::TurboBox), turbo.enabled);
}

// Shows a value as the game holds it, and keeps its bytes until its control changes.
void MainWindow::ShowGameValue(const ValueRow& row, std::span<const std::uint8_t> bytes) {
    if (row.kind == ValueKind::Number)
        ShowNumber(row.control, FloatOf(bytes));
    else
        ShowCode(row, bytes[0]);
    KeepFilled(row, bytes);
}

// Kept after the control was filled, which is a change of its own that forgets the bytes before.
void MainWindow::KeepFilled(const ValueRow& row, std::span<const std::uint8_t> bytes) {
    filled_[RowIndex(row)].emplace(bytes.begin(), bytes.end());
}

const std::vector<std::uint8_t>* MainWindow::Untouched(const ValueRow& row) const {
    const std::optional<std::vector<std::uint8_t>>& filled = filled_[RowIndex(row)];
    return filled ? &*filled : nullptr;
}

void MainWindow::ShowCode(const ValueRow& row, std::uint8_t code) {
    if (row.kind == ValueKind::Turbo) return ShowTurbo(code);
    ui::SelectIndex(Control(row.control), ListIndex(row.kind, code).value_or(-1));
}

// A car's values are kept the first time it is shown on a build, before any Apply can change them,
// and so are its stock values from then on.
void MainWindow::ShowCarValues(const std::string& carCode) {
    knownValues_.BeforeShowing(state_, platform_);
    LoadStockValues(carCode);
    for (const ValueRow& row : kValueRows)
        ShowGameValue(row, ReadRowBytes(row, carCode));
    ShowStockMarks();
    ShowRimEditorFor(carCode);
}

void MainWindow::ShowRimEditorFor(const std::string& carCode) {
    const bool rims = OffersRimEditor(platform_.LookupCarSetting(carCode, "RimEditor"));
    ui::Enable(Control(MainControl::RimEditorButton), rims);
    if (rims)
        rimEditor_.SetCarCaption("Rim Editor - " +
                                 platform_.LookupCarSetting(state_.carCode, "Name"));
    else if (rimEditor_.IsShown())
        rimEditor_.Close();
}

// The value's label without its colon: "General HP".
std::string MainWindow::ValueName(const ValueRow& row) const {
    std::string label = ui::Text(Control(row.label));
    if (!label.empty() && label.back() == ':') label.pop_back();
    return label;
}

// A line of a message box, which is UTF-8; the box holds a text of the system's code page.
std::string MainWindow::NotANumber(const ValueRow& row, const std::string& text) const {
    return ui::Text(Control(row.label)) + " '" + platform::Utf8FromAnsi(text) +
           "' is not a number.";
}

template <typename Value>
void MainWindow::WriteRow(const ValueRow& row, Value value, ApplyProblems& problems) {
    for (const char* key : row.Addresses()) {
        const std::string address = platform_.LookupCarSetting(state_.carCode, key);
        try {
            const platform::Result<void> written = Write(address, value, state_.process);
            if (!written)
                problems.refused.push_back(
                    game_memory::RefusedWrite(ValueName(row), key, address, written));
        } catch (const game_link::AddressError&) {
            problems.skipped.push_back(
                platform::Utf8FromAnsi(game_link::BadAddressMessage(key, address)));
        }
    }
}

// The code that a list or the turbo box shows; nullopt while it shows no choice, or for a turbo
// box that the car does not let the player use.
std::optional<std::uint8_t> MainWindow::ShownCode(const ValueRow& row) const {
    HWND control = Control(row.control);
    switch (row.kind) {
    case ValueKind::DriveTrain:
        if (auto index = SelectedIndexByte(control)) return DriveTrainCode(*index);
        return std::nullopt;
    case ValueKind::Turbo:
        if (!IsWindowEnabled(control) || ui::TickOf(control) == ui::Tick::None) return std::nullopt;
        return TurboCode(ui::IsChecked(control));
    case ValueKind::Cylinders:
        return SelectedCylinders(control);
    default:
        return SelectedIndexByte(control);
    }
}

// A value that shows no choice ("Unknown", no list entry, no tick) is left as the game has it. A
// control that still shows what the program put there writes the value that it stands for, bit
// for bit: seven digits of a float, or the entry of a code that has none of its own, would
// otherwise change a value that the player did not touch.
void MainWindow::ApplyRow(const ValueRow& row, ApplyProblems& problems) {
    if (row.kind != ValueKind::Number) {
        const std::optional<std::uint8_t> code = ShownCode(row);
        if (!code) return;
        if (const std::vector<std::uint8_t>* untouched = Untouched(row))
            return WriteRow(row, std::span<const std::uint8_t>(*untouched), problems);
        return WriteRow(row, *code, problems);
    }
    const std::string text = ui::Text(Control(row.control));
    if (text == kUnknown) return;
    if (const std::vector<std::uint8_t>* untouched = Untouched(row))
        return WriteRow(row, std::span<const std::uint8_t>(*untouched), problems);
    if (auto value = ReadValueText(text, ui::DecimalSeparator()))
        return WriteRow(row, *value, problems);
    problems.skipped.push_back(NotANumber(row, text));
}

// A value that the game refused may be taken on a second try: Apply stays one click away.
void MainWindow::ApplyCarValues() {
    const settings::HeldSettings held;
    if (const auto writable = MayWrite(); !writable)
        return ui::ShowWarning(hwnd(), writable.Reason());
    ui::Enable(Control(MainControl::ApplyButton), false);
    ApplyProblems problems;
    for (const ValueRow& row : kValueRows)
        ApplyRow(row, problems);
    ReportApply(std::move(problems), false);
}

// keepApply: something that the window shows may not be in the game, whatever was written.
void MainWindow::ReportApply(ApplyProblems problems, bool keepApply) {
    std::vector<std::string> lines = std::move(problems.skipped);
    const std::vector<std::string> refused =
        game_memory::RefusedWritesReport(std::move(problems.refused), state_.process);
    lines.insert(lines.end(), refused.begin(), refused.end());
    if (keepApply || !refused.empty()) ui::Enable(Control(MainControl::ApplyButton), true);
    ui::ReportProblems(hwnd(), "These values were not applied:", lines);
}

// Stock writes the kept bytes of each row as they are.
template void MainWindow::WriteRow(const ValueRow& row, std::span<const std::uint8_t> value,
                                   ApplyProblems& problems);

} // namespace car_editor
