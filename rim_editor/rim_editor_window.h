#pragma once

#include "car_editor/stock_values.h"
#include "game_link/game_monitor.h"
#include "rim_editor/rim_controls.h"
#include "rim_editor/rim_preset.h"
#include "rim_editor/rim_values.h"
#include "ui/controls.h"
#include "ui/dropped_file.h"
#include "ui/window.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rim_editor {

// The rim editor: 29 sliders for the selected car's rim values. It exists at most once; its
// window is absent, hidden or shown.
class RimEditorWindow : public ui::Window {
  public:
    // mayWrite is asked before every write: whether the game may be written, else why not.
    using WriteCheck = std::function<platform::Result<void>()>;
    RimEditorWindow(const game_link::AttachmentState& state, game_link::MonitorPlatform& settings,
                    WriteCheck mayWrite);

    // The Rim Editor button: creates the window if it is absent, then shows it or brings it
    // forward.
    void Show();
    // A car that offers the rim editor was read: creates the window hidden if it is absent, or
    // reads the new car's values into it, and titles its panel.
    void SetCarCaption(const std::string& caption);
    bool IsShown() const;
    void Close();

    HWND Control(RimControl control) const;
    void OnSliderMoved(int index);
    void OnApply();
    void OnSave();
    void OnLoad();
    void OnStock();

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void CreateControls();
    void CreateTips();
    void ReadRimValues();
    void ShowGameValue(int index, float gameValue);
    void ChooseSlider(int index, int value);
    void SetSlider(int index, int value);
    void ShowValueLabel(int index);
    std::vector<std::string> UnshownValueProblems() const;
    struct ApplyProblems {
        std::vector<std::string> skipped, refused;
    };
    void WriteRim(int index, std::span<const std::uint8_t> bytes, ApplyProblems& problems);
    void ReportApply(ApplyProblems problems, bool keepApply);
    void OnClick(int id);
    void OnScroll(HWND slider, int code, int thumb);
    RimPreset ShownRims() const;
    void SaveRimPresetTo(const RimPreset& shown, const std::string& path);
    void LoadRimPresetFrom(const std::string& path);
    void OnDropFiles(HDROP drop);
    std::string RimAddress(int index);

    // The car's stock rims (rim_stock.cpp).
    void LoadStockRims();
    void ShowStockMark(int index);
    bool ShowsStock(int index, float stock) const;
    void ShowStockRim(int index, float stock);

    const game_link::AttachmentState& state_;
    game_link::MonitorPlatform& settings_;
    WriteCheck mayWrite_;
    HWND panel_ = nullptr;
    HWND tips_ = nullptr; // over the value labels, the row captions and Stock
    ui::ControlCache controls_;
    // The game's value of each row that the slider cannot show, until the player or a preset
    // sets that row: Apply leaves it in the game and Save refuses it.
    std::array<std::optional<float>, kRimCount> unshownGameValues_;
    // The stock values of the car read, as the file held them when it was read.
    std::optional<address_finder::KnownCar> stock_;
};

} // namespace rim_editor
