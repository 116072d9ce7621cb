#pragma once

#include "address_finder/finder_window.h"
#include "car_editor/car_preset.h"
#include "car_editor/known_values_recorder.h"
#include "car_editor/main_controls.h"
#include "car_editor/stock_values.h"
#include "car_editor/value_rows.h"
#include "game_link/game_monitor.h"
#include "rim_editor/rim_editor_window.h"
#include "ui/controls.h"
#include "ui/window.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace car_editor {

// The main window: the selected car's engine and drivetrain values, and the game monitor's tick.
// Creation and messages live in main_window.cpp, reading and applying a car in
// main_window_values.cpp, the preset commands in car_preset_commands.cpp, and the car's stock
// values in main_window_stock.cpp.
class MainWindow : public ui::Window, public game_link::MonitorView {
  public:
    explicit MainWindow(game_link::MonitorPlatform& platform);
    ~MainWindow() override;

    // Creates the window centred on the screen, shows it and starts the 100 ms tick.
    void Show();

    HWND Control(MainControl control) const;
    const game_link::AttachmentState& State() const { return state_; }
    rim_editor::RimEditorWindow& RimEditor() { return rimEditor_; }

    void OnMonitorTick();
    void ApplyCarValues();
    // Whether the game may be written now, else why not: asked by both windows.
    platform::Result<void> MayWrite();

    // game_link::MonitorView
    void ShowError(const std::string& message) override;
    void ShowSettings() override;
    void ShowWrongBuild(const std::string& message, std::uint32_t processId) override;
    void ShowSettingsProblem(const std::string& message) override;
    void ShowCarValues(const std::string& carCode) override;
    void SetSettingsCaption(const std::string& caption) override;
    bool RimEditorShown() override;
    void CloseRimEditor() override;

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void CreateControls();
    void Quit();
    void AfterModalDialogs();
    void ShowState(bool error);
    void OnCommand(int id, int code);
    void OnValueChanged(MainControl control);
    void OnTurboClicked();
    // Whoever sets the tick, the caption follows and Apply is enabled.
    void SetTurbo(ui::Tick tick);
    LRESULT ControlColour(HDC dc, LPARAM control);

    // Reading and applying a car.
    std::vector<std::uint8_t> ReadRowBytes(const ValueRow& row, const std::string& carCode);
    void ShowGameValue(const ValueRow& row, std::span<const std::uint8_t> bytes);
    void ShowCode(const ValueRow& row, std::uint8_t code);
    void ShowNumber(MainControl box, float value);
    void ShowTurbo(std::uint8_t code);
    void ShowRimEditorFor(const std::string& carCode);

    // What an Apply did not do: values it could not convert or address, and writes that the game
    // did not take.
    struct ApplyProblems {
        std::vector<std::string> skipped, refused;
    };
    std::optional<std::uint8_t> ShownCode(const ValueRow& row) const;
    void KeepFilled(const ValueRow& row, std::span<const std::uint8_t> bytes);
    const std::vector<std::uint8_t>* Untouched(const ValueRow& row) const;
    void ApplyRow(const ValueRow& row, ApplyProblems& problems);
    void ReportApply(ApplyProblems problems, bool keepApply);
    template <typename Value>
    void WriteRow(const ValueRow& row, Value value, ApplyProblems& problems);
    std::string ValueName(const ValueRow& row) const;
    std::string NotANumber(const ValueRow& row, const std::string& text) const;
    std::string NothingSelected(const ValueRow& row) const;

    // The preset commands.
    struct PresetToSave {
        CarPreset preset;
        std::vector<std::string> problems; // values that a preset cannot hold
    };
    void OnSave();
    void OnLoad();
    void OnDropFiles(HDROP drop);
    float PresetFloat(MainControl box, std::vector<std::string>& problems) const;
    std::uint8_t PresetIndex(MainControl list, std::vector<std::string>& problems) const;
    std::uint8_t PresetTurbo(std::vector<std::string>& problems) const;
    PresetToSave ShownPreset() const;
    void SaveCarPresetTo(const PresetToSave& shown, const std::string& path);
    void PutNumber(MainControl box, float value);
    platform::Result<void> Loadable(const CarPresetFile& file, const std::string& path) const;
    void LoadCarPresetFrom(const std::string& path);

    // The car's stock values.
    void CreateStockTips();
    void LoadStockValues(const std::string& carCode);
    void ShowStockAvailability();
    void ShowStockMarks();
    void ShowStockMark(MainControl label);
    bool ShowsStock(const ValueRow& row, std::span<const std::uint8_t> stock) const;
    std::string StockText(const ValueRow& row, std::span<const std::uint8_t> stock) const;
    void OnStock();

    game_link::MonitorPlatform& platform_;
    game_link::AttachmentState state_;
    // The message of the error panel, shown or last shown, in UTF-8 as every message box's text.
    std::string shownProblem_{game_link::kNotRunning};
    rim_editor::RimEditorWindow rimEditor_;
    address_finder::FinderWindow finder_;
    // The game whose build the version message reports: the one Find Addresses... searches.
    std::uint32_t wrongBuildGame_ = 0;
    KnownValuesRecorder knownValues_;
    // What a value control stands for while it shows what the program put there (a read of the
    // game, Stock, a preset): the value's bytes, per row of kValueRows, until the control changes
    // (OnValueChanged).
    std::array<std::optional<std::vector<std::uint8_t>>, std::size(kValueRows)> filled_;
    // The stock values of the car shown, as the file held them when it was shown.
    std::optional<address_finder::KnownCar> stock_;
    HWND stockTips_ = nullptr;
    HWND errorPanel_ = nullptr;
    HWND settingsPanel_ = nullptr;
    bool closeAfterModalDialogs_ = false;
    ui::ControlCache controls_;
};

} // namespace car_editor
