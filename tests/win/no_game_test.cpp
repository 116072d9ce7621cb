// Until the first tick has found the game, both panels show and their buttons can be pressed:
// a command that would read or write the game says that there is none and touches nothing.
#include "car_editor/main_controls.h"
#include "rim_editor/rim_controls.h"
#include "tests/win/editor_fixture.h"

namespace {

using car_editor::MainControl;
using rim_editor::RimControl;

enum class Command { MainApply, MainLoad, CarPresetDropped, RimApply, RimLoad, RimPresetDropped };

// Each command on a window as the program starts it, before its first tick.
class NoGameTest : public MainWindowFixture, public testing::WithParamInterface<Command> {
  protected:
    void Press(Command command) {
        switch (command) {
        case Command::MainApply:
            driver::Type(Main(MainControl::PowerBox), "150");
            return driver::Click(Main(MainControl::ApplyButton));
        case Command::MainLoad:
            return driver::Click(Main(MainControl::LoadButton));
        case Command::CarPresetDropped:
            return driver::DropFiles(main.hwnd(), {"C:\\presets\\fast.pwcp"});
        case Command::RimApply:
            return driver::Click(Rim(RimControl::ApplyButton));
        case Command::RimLoad:
            return driver::Click(Rim(RimControl::LoadButton));
        case Command::RimPresetDropped:
            return driver::DropFiles(main.RimEditor().hwnd(), {"C:\\presets\\wet.pwrp"});
        }
    }

    driver::FileDialogs dialogs; // a dialog that opens fails the test
};

TEST_P(NoGameTest, CommandSaysSoAndWritesNothing) {
    game.PutCar(kFzr, {});
    game.SelectCar(kFzr.code);
    if (GetParam() >= Command::RimApply) driver::Click(Main(MainControl::RimEditorButton));
    ASSERT_FALSE(main.State().process);
    Press(GetParam());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Live for Speed is not running.");
    EXPECT_TRUE(game.NothingWritten());
}

INSTANTIATE_TEST_SUITE_P(BothWindows, NoGameTest,
                         testing::Values(Command::MainApply, Command::MainLoad,
                                         Command::CarPresetDropped, Command::RimApply,
                                         Command::RimLoad, Command::RimPresetDropped));

} // namespace
