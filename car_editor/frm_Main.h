#pragma once

#include "car_editor/car_preset.h"
#include "game_link/game_monitor.h"
#include "rim_editor/frm_Rim.h"
#include "ui/controls.h"
#include "ui/dropped_file.h"
#include "ui/file_dialog.h"
#include "ui/window.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// The main window: the selected car's engine and drivetrain values, and the game monitor's tick.
class frm_Main : public ui::Window, public game_link::MonitorView {
  public:
    explicit frm_Main(game_link::MonitorPlatform& platform);
    ~frm_Main() override;

    // Creates the window centred on the screen, shows it and starts the 100 ms tick.
    void Show();

    HWND Control(int id) const;
    const game_link::AttachmentState& State() const { return state_; }
    frm_Rim& Rim() { return rim_; }

    void timer_Process_Timer();
    void WriteCarMemory();

    // game_link::MonitorView
    void DisplayError(bool bolError, const std::string& strError) override;
    void ReadCarMemory(const std::string& strCar) override;
    void SetSettingsCaption(const std::string& caption) override;
    bool RimEditorShown() override;
    void CloseRimEditor() override;

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Form_Load();
    void Form_Unload();
    void AfterModalDialogs();
    void OnCommand(int id, int code);
    void EnableApply();
    void check_Turbo_Click();
    void cmd_Editor_Click();
    void cmd_Apply_Click();
    LRESULT ControlColour(HDC dc, LPARAM control);

    void ShowFloat(int box, const std::string& strCar, const char* key);
    void ShowTurbo(std::uint8_t code);
    float ReadCarSingle(const std::string& strCar, const char* key);
    std::uint8_t ReadCarByte(const std::string& strCar, const char* key);

    // What an Apply did not do: values it could not convert or address, and writes that the game
    // did not take.
    struct ApplyProblems {
        std::vector<std::string> skipped, refused;
    };
    template <typename Value>
    void WriteAt(int control, std::initializer_list<const char*> keys, Value value,
                 ApplyProblems& problems);
    void WriteFloatRow(int box, std::initializer_list<const char*> keys, ApplyProblems& problems);
    void WriteListRow(int list, std::optional<std::uint8_t> value,
                      std::initializer_list<const char*> keys, ApplyProblems& problems);
    std::string ValueName(int control) const;
    std::string NotANumber(int box, const std::string& text) const;
    std::string NothingSelected(int list) const;

    // What Save keeps of the window, read when the player presses it.
    struct PresetToSave {
        mod_LFS::CarPreset preset;
        std::vector<std::string> problems; // values that a preset cannot hold
    };

    void cmd_Save_Click();
    void cmd_Load_Click();
    float PresetFloat(int box, std::vector<std::string>& problems) const;
    std::uint8_t PresetIndex(int list, std::vector<std::string>& problems) const;
    PresetToSave ShownPreset() const;
    void SaveCarPresetTo(const PresetToSave& shown, const std::string& path);
    void PutFloat(int box, float value);
    std::optional<std::string> Refusal(const mod_LFS::CarPresetFile& file,
                                       const std::string& path) const;
    void LoadCarPresetFrom(const std::string& path);
    void Form_DropFiles(HDROP drop);

    game_link::MonitorPlatform& platform_;
    game_link::AttachmentState state_;
    frm_Rim rim_;
    ui::CommonDialog CMD;
    HWND errorPanel_ = nullptr;
    HWND settingsPanel_ = nullptr;
    bool closeAfterModalDialogs_ = false;
    ui::ControlCache controls_;
};
