// The main window's stock values: the car's own values on this build, marked where the window
// shows another, and brought back into the controls and the game by Stock.
#include "car_editor/main_window.h"
#include "car_editor/value_text.h"
#include "settings/settings_file.h"
#include "ui/locale.h"
#include "ui/message_box.h"
#include "ui/tips.h"

#include <utility>

namespace car_editor {

namespace {

// The labels that name the values, each marked for the values of its rows.
constexpr MainControl kValueLabels[] = {MainControl::EngineSizeLabel, MainControl::PowerLabel,
                                        MainControl::TorqueLabel,     MainControl::PowerbandLabel,
                                        MainControl::DriveTrainLabel, MainControl::TurboLabel,
                                        MainControl::EngineLabel};

// As wide as the panel's controls.
constexpr int kTipWidth = 3015;

UINT_PTR TipId(MainControl control) {
    return static_cast<UINT_PTR>(ui::ControlId(control));
}

// As a read shows a float in its box.
std::string NumberText(float value) {
    return IsUnknownValue(value) ? std::string(kUnknown) : ValueText(value, ui::DecimalSeparator());
}

// A box shows the stock value where its text is the stock value's, or a number equal to it.
bool ShowsNumber(const std::string& text, float stock) {
    const std::string stockText = NumberText(stock);
    if (text == stockText) return true;
    const std::string separator = ui::DecimalSeparator();
    const std::optional<float> shown = ReadValueText(text, separator);
    return shown && shown == ReadValueText(stockText, separator);
}

// A code that no list entry or tick shows is named as the byte it is.
std::string CodeText(std::uint8_t code) {
    return "code " + std::to_string(code);
}

} // namespace

void MainWindow::CreateStockTips() {
    stockTips_ = ui::CreateTips(hwnd(), kTipWidth);
    for (MainControl label : kValueLabels)
        ui::AddTip(stockTips_, settingsPanel_, TipId(label), Control(label));
    ui::AddTip(stockTips_, settingsPanel_, TipId(MainControl::StockButton),
               Control(MainControl::StockButton));
    ShowStockAvailability();
}

void MainWindow::LoadStockValues(const std::string& carCode) {
    stock_ = StockValuesOf(carCode, platform_);
    ShowStockAvailability();
}

void MainWindow::ShowStockAvailability() {
    ui::Enable(Control(MainControl::StockButton), stock_.has_value());
    ui::SetTip(stockTips_, settingsPanel_, TipId(MainControl::StockButton),
               stock_ ? "" : kNoStockValues);
}

void MainWindow::ShowStockMarks() {
    for (MainControl label : kValueLabels)
        ShowStockMark(label);
}

// A label is marked where one of its values shows other than the stock value; its tip then names
// the stock values of all of them ("Stock: In-Line, 4").
void MainWindow::ShowStockMark(MainControl label) {
    std::string stockTexts;
    bool differs = false;
    for (const ValueRow& row : kValueRows) {
        const std::vector<std::uint8_t>* stock =
            stock_ ? StockBytes(*stock_, row.keys[0]) : nullptr;
        if (row.label != label || !stock) continue;
        differs = differs || !ShowsStock(row, *stock);
        stockTexts += (stockTexts.empty() ? "" : ", ") + StockText(row, *stock);
    }
    ui::SetBold(Control(label), differs);
    ui::SetTip(stockTips_, settingsPanel_, TipId(label), differs ? "Stock: " + stockTexts : "");
}

// Whether the control shows what a read of the stock value would show.
bool MainWindow::ShowsStock(const ValueRow& row, std::span<const std::uint8_t> stock) const {
    HWND control = Control(row.control);
    switch (row.kind) {
    case ValueKind::Number:
        return ShowsNumber(ui::Text(control), FloatOf(stock));
    case ValueKind::Turbo: {
        const TurboState turbo = TurboFromCode(stock[0]);
        if (!turbo.enabled) return !IsWindowEnabled(control);
        const ui::Tick tick = !turbo.ticked   ? ui::Tick::None
                              : *turbo.ticked ? ui::Tick::On
                                              : ui::Tick::Off;
        return IsWindowEnabled(control) && ui::TickOf(control) == tick;
    }
    default:
        return ui::SelectedIndex(control) == ListIndex(row.kind, stock[0]).value_or(-1);
    }
}

std::string MainWindow::StockText(const ValueRow& row, std::span<const std::uint8_t> stock) const {
    switch (row.kind) {
    case ValueKind::Number:
        return NumberText(FloatOf(stock));
    case ValueKind::Turbo: {
        const TurboState turbo = TurboFromCode(stock[0]);
        if (!turbo.ticked) return CodeText(stock[0]);
        return *turbo.ticked ? "On" : "Off";
    }
    default:
        if (const std::optional<int> index = ListIndex(row.kind, stock[0]))
            return ui::ItemText(Control(row.control), *index);
        return CodeText(stock[0]);
    }
}

// As loading a preset does, with the stock values as the preset. Each value is written as it was
// kept, bit for bit, also one that its control cannot show (a NaN, a code without an entry): it
// is the game's own, so bringing it back needs no choice of the player's.
void MainWindow::OnStock() {
    // Alt+S reaches the button also while the error panel hides it.
    if (!IsWindowVisible(Control(MainControl::StockButton))) return;
    // Settings.ini as MayWrite confirmed it, for the kept values' build and every address written.
    const settings::HeldSettings held;
    if (const auto writable = MayWrite(); !writable)
        return ui::ShowWarning(hwnd(), writable.Reason());
    // The file may have changed since the car was shown; a changed Settings.ini had the car read
    // again in MayWrite.
    LoadStockValues(state_.carCode);
    if (!stock_) return ui::ShowWarning(hwnd(), kNoStockValues);
    const address_finder::KnownCar& stock = *stock_;
    for (const ValueRow& row : kValueRows)
        if (const std::vector<std::uint8_t>* bytes = StockBytes(stock, row.keys[0]))
            ShowGameValue(row, *bytes);
    ui::Enable(Control(MainControl::ApplyButton), false);
    ApplyProblems problems;
    bool everyRow = true;
    for (const ValueRow& row : kValueRows) {
        const std::vector<std::uint8_t>* bytes = StockBytes(stock, row.keys[0]);
        if (bytes)
            WriteRow(row, std::span<const std::uint8_t>(*bytes), problems);
        else
            everyRow = false;
    }
    ReportApply(std::move(problems), !everyRow);
}

} // namespace car_editor
