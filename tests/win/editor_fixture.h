#pragma once

// Pitwright's windows over a fake game, started the way the program starts them. Every test gets
// a main window of its own, so that nothing a test leaves in it reaches another test.
#include "car_editor/main_controls.h"
#include "car_editor/main_window.h"
#include "game_link/game_platform.h"
#include "rim_editor/rim_controls.h"
#include "tests/win/control_output.h"
#include "tests/win/fake_game.h"
#include "tests/win/window_driver.h"

#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// The main window, shown, over a fake game with four cars in its Settings.ini; not yet attached.
class MainWindowFixture : public testing::Test {
  protected:
    static inline const fake::TestCar kXfg{"XFG", "XF GTI", 0x600000};   // no rim editor
    static inline const fake::TestCar kUf1{"UF1", "UF 1000", 0x630000};  // no rim editor
    static inline const fake::TestCar kFzr{"FZR", "FZ50 GTR", 0x610000}; // rim editor
    static inline const fake::TestCar kRb4{"RB4", "RB4 GT", 0x620000};   // rim editor

    MainWindowFixture() {
        game.PutVersionMarker();
        settings.Car(kXfg).Car(kUf1).Car(kFzr, true).Car(kRb4, true).Write();
        main.Show();
    }

    HWND Main(car_editor::MainControl control) const { return main.Control(control); }
    HWND Rim(rim_editor::RimControl control) { return main.RimEditor().Control(control); }
    void Tick() { main.OnMonitorTick(); }

    // The player picks car: the window reads it from the game memory as it is now, also when it
    // was the car read last. Attaches first when needed.
    void Select(const fake::TestCar& car) {
        if (!main.State().process) Tick();
        if (main.State().shownCarCode == car.code) {
            game.SelectCar("");
            Tick();
        }
        game.SelectCar(car.code);
        Tick();
    }
    void Load(const fake::TestCar& car, const fake::CarValues& values = {}) {
        game.PutCar(car, values);
        Select(car);
    }

    fake::FakeGame game;
    driver::MessageBoxes boxes;
    fake::SettingsIni settings;

  private:
    game_link::WindowsGamePlatform platform_;

  protected:
    car_editor::MainWindow main{platform_};
};

// Rim values as the game holds them, and as the 29 sliders show them.
using Rims = std::array<float, 29>;

// Where a rim slider stands, and what its value label shows.
struct RimRow {
    int slider;
    std::string label;
    bool operator==(const RimRow&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const RimRow& row) {
        return out << row.slider << " '" << row.label << "'";
    }
};

// The rim editor, which the main window makes for a car with rims.
class RimEditorFixture : public MainWindowFixture {
  protected:
    rim_editor::RimEditorWindow& Editor() { return main.RimEditor(); }
    HWND Slider(int index) { return Rim(rim_editor::Slider(index)); }
    HWND ValueLabel(int index) { return Rim(rim_editor::ValueLabel(index)); }
    void PressRimEditor() { driver::Click(Main(car_editor::MainControl::RimEditorButton)); }

    // car read, with these rim values in the game.
    void LoadWithRims(const fake::TestCar& car, const Rims& rims) {
        game.PutRims(car, rims);
        Load(car);
    }
    // The rim editor shown for car, with these rim values in the game.
    void ShowRims(const fake::TestCar& car, const Rims& rims) {
        LoadWithRims(car, rims);
        PressRimEditor();
    }

    // Row by row, from the first.
    std::vector<RimRow> Rows() {
        std::vector<RimRow> rows;
        for (int index = 0; index < 29; ++index)
            rows.push_back({driver::SliderValue(Slider(index)), driver::Text(ValueLabel(index))});
        return rows;
    }

    // What the 29 sliders show, and that each value label agrees with its slider.
    Rims Sliders() {
        Rims shown{};
        for (int index = 0; index < 29; ++index) {
            const int value = driver::SliderValue(Slider(index));
            shown[static_cast<std::size_t>(index)] = static_cast<float>(value);
            EXPECT_EQ(driver::Text(ValueLabel(index)), std::to_string(value))
                << "row " << index + 1;
        }
        return shown;
    }
};
