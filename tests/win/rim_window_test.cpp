// The rim editor window driven through window messages, with the game served by a fake.
#include "car_editor/main_controls.h"
#include "platform/system_reason.h"
#include "rim_editor/rim_controls.h"
#include "tests/win/editor_fixture.h"
#include "ui/locale.h"

#include <functional>
#include <limits>

namespace {

using driver::Enabled;
using driver::Text;
using Row = RimRow;

// Whole numbers 1 to 24 and back, so that a row read from another row's address shows.
Rims DistinctRims() {
    Rims rims{};
    for (int index = 0; index < 29; ++index)
        rims[static_cast<std::size_t>(index)] = static_cast<float>(1 + index % 24);
    return rims;
}

class RimWindowTest : public RimEditorFixture {
  protected:
    std::string Caption() {
        return Text(GetDlgItem(Editor().hwnd(), ui::ControlId(rim_editor::RimControl::Panel)));
    }
    void CloseAsTheUserDoes() { SendMessageA(Editor().hwnd(), WM_CLOSE, 0, 0); }
};

BOOL CALLBACK CountRimEditor(HWND window, LPARAM counter) {
    char name[64]{};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "PitwrightRimEditor") ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

int RimEditorWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountRimEditor, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The tip that shows over the value label of row index; "" for none.
std::string ValueTip(HWND editor, int index) {
    return driver::Tip(editor, GetDlgItem(editor, ui::ControlId(rim_editor::RimControl::Panel)),
                       static_cast<UINT_PTR>(index));
}

// Lifecycle: absent, hidden, shown.

TEST_F(RimWindowTest, StaysAbsentWhileNoCarWithRimsIsRead) {
    game.running = false;
    Tick();
    EXPECT_EQ(Editor().hwnd(), nullptr);
    game.running = true;
    Load(kXfg);
    EXPECT_EQ(Editor().hwnd(), nullptr);
    EXPECT_EQ(RimEditorWindows(), 0);
}

TEST_F(RimWindowTest, ReadingACarWithRimsCreatesItHiddenWithThatCarsValues) {
    const Rims rims = DistinctRims();
    LoadWithRims(kFzr, rims);
    ASSERT_NE(Editor().hwnd(), nullptr);
    EXPECT_FALSE(Editor().IsShown());
    EXPECT_EQ(Sliders(), rims);
    EXPECT_EQ(Caption(), "Rim Editor - FZ50 GTR");
}

TEST_F(RimWindowTest, ButtonTwiceGivesOneWindowAndDoesNotReadAgain) {
    LoadWithRims(kFzr, DistinctRims());
    game.PutRims(kFzr, Rims{});
    PressRimEditor();
    PressRimEditor();
    EXPECT_TRUE(Editor().IsShown());
    EXPECT_EQ(RimEditorWindows(), 1);
    EXPECT_EQ(Sliders(), DistinctRims());
}

TEST_F(RimWindowTest, ReadingAnotherCarWithRimsReadsItsValuesAndTitlesTheWindow) {
    LoadWithRims(kFzr, DistinctRims());
    PressRimEditor();
    Rims others{};
    others.fill(20.0f);
    LoadWithRims(kRb4, others);
    EXPECT_TRUE(Editor().IsShown());
    EXPECT_EQ(Caption(), "Rim Editor - RB4 GT");
    EXPECT_EQ(Sliders(), others);
}

TEST_F(RimWindowTest, CarWithoutRimsClosesAShownWindowAndLeavesAHiddenOne) {
    LoadWithRims(kFzr, DistinctRims());
    Load(kXfg);
    ASSERT_NE(Editor().hwnd(), nullptr);
    EXPECT_FALSE(Editor().IsShown());
    EXPECT_EQ(Sliders(), DistinctRims());

    Load(kFzr);
    PressRimEditor();
    Load(kXfg);
    EXPECT_EQ(Editor().hwnd(), nullptr);
}

TEST_F(RimWindowTest, GameGoingAwayClosesAShownWindowAndLeavesAHiddenOne) {
    LoadWithRims(kFzr, DistinctRims());
    game.running = false;
    Tick();
    ASSERT_NE(Editor().hwnd(), nullptr);
    EXPECT_FALSE(Editor().IsShown());

    game.running = true;
    Load(kFzr);
    PressRimEditor();
    game.running = false;
    Tick();
    EXPECT_EQ(Editor().hwnd(), nullptr);
}

TEST_F(RimWindowTest, ShownWindowClosesWheneverTheSelectedCarDoesNotOfferIt) {
    const std::pair<const char*, std::function<void()>> situations[] = {
        {"no car selected", [&] { game.SelectCar(""); }},
        {"an unsupported car", [&] { game.SelectCar("XRT"); }},
        {"a car without rims", [&] { game.SelectCar(kXfg.code); }},
        {"no game", [&] { game.running = false; }},
    };
    for (const auto& [what, arrange] : situations) {
        SCOPED_TRACE(what);
        LoadWithRims(kFzr, DistinctRims());
        PressRimEditor();
        ASSERT_TRUE(Editor().IsShown());
        arrange();
        Tick();
        EXPECT_EQ(Editor().hwnd(), nullptr);
        EXPECT_EQ(RimEditorWindows(), 0);
        game.running = true;
    }
}

// A message box over the window keeps it as it is until the box is answered; the tick held back
// runs then.
TEST_F(RimWindowTest, MessageBoxOverItOutlivesTheGameClosing) {
    settings.Set(kFzr.code, "Offset_Rims7", "ZZ").Write();
    LoadWithRims(kFzr, DistinctRims());
    PressRimEditor();
    boxes.whileNextIsOpen = [&] {
        game.running = false;
        Tick();
        EXPECT_TRUE(Editor().IsShown());
        EXPECT_TRUE(driver::Visible(Main(car_editor::MainControl::SettingsPanel)));
    };
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(Editor().hwnd(), nullptr);
    EXPECT_EQ(Text(Main(car_editor::MainControl::ErrorMessage)), "Live for Speed is not running.");
}

TEST_F(RimWindowTest, WindowMadeAgainByTheButtonReadsAndTitlesItselfForTheCurrentCar) {
    LoadWithRims(kFzr, DistinctRims());
    PressRimEditor();
    CloseAsTheUserDoes();
    ASSERT_EQ(Editor().hwnd(), nullptr);
    Rims changed{};
    changed.fill(3.0f);
    game.PutRims(kFzr, changed);
    PressRimEditor();
    EXPECT_TRUE(Editor().IsShown());
    EXPECT_EQ(Caption(), "Rim Editor - FZ50 GTR");
    EXPECT_EQ(Sliders(), changed);
}

TEST_F(RimWindowTest, IsAToolWindowWithoutOwner) {
    Load(kFzr);
    PressRimEditor();
    EXPECT_EQ(Text(Editor().hwnd()), " Rim Editor");
    EXPECT_TRUE(GetWindowLongPtrA(Editor().hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(Editor().hwnd(), GW_OWNER), nullptr);
    EXPECT_TRUE(Enabled(main.hwnd()));
    RECT client{};
    GetClientRect(Editor().hwnd(), &client);
    EXPECT_EQ(client.right, driver::PixelsX(6975));
    // One row more than the 6135 of the rows and buttons: Stock's.
    EXPECT_EQ(client.bottom, driver::PixelsY(6495));
}

// Stock, which came after them, comes last; the car's values are kept, so it is enabled.
TEST_F(RimWindowTest, TabVisitsTheFirstSliderTheButtonsThenTheOtherSlidersThenStock) {
    Load(kFzr);
    PressRimEditor();
    std::vector<HWND> expected{Slider(0), Rim(rim_editor::RimControl::LoadButton),
                               Rim(rim_editor::RimControl::SaveButton),
                               Rim(rim_editor::RimControl::ApplyButton)};
    for (int index = 1; index < 29; ++index)
        expected.push_back(Slider(index));
    expected.push_back(Rim(rim_editor::RimControl::StockButton));
    EXPECT_EQ(driver::TabCycle(Editor().hwnd(), Slider(0)), expected);
}

// Load step, sliders and Apply.

// Game values that a slider cannot show: it stands at the nearest position and its label shows
// the value as the game holds it, which Apply leaves in the game until the player sets that row.
// Negative zero is 0.
TEST_F(RimWindowTest, ValueTheSliderCannotShowStaysInTheGameUntilThePlayerMovesItsSlider) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const std::string separator = ui::DecimalSeparator();
    struct Case {
        float game;
        Row shown;
        bool exact;
    };
    const Case cases[] = {
        {30.0f, {24, "30"}, false},
        {24.5f, {24, "24" + separator + "5"}, false},
        {2.5f, {2, "2" + separator + "5"}, false},
        {12.5f, {12, "12" + separator + "5"}, false},
        {13.5f, {14, "13" + separator + "5"}, false},
        {0.49f, {0, "0" + separator + "49"}, false},
        {-0.5f, {0, "-0" + separator + "5"}, false},
        {-1.0f, {0, "-1"}, false},
        {1e9f, {24, "1E+09"}, false},
        {-1e9f, {0, "-1E+09"}, false},
        {kInfinity, {24, "Infinity"}, false},
        {std::numeric_limits<float>::quiet_NaN(), {0, "NaN"}, false},
        {std::numeric_limits<float>::denorm_min(), {0, "1" + separator + "401298E-45"}, false},
        {-0.0f, {0, "0"}, true},
        {24.0f, {24, "24"}, true},
    };
    Rims rims = DistinctRims();
    std::vector<Row> shown;
    for (int index = 0; index < 29; ++index)
        shown.push_back({index % 24 + 1, std::to_string(index % 24 + 1)});
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        rims[row] = cases[row].game;
        shown[row] = cases[row].shown;
    }
    ShowRims(kFzr, rims);
    EXPECT_EQ(Rows(), shown);
    // A label too narrow for its text ends it in "...": the row's tip shows it whole.
    const auto tips = [&] {
        std::vector<std::string> all;
        for (int index = 0; index < 29; ++index)
            all.push_back(ValueTip(Editor().hwnd(), index));
        return all;
    };
    std::vector<std::string> tipped(29);
    for (std::size_t row = 0; row < std::size(cases); ++row)
        if (!cases[row].exact)
            tipped[row] = "Option " + std::to_string(row + 1) + ": the game's value " +
                          cases[row].shown.label + " is not a whole number from 0 to 24.";
    EXPECT_EQ(tips(), tipped);

    // Another row moved and applied: every row that shows its slider is written, no other.
    driver::Scroll(Slider(28), SB_LINERIGHT);
    ++shown[28].slider;
    shown[28].label = std::to_string(shown[28].slider);
    game.ForgetWrites();
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));
    EXPECT_EQ(Rows(), shown);
    for (int index = 0; index < 29; ++index) {
        const auto row = static_cast<std::size_t>(index);
        const bool kept = row < std::size(cases) && !cases[row].exact;
        EXPECT_EQ(game.Written(kFzr.Rim(index)), !kept) << "row " << index + 1;
        if (!kept) {
            EXPECT_EQ(game.GetFloat(kFzr.Rim(index)), static_cast<float>(shown[row].slider))
                << "row " << index + 1;
        }
    }

    // Each of them moved one step away from the end it stands at: every row is written.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const bool atTheTop = shown[row].slider == 24;
        driver::Scroll(Slider(static_cast<int>(row)), atTheTop ? SB_LINELEFT : SB_LINERIGHT);
        shown[row].slider += atTheTop ? -1 : 1;
        shown[row].label = std::to_string(shown[row].slider);
    }
    EXPECT_EQ(Rows(), shown);
    EXPECT_EQ(tips(), std::vector<std::string>(29));
    game.ForgetWrites();
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    for (int index = 0; index < 29; ++index)
        EXPECT_EQ(game.GetFloat(kFzr.Rim(index)),
                  static_cast<float>(shown[static_cast<std::size_t>(index)].slider))
            << "row " << index + 1;
}

// The player's arrow or drag sets the row also where the slider cannot move or is let go where it
// stood: the label then shows the slider, and Apply, enabled again, writes it.
TEST_F(RimWindowTest, SliderSetWhereItStoodTakesTheRowFromTheGamesValue) {
    struct Case {
        const char* what;
        float game;
        WORD code;
        int thumb, slider;
    };
    const Case cases[] = {
        {"right arrow at the top", 30.0f, SB_LINERIGHT, 0, 24},
        {"left arrow at the bottom", -1.0f, SB_LINELEFT, 0, 0},
        {"thumb let go where it stood", 2.5f, SB_THUMBPOSITION, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rims rims = DistinctRims();
        rims[5] = c.game;
        ShowRims(kFzr, rims);
        driver::Click(Rim(rim_editor::RimControl::ApplyButton));
        ASSERT_FALSE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));

        driver::Scroll(Slider(5), c.code, c.thumb);
        EXPECT_EQ(Rows()[5], (Row{c.slider, std::to_string(c.slider)}));
        EXPECT_TRUE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));
        driver::Click(Rim(rim_editor::RimControl::ApplyButton));
        EXPECT_EQ(game.GetFloat(kFzr.Rim(5)), static_cast<float>(c.slider));
    }
}

// Which rows the player set, and which show the game's value, belongs to the values read: every
// new read starts again from the game's values.
TEST_F(RimWindowTest, EveryReadOfACarStartsAgainFromTheGamesValues) {
    const std::string half = "2" + ui::DecimalSeparator() + "5";
    Rims first = DistinctRims();
    first[1] = 2.5f; // set by the player
    first[3] = 2.5f; // left as the game holds it
    Rims second = first;
    second[3] = 9.0f;
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"another car with rims while the window is shown", [&] { LoadWithRims(kRb4, second); }},
        {"the same car after no car was selected", [&] { LoadWithRims(kFzr, second); }},
        {"the window closed and made again",
         [&] {
             SendMessageA(Editor().hwnd(), WM_CLOSE, 0, 0);
             game.PutRims(kFzr, second);
         }},
    };
    for (const auto& [what, readAgain] : reads) {
        SCOPED_TRACE(what);
        ShowRims(kFzr, first);
        driver::Scroll(Slider(1), SB_LINERIGHT);
        ASSERT_EQ(Rows()[1], (Row{3, "3"}));
        ASSERT_EQ(Rows()[3], (Row{2, half}));

        readAgain();
        PressRimEditor();
        EXPECT_EQ(Rows()[1], (Row{2, half}));
        EXPECT_EQ(Rows()[3], (Row{9, "9"}));
        const fake::TestCar& shown = main.State().shownCarCode == kRb4.code ? kRb4 : kFzr;
        game.ForgetWrites();
        driver::Click(Rim(rim_editor::RimControl::ApplyButton));
        EXPECT_FALSE(game.Written(shown.Rim(1)));
        EXPECT_EQ(game.GetFloat(shown.Rim(1)), 2.5f);
        EXPECT_TRUE(game.Written(shown.Rim(3)));
    }
}

TEST_F(RimWindowTest, ApplyNamesRefusedWritesOrOnceThatTheGameHasClosed) {
    settings.Set(kFzr.code, "Offset_Rims3", "5F0000").Remove(kFzr.code, "Offset_Rims4").Write();
    LoadWithRims(kFzr, DistinctRims());
    PressRimEditor();
    // Once the message is answered, the tick held back meanwhile finds the game gone and
    // closes the editor; while the game runs, Apply stays ready for another try.
    struct Case {
        bool running;
        std::string lines;
    };
    const Case cases[] = {
        {true, "Option 3 (Offset_Rims3 at 5F0000): " + platform::SystemReason(ERROR_ACCESS_DENIED)},
        {false, "Live for Speed has closed."},
    };
    for (const Case& c : cases) {
        game.running = c.running;
        game.ForgetWrites();
        boxes.shown.clear();
        driver::Click(Rim(rim_editor::RimControl::ApplyButton));
        ASSERT_EQ(boxes.shown.size(), 1u) << c.lines;
        EXPECT_EQ(boxes.shown[0].text, "These values were not applied:\r\n" + c.lines);
        EXPECT_EQ(game.Written(kFzr.Rim(0)), c.running) << c.lines;
        EXPECT_EQ(Editor().IsShown(), c.running) << c.lines;
        if (c.running) {
            EXPECT_TRUE(Enabled(Rim(rim_editor::RimControl::ApplyButton))) << c.lines;
        }
    }
}

TEST_F(RimWindowTest, WithoutAGameEverySliderIsZeroAndApplyIsEnabled) {
    LoadWithRims(kFzr, DistinctRims());
    PressRimEditor();
    CloseAsTheUserDoes();
    game.running = false;
    Tick();
    game.ForgetWrites();
    PressRimEditor();
    EXPECT_EQ(Sliders(), Rims{});
    EXPECT_TRUE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));

    // Apply says that there is no game; the tick held back by its message then closes the
    // window, as it does for every tick without a game.
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    EXPECT_TRUE(game.NothingWritten());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Live for Speed is not running.");
    EXPECT_EQ(Editor().hwnd(), nullptr);
}

TEST_F(RimWindowTest, SliderStepUpdatesItsLabelAndEnablesApply) {
    // Each step starts where the one before ended; a drag moves the value when it is let go.
    struct Step {
        WORD code;
        int thumb, to;
    };
    const Step steps[] = {
        {SB_LINERIGHT, 0, 6},   {SB_LINELEFT, 0, 5},
        {SB_PAGERIGHT, 0, 6},   {SB_PAGELEFT, 0, 5},
        {SB_RIGHT, 0, 24},      {SB_LINERIGHT, 0, 24},
        {SB_LEFT, 0, 0},        {SB_PAGELEFT, 0, 0},
        {SB_THUMBTRACK, 17, 0}, {SB_THUMBPOSITION, 17, 17},
    };
    Rims rims{};
    rims[3] = 5.0f;
    LoadWithRims(kFzr, rims);
    PressRimEditor();
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    int from = 5;
    for (const Step& step : steps) {
        driver::Scroll(Slider(3), step.code, step.thumb);
        rims[3] = static_cast<float>(step.to);
        EXPECT_EQ(Sliders(), rims) << "from " << from << " by " << step.code;
        EXPECT_EQ(Enabled(Rim(rim_editor::RimControl::ApplyButton)), from != step.to)
            << "from " << from << " by " << step.code;
        if (Enabled(Rim(rim_editor::RimControl::ApplyButton)))
            driver::Click(Rim(rim_editor::RimControl::ApplyButton));
        from = step.to;
    }
}

TEST_F(RimWindowTest, ApplyWritesAll29AsWholeNumbers) {
    ShowRims(kFzr, DistinctRims());
    game.PutRims(kFzr, Rims{});
    driver::Scroll(Slider(28), SB_LINERIGHT);
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));

    Rims expected = DistinctRims();
    expected[28] += 1.0f;
    for (int index = 0; index < 29; ++index)
        EXPECT_EQ(game.GetFloat(kFzr.Rim(index)), expected[static_cast<std::size_t>(index)])
            << "row " << index + 1;
    EXPECT_FALSE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RimWindowTest, EnterPressesApply) {
    LoadWithRims(kFzr, DistinctRims());
    PressRimEditor();
    driver::Scroll(Slider(0), SB_LINERIGHT);
    driver::PressEnter(Editor().hwnd(), Slider(0));
    EXPECT_EQ(game.GetFloat(kFzr.Rim(0)), 2.0f);
    EXPECT_FALSE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));
}

TEST_F(RimWindowTest, RimKeyThatIsNotAnAddressReadsZeroAndApplyNamesIt) {
    settings.Set(kFzr.code, "Offset_Rims7", "ZZ").Write();
    Rims expected = DistinctRims();
    expected[6] = 0.0f;
    LoadWithRims(kFzr, DistinctRims());
    EXPECT_EQ(Sliders(), expected);
    EXPECT_TRUE(boxes.shown.empty());

    PressRimEditor();
    game.PutRims(kFzr, Rims{});
    driver::Click(Rim(rim_editor::RimControl::ApplyButton));
    for (int index = 0; index < 29; ++index)
        EXPECT_EQ(game.GetFloat(kFzr.Rim(index)), expected[static_cast<std::size_t>(index)])
            << "row " << index + 1;
    ASSERT_EQ(boxes.shown.size(), 1u);
    for (const char* part : {"Offset_Rims7", "ZZ", "Settings.ini"})
        EXPECT_NE(boxes.shown[0].text.find(part), std::string::npos) << boxes.shown[0].text;
    EXPECT_FALSE(Enabled(Rim(rim_editor::RimControl::ApplyButton)));
}

} // namespace
