#pragma once

// Pitwright's windows over a fake game, started the way the program starts them.
#include "car_editor/main_window.h"
#include "game_link/game_platform.h"
#include "tests/win/control_output.h"
#include "tests/win/fake_game.h"
#include "tests/win/window_driver.h"

#include <gtest/gtest.h>
#include <memory>

// Creating and showing the main window costs more than most tests, so the tests of a suite share
// one. Each test starts detached from the game and without a rim editor window, and loads the
// values it needs; a test that needs the window as it is at start asks for a new one.
class EditorTest : public testing::Test {
  protected:
    static inline const fake::TestCar kXfg{"XFG", "XF GTI", 0x600000};   // no rim editor
    static inline const fake::TestCar kUf1{"UF1", "UF 1000", 0x630000};  // no rim editor
    static inline const fake::TestCar kFzr{"FZR", "FZ50 GTR", 0x610000}; // rim editor
    static inline const fake::TestCar kRb4{"RB4", "RB4 GT", 0x620000};   // rim editor

    explicit EditorTest(bool newWindow = false) : main(Window(newWindow)) {
        game.PutVersionMarker();
        settings.Car(kXfg).Car(kUf1).Car(kFzr, true).Car(kRb4, true);
    }
    static void TearDownTestSuite() { program_.reset(); }
    void SetUp() override { settings.Write(); }
    void TearDown() override {
        game.running = false;
        Tick();
        main.CloseRimEditor();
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
    MainWindow& main;

  private:
    struct Program {
        game_link::WindowsGamePlatform platform;
        MainWindow main{platform};
        Program() { main.Show(); }
    };
    static inline std::unique_ptr<Program> program_;

    static MainWindow& Window(bool newWindow) {
        if (newWindow || !program_) {
            program_.reset();
            program_ = std::make_unique<Program>();
        }
        return program_->main;
    }
};
