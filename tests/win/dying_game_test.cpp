// The game ends without warning while Pitwright works with it: the real pitwright.exe against the
// real stand-in, which the test ends (TerminateProcess, as a crash does) a random time after it
// has set Pitwright to work. The times come from a fixed seed, printed, so that a failing run can
// be repeated.
#include "car_editor/car_preset.h"
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "game_link/game_memory.h"
#include "rim_editor/rim_controls.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_dialog_driver.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace car_editor;
namespace dialogs = file_dialog_driver;

constexpr std::uint32_t kSeed = 20261216;
constexpr int kRounds = 52;
constexpr UINT kAnswerTimeoutMs = 5000;
constexpr DWORD kPollMs = 20;
constexpr DWORD kSettleTimeoutMs = 10000;

// XFG offers the rim editor; the player switches from it to FXO.
const std::string kCar = "XFG";
const std::string kOtherCar = "FXO";
const std::string kNotRunning = "Live for Speed is not running.";
const std::string kNotApplied = "These values were not applied:";

enum class Work { ApplyCar, ApplyRims, ReadNewCar, LoadPreset };

// latestEndMs: the game ends at most this long after the work began; long enough to end it after
// the work, too.
struct Task {
    const char* name;
    Work work;
    int latestEndMs;
};

const Task kTasks[] = {
    {"applying car values", Work::ApplyCar, 40},
    {"applying rim values", Work::ApplyRims, 60},
    {"reading a newly selected car", Work::ReadNewCar, 150},
    {"loading a car preset", Work::LoadPreset, 60},
};

// The car code as the game holds it: a two-letter code ends in a NUL.
std::string CarCode(std::string section) {
    section.resize(3, '\0');
    return section;
}

// A car preset of kCar beside the test program, there while the test runs.
class PresetOfTheCar {
  public:
    PresetOfTheCar() : path_(settings::ProgramFolder() + "\\dying_game.pwcp") {
        car_editor::CarPreset preset;
        preset.carCode = CarCode(kCar);
        preset.driveTrainIndex = 2;
        preset.engineSize = 1.8f;
        preset.power = 177.5f;
        preset.torque = 190.0f;
        preset.powerband = 7100.0f;
        preset.cylinderIndex = 5;
        preset.engineLayoutIndex = 2;
        preset.turbo = 1;
        preset.comment = "written while the game dies";
        WriteBytes(path_, car_editor::EncodeCarPreset(preset));
    }
    ~PresetOfTheCar() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    PresetOfTheCar(const PresetOfTheCar&) = delete;
    PresetOfTheCar& operator=(const PresetOfTheCar&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A window of Pitwright answers a message sent to it once the command at hand has run, or from
// inside a message box that the command shows.
bool Answers(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &ignored) != 0;
}

bool ShowsNotRunning(const PitwrightProcess& app) {
    return PitwrightProcess::isVisible(app.control(MainControl::ErrorPanel)) &&
           !PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::ErrorMessage)) == kNotRunning;
}

// The car as the game holds it now: the panel's title and the power read from the game.
bool ShowsCarOf(const PitwrightProcess& app, const GameMemory& game) {
    return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::SettingsPanel)) ==
               "Settings - " + Setting(kCar, "Name") &&
           ReadValueText(app.text(app.control(MainControl::PowerBox)), ui::DecimalSeparator()) ==
               game.single(kCar, "Offset_HP");
}

// A line that names a value that was not applied: its label, key, address and the reason.
bool NamesAValue(const std::string& line) {
    static const std::regex value(R"((Engine Size|General HP|Torque|Powerband|Engine|Drive Train)"
                                  R"(|Turbo|Option ([1-9]|1[0-9]|2[0-9])) \(Offset_[A-Za-z]+\d*)"
                                  R"( at [0-9A-F]+\): .+)");
    return std::regex_match(line, value);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What the player was told in one round.
enum class Told { Nothing, GameClosed, Values, PresetRefused, Count };

// A preset load goes on only onto the car and game that were selected when Load was pressed. The
// tick that runs when the dialog closes finds the game gone, or, while it is dying, no car in it.
bool RefusesPresetLoad(const std::string& text) {
    return text == "The preset was not loaded: Live for Speed closed while the dialog was open." ||
           text == "The preset was not loaded: another car was selected in Live for Speed while "
                   "the dialog was open.";
}

Told CheckMessage(const std::string& text, Work work) {
    if (work == Work::LoadPreset && RefusesPresetLoad(text)) return Told::PresetRefused;
    const std::vector<std::string> lines = Lines(text);
    EXPECT_GE(lines.size(), 2u) << text;
    if (lines.size() < 2) return Told::Values;
    EXPECT_EQ(lines[0], kNotApplied) << text;
    if (lines.size() == 2 && lines[1] == game_memory::kGameClosed) return Told::GameClosed;
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(NamesAValue(lines[i])) << "line " << i << " of: " << text;
    return Told::Values;
}

class DyingGameTest : public testing::Test {
  protected:
    // Starts the game and waits until Pitwright has read the car of this new process.
    void StartGame() {
        memory_.reset();
        game_.emplace("--car " + kCar);
        memory_.emplace(*game_);
        if (!app_.waitUntil([&] { return ShowsCarOf(app_, *memory_); }))
            throw std::runtime_error("the car of the new game was not read");
    }

    // Sets Pitwright to work, then ends the game after delayMs.
    void WorkAndEndGame(Work work, int round, int delayMs) {
        switch (work) {
        case Work::ApplyCar:
            app_.setText(app_.control(MainControl::PowerBox),
                         Number(std::to_string(100 + round), "5"));
            return Press(app_.control(MainControl::ApplyButton), delayMs);
        case Work::ApplyRims:
            app_.click(app_.control(MainControl::RimEditorButton));
            app_.stepSliderRight(app_.rimControl(rim_editor::Slider(round % 29)));
            return Press(app_.rimControl(rim_editor::RimControl::ApplyButton), delayMs);
        case Work::ReadNewCar:
            game_->selectCar(CarCode(kOtherCar));
            return EndGameAfter(delayMs);
        case Work::LoadPreset:
            return LoadPreset(delayMs);
        }
    }

    // Posted: the command may show a message box, which a sent click would wait for.
    void Press(HWND button, int delayMs) {
        PostMessageA(button, BM_CLICK, 0, 0);
        EndGameAfter(delayMs);
    }

    void LoadPreset(int delayMs) {
        PostMessageA(app_.control(MainControl::LoadButton), BM_CLICK, 0, 0);
        const HWND dialog = dialogs::WaitForFileDialog(app_.processId());
        if (!dialog) throw std::runtime_error("Load opened no file dialog");
        dialogs::ChooseFile(dialog, preset_.path());
        EndGameAfter(delayMs);
        if (!dialogs::WaitUntilClosed(dialog))
            throw std::runtime_error("the file dialog stayed open");
    }

    void EndGameAfter(int delayMs) {
        Sleep(static_cast<DWORD>(delayMs));
        game_->terminate();
    }

    // Closes every message box that Pitwright shows, checking what it says, until its next tick
    // has seen that the game is gone.
    Told AnswerUntilNotRunning(Work work) {
        Told told = Told::Nothing;
        for (DWORD waited = 0; waited < kSettleTimeoutMs; waited += kPollMs) {
            EXPECT_TRUE(Answers(app_.window())) << "pitwright.exe does not answer";
            if (const auto boxes = ShownMessageBoxes()) {
                for (const dialogs::MessageBoxView& box : *boxes) {
                    told = CheckMessage(box.text, work);
                    dialogs::Press(box.window, IDOK);
                    EXPECT_TRUE(dialogs::WaitUntilClosed(box.window)) << box.text;
                }
                if (boxes->empty() && ShowsNotRunning(app_)) return told;
            }
            Sleep(kPollMs);
        }
        throw std::runtime_error("the tick did not show '" + kNotRunning + "'");
    }

    // A message box of the rim editor goes with its window, which the tick closes when the game
    // has gone: one may vanish while it is read, and then they are looked at again (nullopt).
    // Pitwright has one thread: while its main window answers, no box of it hangs.
    std::optional<std::vector<dialogs::MessageBoxView>> ShownMessageBoxes() const {
        try {
            return dialogs::MessageBoxes(app_.processId());
        } catch (const std::runtime_error&) {
            if (!Answers(app_.window())) throw;
            return std::nullopt;
        }
    }

    PresetOfTheCar preset_;
    PitwrightProcess app_;
    std::optional<StandInProcess> game_;
    std::optional<GameMemory> memory_;
};

// Milliseconds spent in each step of the rounds, for the test's output.
struct StepTimes {
    ULONGLONG start = 0, work = 0, answer = 0;
};

TEST_F(DyingGameTest, PitwrightLivesOnTellsWhatWasNotAppliedAndReadsTheNextGame) {
    std::cout << "seed " << kSeed << ", " << kRounds << " rounds" << std::endl;
    std::mt19937 random(kSeed);
    int told[static_cast<int>(Told::Count)] = {};
    StepTimes times;
    for (int round = 0; round < kRounds; ++round) {
        const Task& task = kTasks[round % std::size(kTasks)];
        const int delayMs = std::uniform_int_distribution<int>(0, task.latestEndMs)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ": the game ended " +
                     std::to_string(delayMs) + " ms after " + task.name + " began (seed " +
                     std::to_string(kSeed) + ")");
        ULONGLONG mark = GetTickCount64();
        const auto lap = [&mark](ULONGLONG& step) {
            const ULONGLONG now = GetTickCount64();
            step += now - mark;
            mark = now;
        };
        ASSERT_NO_THROW(StartGame());
        lap(times.start);
        ASSERT_NO_THROW(WorkAndEndGame(task.work, round, delayMs));
        lap(times.work);
        Told outcome = Told::Nothing;
        ASSERT_NO_THROW(outcome = AnswerUntilNotRunning(task.work));
        lap(times.answer);
        ++told[static_cast<int>(outcome)];
        if (HasFailure()) return;
    }
    // Where the game ended decides what the player was told; every kind is fine.
    std::cout << "rounds without a message: " << told[0]
              << ", saying the game has closed: " << told[1] << ", naming values: " << told[2]
              << ", refusing the preset: " << told[3] << "\nms starting the game and reading "
              << "its car: " << times.start << ", working until the game ended: " << times.work
              << ", until the tick showed it: " << times.answer << std::endl;
    ASSERT_NO_THROW(StartGame()) << "after the last round";
}

} // namespace
