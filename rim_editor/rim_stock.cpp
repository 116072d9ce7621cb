// The rim editor's stock values: the car's own rims on this build, marked where a row shows
// another, and brought back into the rows and the game by Stock.
#include "car_editor/stock_values.h"
#include "car_editor/value_text.h"
#include "rim_editor/rim_editor_window.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/locale.h"
#include "ui/message_box.h"
#include "ui/tips.h"

#include <cmath>
#include <utility>

namespace rim_editor {

namespace {

UINT_PTR TipId(RimControl control) {
    return static_cast<UINT_PTR>(ui::ControlId(control));
}

// As the row would show the value: its slider's number, or the value that the slider cannot show.
std::string RimText(float value) {
    if (SliderShowsExactly(value)) return std::to_string(SliderValue(value));
    return car_editor::ValueText(value, ui::DecimalSeparator());
}

} // namespace

void RimEditorWindow::LoadStockRims() {
    stock_.reset();
    if (state_.process) stock_ = car_editor::StockValuesOf(state_.carCode, settings_);
    ui::Enable(Control(RimControl::StockButton), stock_.has_value());
    ui::SetTip(tips_, panel_, TipId(RimControl::StockButton),
               stock_ ? "" : car_editor::kNoStockValues);
    for (int index = 0; index < kRimCount; ++index)
        ShowStockMark(index);
}

// A row is marked, its caption in bold, where it shows other than the stock value; the caption's
// tip then names the stock value ("Stock: 12").
void RimEditorWindow::ShowStockMark(int index) {
    const std::vector<std::uint8_t>* stock =
        stock_ ? car_editor::StockBytes(*stock_, RimKey(index)) : nullptr;
    const bool differs = stock && !ShowsStock(index, car_editor::FloatOf(*stock));
    ui::SetBold(Control(RowLabel(index)), differs);
    ui::SetTip(tips_, panel_, TipId(RowLabel(index)),
               differs ? "Stock: " + RimText(car_editor::FloatOf(*stock)) : "");
}

// The row shows its slider's number, or the game's value that the slider cannot show; a NaN shows
// as a NaN, whatever its bits.
bool RimEditorWindow::ShowsStock(int index, float stock) const {
    const std::optional<float>& unshown = unshownGameValues_[static_cast<std::size_t>(index)];
    const float shown =
        unshown ? *unshown : static_cast<float>(GetScrollPos(Control(Slider(index)), SB_CTL));
    return shown == stock || (std::isnan(shown) && std::isnan(stock));
}

// As a read of the game would show the value, which the game holds again.
void RimEditorWindow::ShowStockRim(int index, float stock) {
    unshownGameValues_[static_cast<std::size_t>(index)] = std::nullopt;
    ShowGameValue(index, stock);
}

// As loading a preset does, with the stock rims as the preset. Each rim is written as it was
// kept, bit for bit, also one that its slider cannot show: it is the game's own, so bringing it
// back needs no choice of the player's.
void RimEditorWindow::OnStock() {
    // Settings.ini as mayWrite_ confirmed it, for the kept values' build and every address written.
    const settings::HeldSettings held;
    if (const auto writable = mayWrite_(); !writable)
        return ui::ShowWarning(hwnd(), writable.Reason());
    // The file may have changed since the car was read; a changed Settings.ini had the car read
    // again in mayWrite_.
    LoadStockRims();
    if (!stock_) return ui::ShowWarning(hwnd(), car_editor::kNoStockValues);
    const address_finder::KnownCar& stock = *stock_;
    for (int index = 0; index < kRimCount; ++index)
        if (const std::vector<std::uint8_t>* bytes = car_editor::StockBytes(stock, RimKey(index)))
            ShowStockRim(index, car_editor::FloatOf(*bytes));
    ApplyProblems problems;
    bool everyRow = true;
    for (int index = 0; index < kRimCount; ++index) {
        const std::vector<std::uint8_t>* bytes = car_editor::StockBytes(stock, RimKey(index));
        if (bytes)
            WriteRim(index, *bytes, problems);
        else
            everyRow = false;
    }
    ReportApply(std::move(problems), !everyRow);
}

} // namespace rim_editor
