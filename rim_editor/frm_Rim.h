#pragma once

#include "game_link/game_monitor.h"
#include "rim_editor/rim_preset.h"
#include "ui/controls.h"
#include "ui/dropped_file.h"
#include "ui/file_dialog.h"
#include "ui/window.h"

#include <string>

// The rim editor: 29 sliders for the selected car's rim values. It exists at most once; its
// window is absent, hidden or shown.
class frm_Rim : public ui::Window {
  public:
    frm_Rim(const game_link::AttachmentState& state, game_link::MonitorPlatform& settings);

    // The Rim Editor button: creates the window if it is absent, then shows it or brings it
    // forward.
    void Show();
    // A car that offers the rim editor was read: creates the window hidden if it is absent, or
    // reads the new car's values into it, and titles its panel.
    void SetCarCaption(const std::string& caption);
    bool IsShown() const;
    void Close();

    HWND Control(int id) const;
    void Opt1_Change(int index);
    void cmd_Apply_Click();
    void cmd_Save_Click();
    void cmd_Load_Click();

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Form_Load();
    void ReadRimValues();
    void SetSlider(int index, int value);
    void OnClick(int id);
    void OnScroll(HWND slider, int code, int thumb);
    mod_LFS::RimPreset ShownRims() const;
    void SaveRimPresetTo(const mod_LFS::RimPreset& shown, const std::string& path);
    void LoadRimPresetFrom(const std::string& path);
    void Form_DropFiles(HDROP drop);
    std::string RimAddress(int index);

    const game_link::AttachmentState& state_;
    game_link::MonitorPlatform& settings_;
    HWND panel_ = nullptr;
    ui::ControlCache controls_;
    ui::CommonDialog CMD;
};
