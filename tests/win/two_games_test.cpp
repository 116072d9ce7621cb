// Two games running at once, each with its window "Live for Speed": Pitwright keeps the one it
// holds while that one runs with its window, whichever window is on top.
#include "car_editor/main_controls.h"
#include "car_editor/value_text.h"
#include "tests/win/pitwright_process.h"
#include "tests/win/stand_in_memory.h"
#include "tests/win/stand_in_process.h"
#include "ui/locale.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using car_editor::MainControl;

bool ShowsCar(const PitwrightProcess& app, const std::string& car) {
    return PitwrightProcess::isVisible(app.control(MainControl::SettingsPanel)) &&
           app.text(app.control(MainControl::SettingsPanel)) ==
               "Settings - " + Setting(car, "Name");
}

// The window that a lookup by the game's title finds: the topmost one.
void BringToTop(const StandInProcess& game) {
    SetWindowPos(game.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_EQ(FindWindowA(nullptr, "Live for Speed"), game.window());
}

TEST(TwoGames, TheHeldGameIsKeptWhileItRunsAndTheOtherTakenOnceItHasEnded) {
    std::optional<StandInProcess> first(std::in_place, "--car FZR");
    PitwrightProcess app;
    ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FZR"); }));
    app.setText(app.control(MainControl::PowerBox), Number("321", "5"));

    const StandInProcess second("--car FXO");
    BringToTop(second);
    for (int tick = 0; tick < 10; ++tick)
        app.tick();
    EXPECT_TRUE(ShowsCar(app, "FZR"));
    EXPECT_EQ(app.text(app.control(MainControl::PowerBox)), Number("321", "5"));
    app.click(app.control(MainControl::ApplyButton));
    EXPECT_EQ(GameMemory(*first).single("FZR", "Offset_HP"), 321.5f);

    first->terminate();
    first.reset();
    EXPECT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FXO"); }));
}

// The game before had values that the next one does not, the same car selected in both: the
// first tick that shows the settings panel for the next game shows that game's values, and an
// Apply pressed at once writes nothing of the game before into it. The next game is another one
// that runs already, or the same one started again.
TEST(TwoGames, TheNextGameShowsAndTakesNothingOfTheOneBefore) {
    for (const bool nextRunsAlready : {true, false}) {
        SCOPED_TRACE(nextRunsAlready ? "another game running" : "the game started again");
        std::optional<StandInProcess> first(std::in_place, "--car FZR");
        PitwrightProcess app;
        ASSERT_TRUE(app.waitUntil([&] { return ShowsCar(app, "FZR"); }));
        app.setText(app.control(MainControl::PowerBox), Number("321", "5"));
        app.click(app.control(MainControl::ApplyButton));
        ASSERT_EQ(GameMemory(*first).single("FZR", "Offset_HP"), 321.5f);

        std::optional<StandInProcess> next;
        if (nextRunsAlready) next.emplace("--car FZR");
        first->terminate();
        first.reset();
        if (!next) next.emplace("--car FZR");
        const GameMemory memory(*next);
        const float own = memory.single("FZR", "Offset_HP");
        ASSERT_NE(own, 321.5f);
        // Tick by tick, looking after each. Until its first tick after the end, the window may
        // rightly still show the game before.
        int tick = 0;
        do
            app.tick();
        while (++tick < 50 && !ShowsCar(app, "FZR"));
        ASSERT_TRUE(ShowsCar(app, "FZR"));
        EXPECT_EQ(car_editor::ReadValueText(app.text(app.control(MainControl::PowerBox)),
                                            ui::DecimalSeparator()),
                  own);
        app.click(app.control(MainControl::ApplyButton));
        EXPECT_EQ(memory.single("FZR", "Offset_HP"), own);
    }
}

} // namespace
