// The main window driven through window messages, with the game served by a fake.
#include "car_editor/car_preset_file.h"
#include "car_editor/main_controls.h"
#include "platform/system_reason.h"
#include "rim_editor/rim_controls.h"
#include "tests/win/editor_fixture.h"
#include "ui/modal_dialog.h"

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using namespace car_editor;
using driver::Checked;
using driver::Enabled;
using driver::Selection;
using driver::Text;
using driver::Visible;
using Strings = std::vector<std::string>;

// One row more than the 4680 of the settings: Stock's, below the comment box.
constexpr int kSettingsHeight = 5040;

// Expected texts are built with the user's own decimal separator, so the float tests hold on a
// system that writes "0,5" as well as on one that writes "0.5". The buffer starts zeroed, so a
// failed call yields an empty string.
std::string DecimalSeparator() {
    char separator[8]{};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
    return separator;
}

// Shorthand over the fixture, which supplies the window `main`, the fake `game`, the `settings`
// file and the recorded message `boxes`. GoogleTest builds a new fixture object for every test, so
// no test sees what another left in these members.
class MainWindowTest : public MainWindowFixture {
  protected:
    std::string TextOf(MainControl control) const { return Text(Main(control)); }
    void ClickApply() { driver::Click(Main(MainControl::ApplyButton)); }
    // A client rectangle has its left and top at zero, so right and bottom are already the width
    // and height.
    SIZE ClientSize() const {
        RECT client{};
        GetClientRect(main.hwnd(), &client);
        return {client.right, client.bottom};
    }
};

// No tick has run yet, so these are the states the window is created with: both panels visible at
// once, the error message already filled in and the settings caption still empty until a car is
// read.
TEST_F(MainWindowTest, StartsWithBothPanelsFilledListsAndNothingSelected) {
    EXPECT_EQ(Text(main.hwnd()), "Pitwright v2");
    EXPECT_EQ(ClientSize().cx, driver::PixelsX(3495));
    EXPECT_EQ(ClientSize().cy, driver::PixelsY(kSettingsHeight));
    // The walk counts through the control ids, so the ids between these two must be consecutive.
    // The Find Addresses button starts hidden and therefore cannot have an id inside this range
    // without failing the check.
    for (int id = ui::ControlId(MainControl::ErrorPanel);
         id <= ui::ControlId(MainControl::RimEditorButton); ++id) {
        const auto control = static_cast<MainControl>(id);
        if (control == MainControl::WarningPicture) continue; // inside the picture box
        EXPECT_TRUE(Visible(Main(control)) && Enabled(Main(control))) << "control " << id;
    }
    EXPECT_EQ(driver::Items(Main(MainControl::DriveTrainList)), (Strings{"RWD", "FWD", "AWD"}));
    EXPECT_EQ(driver::Items(Main(MainControl::EngineLayoutList)),
              (Strings{"In-Line", "Flat", "V"}));
    EXPECT_EQ(driver::Items(Main(MainControl::CylinderList)),
              (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    // -1 is the list's answer for no selection. The lists have their entries before any car is
    // read, but none may look chosen.
    for (MainControl list :
         {MainControl::DriveTrainList, MainControl::EngineLayoutList, MainControl::CylinderList})
        EXPECT_EQ(Selection(Main(list)), -1) << "list " << list;
    EXPECT_FALSE(Checked(Main(MainControl::TurboBox)));
    EXPECT_EQ(TextOf(MainControl::TurboBox), "Off");
    EXPECT_EQ(TextOf(MainControl::ErrorMessage), "Live for Speed is not running.");
    EXPECT_EQ(TextOf(MainControl::SettingsPanel), "");
}

// The panel keeps its size and every control its place; the button lies over the message's
// lower part.
TEST_F(MainWindowTest, FindAddressesIsOfferedForAnotherGameBuildOnly) {
    const std::string version = "Invalid Live for Speed Version, Patch '0.7F' is required.";
    HWND button = Main(MainControl::FindAddressesButton);
    EXPECT_FALSE(Visible(button));
    main.ShowWrongBuild(version, 4242);
    EXPECT_TRUE(Visible(button));
    // Byte 0x85 is the ellipsis in Windows code page 1252; the caption is compared byte by byte as
    // an ANSI string.
    EXPECT_EQ(Text(button), "Find Addresses\x85");
    EXPECT_EQ(TextOf(MainControl::ErrorMessage), version);
    // The height equals that of an ordinary error: the button gets no extra room.
    EXPECT_EQ(ClientSize().cy, driver::PixelsY(1470));
    RECT message{}, offered{};
    GetWindowRect(Main(MainControl::ErrorMessage), &message);
    GetWindowRect(button, &offered);
    // The message label keeps its full height under the button. Together with the equal left and
    // bottom edges below, this shows that the button covers part of the label and does not push it
    // aside.
    EXPECT_EQ(message.bottom - message.top, driver::PixelsY(855));
    EXPECT_EQ(offered.left, message.left);
    EXPECT_EQ(offered.bottom, message.bottom);
    // The offer belongs to the wrong-build state. Passing through the settings state and then
    // showing an ordinary error must not bring the button back.
    main.ShowSettings();
    main.ShowError("Please select a car.");
    EXPECT_FALSE(Visible(button));
}

// A dialog disables the program's windows while it is open; one that ends by an exception leaves
// them enabled and the tick free.
TEST_F(MainWindowTest, DialogDisablesTheWindowsForItsLifeEvenWhenItThrows) {
    // The return type is written out because a body that only throws would otherwise be deduced to
    // return void. The two checks inside run while the dialog counts as open; the ones after the
    // throw look at what was restored.
    const auto throwing = [&]() -> int {
        EXPECT_TRUE(ui::ModalDialogOpen());
        EXPECT_FALSE(Enabled(main.hwnd()));
        throw std::runtime_error("the dialog failed");
    };
    // ShowModal has to undo its state and still let the exception through to its caller, so both
    // the throw and the restored state are checked.
    EXPECT_THROW(ui::ShowModal(throwing), std::runtime_error);
    EXPECT_FALSE(ui::ModalDialogOpen());
    EXPECT_TRUE(Enabled(main.hwnd()));
}

// The calls run one after another on the same window, so each row starts from the state the row
// before left. They cover an error repeated, an error replaced by another, error to settings,
// settings to an error with empty text, and back.
TEST_F(MainWindowTest, EachStateShowsOnePanelAtItsHeight) {
    // error: the error state with this message; nullopt: the settings state.
    struct Call {
        std::optional<const char*> error;
        // The label keeps the last error's text while its panel is hidden. After "Live for Speed
        // is not running." the settings row therefore still expects that text, and the last row
        // expects the empty one.
        const char* shownMessage;
    };
    const Call calls[] = {
        {"Please select a car.", "Please select a car."},
        {"Please select a car.", "Please select a car."},
        {"Live for Speed is not running.", "Live for Speed is not running."},
        {std::nullopt, "Live for Speed is not running."},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const Call& call : calls) {
        if (call.error)
            main.ShowError(*call.error);
        else
            main.ShowSettings();
        // An empty message is still an error: has_value() is true for "" and false for nullopt, so
        // the row {"", ""} must show the error panel at 1470.
        const bool error = call.error.has_value();
        const std::string context =
            error ? std::string("error '") + *call.error + "'" : std::string("settings");
        EXPECT_EQ(ClientSize().cy, driver::PixelsY(error ? 1470 : kSettingsHeight)) << context;
        EXPECT_EQ(ClientSize().cx, driver::PixelsX(3495)) << context;
        EXPECT_EQ(Visible(Main(MainControl::ErrorPanel)), error) << context;
        EXPECT_EQ(Visible(Main(MainControl::SettingsPanel)), !error) << context;
        EXPECT_EQ(TextOf(MainControl::ErrorMessage), call.shownMessage) << context;
    }
}

// Gives a control's rectangle in the client coordinates of its container. GetWindowRect answers in
// screen coordinates, and a null source window tells MapWindowPoints to convert from the screen,
// treating the RECT as two points. With the container's client area at (100, 200) on the screen, a
// control at (130, 260) comes out at (30, 60).
RECT PlaceIn(HWND container, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Stock lies below Load, as wide as it, in the row by which the window grew: inside the panel,
// over no other control.
TEST_F(MainWindowTest, StockLiesBelowLoadInTheRowTheWindowGrewBy) {
    HWND panel = Main(MainControl::SettingsPanel);
    HWND stock = Main(MainControl::StockButton);
    EXPECT_EQ(Text(stock), "&Stock");
    const RECT place = PlaceIn(panel, stock);
    const RECT load = PlaceIn(panel, Main(MainControl::LoadButton));
    EXPECT_EQ(place.left, driver::PixelsX(2280));
    EXPECT_EQ(place.top, driver::PixelsY(4440));
    // The size is compared with Load's own rectangle instead of with numbers, so the two buttons
    // must stay alike even if their common size changes.
    EXPECT_EQ(place.right - place.left, load.right - load.left);
    EXPECT_EQ(place.bottom - place.top, load.bottom - load.top);
    RECT inside{};
    GetClientRect(panel, &inside);
    EXPECT_LT(place.bottom, inside.bottom);
    // Goes through the panel's direct children in z-order until GetWindow returns null. Stock
    // itself is skipped, since it would of course overlap its own place.
    for (HWND other = GetWindow(panel, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
        if (other == stock) continue;
        const RECT otherPlace = PlaceIn(panel, other);
        RECT overlap{};
        // IntersectRect returns zero when the rectangles share no area. Right and bottom edges are
        // exclusive, so controls that merely touch do not count as overlapping.
        EXPECT_FALSE(IntersectRect(&overlap, &place, &otherPlace))
            << "over control " << GetDlgCtrlID(other);
    }
}

TEST_F(MainWindowTest, TabVisitsTheSettingsInTheirOrder) {
    // This car offers the rim editor, so the button for it is enabled. Tabbing skips disabled
    // controls, and with a car that lacks the rim editor the expected order would be one control
    // short.
    Load(kFzr);
    const MainControl order[] = {
        MainControl::EngineSizeBox,   MainControl::PowerBox,         MainControl::TorqueBox,
        MainControl::PowerbandBox,    MainControl::ApplyButton,      MainControl::SaveButton,
        MainControl::LoadButton,      MainControl::CommentBox,       MainControl::DriveTrainList,
        MainControl::TurboBox,        MainControl::EngineLayoutList, MainControl::CylinderList,
        MainControl::RimEditorButton, MainControl::StockButton};
    std::vector<HWND> expected;
    for (MainControl control : order)
        expected.push_back(Main(control));
    EXPECT_EQ(driver::TabCycle(main.hwnd(), Main(MainControl::EngineSizeBox)), expected);
}

// Each window's designed order, walked with the keys as a player presses them: the multi-line
// comment box must hand the focus on like every other control.
TEST_F(MainWindowTest, TabAndShiftTabWalkBothWindowsInTheirDesignedOrder) {
    Load(kFzr);
    // The rim editor is opened by its button, since its controls are walked below as well as those
    // of the main window.
    driver::Click(Main(MainControl::RimEditorButton));
    std::vector<HWND> mainOrder;
    for (MainControl id :
         {MainControl::EngineSizeBox, MainControl::PowerBox, MainControl::TorqueBox,
          MainControl::PowerbandBox, MainControl::ApplyButton, MainControl::SaveButton,
          MainControl::LoadButton, MainControl::CommentBox, MainControl::DriveTrainList,
          MainControl::TurboBox, MainControl::EngineLayoutList, MainControl::CylinderList,
          MainControl::RimEditorButton, MainControl::StockButton})
        mainOrder.push_back(Main(id));
    // In the rim editor the three buttons come right after the first slider. The other 28 sliders
    // follow, then Stock, which makes 1 + 3 + 28 + 1 = 33 stops.
    std::vector<HWND> rimOrder{Rim(rim_editor::Slider(0)), Rim(rim_editor::RimControl::LoadButton),
                               Rim(rim_editor::RimControl::SaveButton),
                               Rim(rim_editor::RimControl::ApplyButton)};
    for (int index = 1; index < 29; ++index)
        rimOrder.push_back(Rim(rim_editor::Slider(index)));
    rimOrder.push_back(Rim(rim_editor::RimControl::StockButton));

    struct Window {
        const char* name;
        HWND window;
        std::vector<HWND> order;
    };
    const Window windows[] = {
        {"main window", main.hwnd(), mainOrder},
        {"rim editor", main.RimEditor().hwnd(), rimOrder},
    };
    for (const Window& window : windows) {
        // Going backwards starts at the same control and then takes the others from the end. For
        // an order A B C D this gives A D C B: rend() - 1 stops before A, which already stands at
        // the front.
        std::vector<HWND> backwards{window.order.front()};
        backwards.insert(backwards.end(), window.order.rbegin(), window.order.rend() - 1);
        EXPECT_EQ(driver::TabWalk(window.window, window.order.front(), driver::TabKey::Tab),
                  window.order)
            << window.name << ", Tab";
        EXPECT_EQ(driver::TabWalk(window.window, window.order.front(), driver::TabKey::ShiftTab),
                  backwards)
            << window.name << ", Shift+Tab";
    }
}

// Enter acts as a click on Apply while a box has the focus, but a focused button takes the key for
// itself. Both halves look at the value in the game as well as at the buttons.
TEST_F(MainWindowTest, EnterPressesApplyUnlessAnotherButtonHasTheFocus) {
    Load(kFzr);
    driver::Type(Main(MainControl::PowerBox), "200");
    driver::PressEnter(main.hwnd(), Main(MainControl::PowerBox));
    EXPECT_EQ(game.GetFloat(kFzr.At("Offset_HP")), 200.0f);
    EXPECT_FALSE(Enabled(Main(MainControl::ApplyButton)));

    driver::Type(Main(MainControl::PowerBox), "300");
    // With the focus on the rim editor's button, Enter opens that editor. The 300 typed just
    // before stays unapplied: the game still has 200 and Apply is still enabled.
    driver::PressEnter(main.hwnd(), Main(MainControl::RimEditorButton));
    EXPECT_TRUE(main.RimEditor().IsShown());
    EXPECT_EQ(game.GetFloat(kFzr.At("Offset_HP")), 200.0f);
    EXPECT_TRUE(Enabled(Main(MainControl::ApplyButton)));
}

TEST_F(MainWindowTest, EnterPressesNoHiddenApplyWhileTheErrorPanelShows) {
    // Three ways to have the error panel replace the settings while an edit is pending. Each is a
    // function so that it runs after the car was loaded and the edit made.
    const std::pair<const char*, std::function<void()>> situations[] = {
        {"no car", [&] { game.SelectCar(""); }},
        {"unsupported car", [&] { game.SelectCar("XRT"); }},
        {"game gone", [&] { game.running = false; }},
    };
    for (const auto& [what, arrange] : situations) {
        SCOPED_TRACE(what);
        Load(kXfg);
        // The unapplied edit gives Enter something it could wrongly write: Apply stays enabled
        // although its panel gets hidden.
        driver::Type(Main(MainControl::PowerBox), "200");
        arrange();
        Tick();
        ASSERT_TRUE(Visible(Main(MainControl::ErrorPanel)));
        // Forgets the writes up to here, so that NothingWritten speaks about the key press alone.
        game.ForgetWrites();
        driver::PressEnter(main.hwnd(), main.hwnd());
        // A successful Apply would disable the button, and a refused one would show a message box.
        // Enabled, nothing written and no box together mean that Apply was not pressed at all.
        EXPECT_TRUE(Enabled(Main(MainControl::ApplyButton)));
        EXPECT_TRUE(game.NothingWritten());
        EXPECT_TRUE(boxes.shown.empty());
        // Load needs a running game, so the situation that ended it must not leak into a following
        // round.
        game.running = true;
    }
}

// Each row makes one change from a state in which Apply is disabled. The comment is the exception:
// typing in it leaves Apply as it was.
TEST_F(MainWindowTest, EveryValueChangeEnablesApplyButTheComment) {
    Load(kXfg);
    struct Change {
        const char* what;
        std::function<void()> make;
        bool enablesApply;
    };
    const Change changes[] = {
        {"engine size", [&] { driver::Type(Main(MainControl::EngineSizeBox), "1600"); }, true},
        {"power", [&] { driver::Type(Main(MainControl::PowerBox), "160"); }, true},
        {"torque", [&] { driver::Type(Main(MainControl::TorqueBox), "190"); }, true},
        {"powerband", [&] { driver::Type(Main(MainControl::PowerbandBox), "7100"); }, true},
        {"drive train", [&] { driver::Choose(Main(MainControl::DriveTrainList), 2); }, true},
        {"engine layout", [&] { driver::Choose(Main(MainControl::EngineLayoutList), 1); }, true},
        {"cylinders", [&] { driver::Choose(Main(MainControl::CylinderList), 7); }, true},
        {"turbo", [&] { driver::Click(Main(MainControl::TurboBox)); }, true},
        {"comment", [&] { driver::Type(Main(MainControl::CommentBox), "wet setup"); }, false},
    };
    for (const Change& change : changes) {
        // Applying disables the button and also writes the change of the row before. The ASSERT
        // keeps a row from passing merely because Apply was enabled already.
        ClickApply();
        ASSERT_FALSE(Enabled(Main(MainControl::ApplyButton))) << change.what;
        change.make();
        EXPECT_EQ(Enabled(Main(MainControl::ApplyButton)), change.enablesApply) << change.what;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Byte 13 stands for turbo on and 12 for off. The caption must follow the tick whether a read or a
// click sets it.
TEST_F(MainWindowTest, TurboCaptionFollowsTheTickWhoeverSetsIt) {
    Load(kXfg, {.turbo = 13});
    EXPECT_TRUE(Checked(Main(MainControl::TurboBox)));
    EXPECT_EQ(TextOf(MainControl::TurboBox), "On");
    // Disables Apply, so that finding it enabled after the next Load shows that the read enabled
    // it.
    ClickApply();
    Load(kXfg, {.turbo = 12});
    EXPECT_FALSE(Checked(Main(MainControl::TurboBox)));
    EXPECT_EQ(TextOf(MainControl::TurboBox), "Off");
    EXPECT_TRUE(Enabled(Main(MainControl::ApplyButton)));

    // The box stands at Off here, so the first click gives "On" and the second "Off".
    for (const char* caption : {"On", "Off"}) {
        ClickApply();
        driver::Click(Main(MainControl::TurboBox));
        EXPECT_EQ(TextOf(MainControl::TurboBox), caption);
        EXPECT_TRUE(Enabled(Main(MainControl::ApplyButton)));
    }
}

// Reading the car.

TEST_F(MainWindowTest, ReadShowsEachValueInItsControl) {
    // Loads the car with its default values and applies them first. The second Load must then
    // change what the controls show and enable Apply again.
    Load(kXfg);
    ClickApply();
    Load(kXfg, {.engineCC = 1600,
                .hp = 160,
                .torque = 190,
                .powerband = 7100,
                .driveTrain = 3,
                .turbo = 13,
                .engine = 2,
                .cylinders = 6});
    // The caption carries the car's name from the settings, not its three-letter code.
    EXPECT_EQ(TextOf(MainControl::SettingsPanel), "Settings - XF GTI");
    EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
    EXPECT_FALSE(Visible(Main(MainControl::ErrorPanel)));
    EXPECT_EQ(TextOf(MainControl::EngineSizeBox), "1600");
    EXPECT_EQ(TextOf(MainControl::PowerBox), "160");
    EXPECT_EQ(TextOf(MainControl::TorqueBox), "190");
    EXPECT_EQ(TextOf(MainControl::PowerbandBox), "7100");
    // The lists count their entries from 0 while the game's codes differ from list to list: drive
    // train 3 is entry 2, engine layout 2 is entry 2, and 6 cylinders is entry 5.
    EXPECT_EQ(Selection(Main(MainControl::DriveTrainList)), 2);
    EXPECT_TRUE(Checked(Main(MainControl::TurboBox)));
    EXPECT_EQ(Selection(Main(MainControl::EngineLayoutList)), 2);
    EXPECT_EQ(Selection(Main(MainControl::CylinderList)), 5);
    for (MainControl id :
         {MainControl::EngineSizeBox, MainControl::PowerBox, MainControl::TorqueBox,
          MainControl::PowerbandBox, MainControl::TurboBox, MainControl::ApplyButton})
        EXPECT_TRUE(Enabled(Main(id))) << "control " << id;
    EXPECT_FALSE(Enabled(Main(MainControl::RimEditorButton)));
}

// Reads one list byte per row through a change of car. Drive train codes 0, 1 and 4 select the
// first entry, 2 the second and 3 the third; layouts 0 to 2 are the entry numbers themselves;
// cylinders 1 to 12 select the entry one lower. Other codes must clear the selection.
TEST_F(MainWindowTest, ListBytesSelectTheirEntryOrNone) {
    struct Case {
        const char* key;
        MainControl list;
        // The code of the car read before is chosen to select something other than the expected
        // entry. Otherwise a selection left over from that car could pass for a correct one, above
        // all where -1 is expected.
        std::uint8_t previousCar, code;
        int selected;
    };
    const Case cases[] = {
        {"Offset_DT", MainControl::DriveTrainList, 3, 0, 0},
        {"Offset_DT", MainControl::DriveTrainList, 3, 1, 0},
        {"Offset_DT", MainControl::DriveTrainList, 3, 2, 1},
        {"Offset_DT", MainControl::DriveTrainList, 1, 3, 2},
        {"Offset_DT", MainControl::DriveTrainList, 3, 4, 0},
        {"Offset_DT", MainControl::DriveTrainList, 3, 5, -1},
        {"Offset_DT", MainControl::DriveTrainList, 2, 255, -1},
        {"Offset_Engine", MainControl::EngineLayoutList, 2, 0, 0},
        {"Offset_Engine", MainControl::EngineLayoutList, 0, 1, 1},
        {"Offset_Engine", MainControl::EngineLayoutList, 0, 2, 2},
        {"Offset_Engine", MainControl::EngineLayoutList, 1, 3, -1},
        {"Offset_Cylinder", MainControl::CylinderList, 4, 1, 0},
        {"Offset_Cylinder", MainControl::CylinderList, 4, 12, 11},
        {"Offset_Cylinder", MainControl::CylinderList, 4, 0, -1},
        {"Offset_Cylinder", MainControl::CylinderList, 4, 13, -1},
    };
    for (const Case& c : cases) {
        game.PutCar(kXfg, {});
        // PutCar lays down the defaults, then this overwrites the one byte under test. The order
        // matters, because PutCar afterwards would replace the byte.
        game.PutByte(kXfg.At(c.key), c.previousCar);
        Select(kXfg);
        game.PutCar(kUf1, {});
        game.PutByte(kUf1.At(c.key), c.code);
        Select(kUf1);
        // The code is turned into an int for the message, since a uint8_t would be printed as a
        // character.
        EXPECT_EQ(Selection(Main(c.list)), c.selected) << c.key << " " << int{c.code};
    }
}

// Byte 0 disables the box and leaves the tick and caption of the car before; 12 and 13 clear and
// set it. Another value, here 7, gives the third state, "Unknown", with the box still enabled.
TEST_F(MainWindowTest, TurboByteSetsTickAndAvailability) {
    struct Case {
        std::uint8_t previousCar, code;
        bool enabled;
        LRESULT state;
        const char* caption;
    };
    // The two rows with code 0 differ only in the car before: after 13 the disabled box still says
    // "On", after 12 it says "Off". The other codes follow an opposite or different state, so the
    // read has to set theirs.
    const Case cases[] = {
        {13, 0, false, BST_CHECKED, "On"},           {12, 0, false, BST_UNCHECKED, "Off"},
        {13, 12, true, BST_UNCHECKED, "Off"},        {12, 13, true, BST_CHECKED, "On"},
        {13, 7, true, BST_INDETERMINATE, "Unknown"}, {12, 7, true, BST_INDETERMINATE, "Unknown"},
    };
    for (const Case& c : cases) {
        Load(kXfg, {.turbo = c.previousCar});
        Load(kUf1, {.turbo = c.code});
        HWND box = Main(MainControl::TurboBox);
        EXPECT_EQ(Enabled(box), c.enabled) << int{c.code};
        // Asks for the raw check state, because the box has three states and a yes or no could not
        // tell the undecided one apart.
        EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), c.state) << int{c.code};
        EXPECT_EQ(TextOf(MainControl::TurboBox), c.caption) << int{c.code};
    }
}

// Zero, negative zero and NaN count as no value, so the box says "Unknown" and cannot be edited.
// Other numbers are shown as they are, including negative ones and fractions, with the separator
// of the user's locale.
TEST_F(MainWindowTest, FloatShowsItsValueTextOrUnknownWithItsBoxDisabled) {
    const std::string separator = DecimalSeparator();
    struct Case {
        float value;
        std::string shown;
    };
    const Case cases[] = {
        {0.0f, "Unknown"},
        {-0.0f, "Unknown"},
        {std::numeric_limits<float>::quiet_NaN(), "Unknown"},
        {-12.5f, "-12" + separator + "5"},
        {150.0f, "150"},
        {0.5f, "0" + separator + "5"},
    };
    for (const Case& c : cases) {
        Load(kXfg, {.hp = c.value});
        EXPECT_EQ(TextOf(MainControl::PowerBox), c.shown) << c.value;
        EXPECT_EQ(Enabled(Main(MainControl::PowerBox)), c.shown != "Unknown") << c.value;
    }
}

// None of these codes has an entry, for the first car or the second, so the lists must stay at -1
// from the start and must not fall back to their first entry.
TEST_F(MainWindowTest, FirstCarWithoutListEntriesLeavesTheListsUnselected) {
    Load(kXfg, {.driveTrain = 5, .engine = 3, .cylinders = 0});
    Load(kUf1, {.driveTrain = 9, .engine = 7, .cylinders = 13});
    for (MainControl list :
         {MainControl::DriveTrainList, MainControl::EngineLayoutList, MainControl::CylinderList})
        EXPECT_EQ(Selection(Main(list)), -1) << "list " << list;
}

// A section with nothing but a name gives address 0 for every value, and the values then read as
// 0. The floats become "Unknown", drive train and layout 0 select their first entries, 0 cylinders
// selects none, and turbo 0 disables its box.
TEST_F(MainWindowTest, CarSectionWithoutAddressesShowsWhatMissingValuesGive) {
    // The car before selects entries 2, 2 and 5 and ticks the turbo box, so each list has to
    // change for the bare car.
    Load(kXfg, {.driveTrain = 3, .turbo = 13, .engine = 2, .cylinders = 6});
    settings.Set("BRE", "Name", "Bare");
    settings.Write();
    game.SelectCar("BRE");
    Tick();
    for (MainControl box : {MainControl::EngineSizeBox, MainControl::PowerBox,
                            MainControl::TorqueBox, MainControl::PowerbandBox}) {
        EXPECT_EQ(TextOf(box), "Unknown") << "box " << box;
        EXPECT_FALSE(Enabled(Main(box))) << "box " << box;
    }
    EXPECT_EQ(Selection(Main(MainControl::DriveTrainList)), 0);
    EXPECT_FALSE(Enabled(Main(MainControl::TurboBox)));
    // The tick is still that of the car before, as turbo byte 0 disables the box without touching
    // its state.
    EXPECT_TRUE(Checked(Main(MainControl::TurboBox)));
    EXPECT_EQ(Selection(Main(MainControl::EngineLayoutList)), 0);
    EXPECT_EQ(Selection(Main(MainControl::CylinderList)), -1);
    EXPECT_FALSE(Enabled(Main(MainControl::RimEditorButton)));
    EXPECT_EQ(TextOf(MainControl::SettingsPanel), "Settings - Bare");
}

// The setting is taken as a number and must equal 1: "1.0" counts as well as "1", while 2, an
// empty value, a word or a missing key do not.
TEST_F(MainWindowTest, RimEditorIsOfferedForARimEditorSettingOfOne) {
    struct Case {
        std::optional<std::string> setting;
        bool offered;
    };
    const Case cases[] = {
        {"1", true}, {"1.0", true},  {"0", false},          {"2", false},
        {"", false}, {"yes", false}, {std::nullopt, false},
    };
    for (const Case& c : cases) {
        // A missing key and an empty value are separate cases here, so nullopt removes the key
        // where "" writes an empty one.
        if (c.setting)
            settings.Set(kXfg.code, "RimEditor", *c.setting);
        else
            settings.Remove(kXfg.code, "RimEditor");
        // The car before offers the opposite, so that each case changes the button.
        settings.Set(kRb4.code, "RimEditor", c.offered ? "0" : "1").Write();
        Load(kRb4);
        Load(kXfg);
        EXPECT_EQ(Enabled(Main(MainControl::RimEditorButton)), c.offered)
            << c.setting.value_or("(missing)");
    }
}

// While reading, a bad address is treated as 0 and no message box appears. The "0x" prefix does
// not count as hexadecimal either, so "0x17" gives the same result as "XYZ" and the empty text.
TEST_F(MainWindowTest, AddressThatIsNotHexReadsAsZeroWithoutAWord) {
    settings.Set(kXfg.code, "Offset_HP", "XYZ")
        .Set(kXfg.code, "Offset_DT", "")
        .Set(kXfg.code, "Offset_Cylinder", "0x17")
        .Write();
    // Puts the lists on entries 2 and 5 first, so that the results for the bad addresses, 0 and
    // -1, are real changes.
    Load(kUf1, {.driveTrain = 3, .cylinders = 6});
    // The game does hold 150 hp, drive train 3 and 8 cylinders for this car. The window does not
    // find them, because it follows the addresses in the settings file; torque, whose address is
    // intact, still shows 190.
    Load(kXfg, {.hp = 150, .torque = 190, .driveTrain = 3, .cylinders = 8});
    EXPECT_EQ(TextOf(MainControl::PowerBox), "Unknown");
    EXPECT_FALSE(Enabled(Main(MainControl::PowerBox)));
    EXPECT_EQ(TextOf(MainControl::TorqueBox), "190");
    EXPECT_EQ(Selection(Main(MainControl::DriveTrainList)), 0);
    EXPECT_EQ(Selection(Main(MainControl::CylinderList)), -1);
    EXPECT_TRUE(boxes.shown.empty());
}

// Applying the car.

TEST_F(MainWindowTest, ApplyWritesEveryRowAtItsAddresses) {
    Load(kXfg);
    driver::Type(Main(MainControl::EngineSizeBox), "1600");
    driver::Type(Main(MainControl::PowerBox), "160" + DecimalSeparator() + "5");
    driver::Type(Main(MainControl::TorqueBox), "190");
    driver::Type(Main(MainControl::PowerbandBox), "7100");
    driver::Choose(Main(MainControl::EngineLayoutList), 2);
    driver::Choose(Main(MainControl::CylinderList), 5);
    driver::Choose(Main(MainControl::DriveTrainList), 2);
    driver::Click(Main(MainControl::TurboBox));
    ClickApply();

    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_EngineCC")), 1600.0f);
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_EngineMax")), 1600.0f);
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 160.5f);
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_Torque")), 190.0f);
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_PB")), 7100.0f);
    // Back from entry to code: layout entry 2 is written as 2, cylinder entry 5 as 6 and drive
    // train entry 2 as 3.
    EXPECT_EQ(game.GetByte(kXfg.At("Offset_Engine")), 2);
    EXPECT_EQ(game.GetByte(kXfg.At("Offset_Cylinder")), 6);
    EXPECT_EQ(game.GetByte(kXfg.At("Offset_CylinderMax")), 6);
    EXPECT_EQ(game.GetByte(kXfg.At("Offset_DT")), 3);
    // One click ticked the box, so the car was loaded with turbo off; a ticked box is written as
    // 13.
    EXPECT_EQ(game.GetByte(kXfg.At("Offset_Turbo")), 13);
    EXPECT_FALSE(Enabled(Main(MainControl::ApplyButton)));
    EXPECT_TRUE(boxes.shown.empty());
}

// A box shows seven digits of a float, and the drive train's first entry stands for codes 0, 1
// and 4: while a control shows what the read put there, Apply writes the game's own value back;
// what the player changed is written as shown.
TEST_F(MainWindowTest, ApplyWritesAnUntouchedControlAsTheValueItWasReadAs) {
    const float power = std::bit_cast<float>(0x43771F9Au); // 247.12344..., shown as 247.1234
    // Compares floats by their bits, so that a neighbouring value cannot pass unnoticed. A read
    // that gives no value becomes 0, which does not match the pattern expected below.
    const auto bits = [](std::optional<float> value) {
        return value ? std::bit_cast<std::uint32_t>(*value) : 0u;
    };
    // Both codes show the first entry, whose own code is 1. Writing by the entry alone would turn
    // either of them into 1.
    for (const std::uint8_t driveTrain : {0, 4}) {
        SCOPED_TRACE(int{driveTrain});
        Load(kXfg, {.hp = power, .driveTrain = driveTrain});
        ASSERT_EQ(TextOf(MainControl::PowerBox), "247" + DecimalSeparator() + "1234");
        ASSERT_EQ(Selection(Main(MainControl::DriveTrainList)), 0);
        driver::Type(Main(MainControl::TorqueBox), "190");
        ClickApply();
        // The text 247.1234 alone would give the bits 0x43771F97, three steps below the value
        // read. The exact pattern can therefore only come from the value kept from the read.
        EXPECT_EQ(bits(game.GetFloat(kXfg.At("Offset_HP"))), 0x43771F9Au);
        EXPECT_EQ(game.GetByte(kXfg.At("Offset_DT")), driveTrain);
        EXPECT_EQ(game.GetFloat(kXfg.At("Offset_Torque")), 190.0f);

        driver::Type(Main(MainControl::PowerBox), "247" + DecimalSeparator() + "1");
        driver::Choose(Main(MainControl::DriveTrainList), 1);
        ClickApply();
        EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 247.1f);
        EXPECT_EQ(game.GetByte(kXfg.At("Offset_DT")), 2);

        // Typed back as it showed first, the text is the player's choice now.
        driver::Type(Main(MainControl::PowerBox), "247" + DecimalSeparator() + "1234");
        driver::Choose(Main(MainControl::DriveTrainList), 0);
        ClickApply();
        EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 247.1234f);
        // Once the player chooses the first entry, it is written with its own code 1, and the 0 or
        // 4 read at the beginning no longer counts.
        EXPECT_EQ(game.GetByte(kXfg.At("Offset_DT")), 1);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// A box that says "Unknown" is skipped without a message. Engine size feeds two addresses, so both
// stay unwritten, while values that were read but not edited are still written.
TEST_F(MainWindowTest, ApplyLeavesUnknownValuesAlone) {
    Load(kXfg, {.engineCC = 0, .hp = 0});
    game.ForgetWrites();
    ClickApply();
    for (const char* key : {"Offset_EngineCC", "Offset_EngineMax", "Offset_HP"})
        EXPECT_FALSE(game.Written(kXfg.At(key))) << key;
    for (const char* key : {"Offset_Torque", "Offset_PB", "Offset_Turbo"})
        EXPECT_TRUE(game.Written(kXfg.At(key))) << key;
    EXPECT_TRUE(boxes.shown.empty());
}

// For a disabled box (byte 0) and an undecided one (byte 7) the byte must come through Apply
// unchanged. The case {13, 0, 0} is the telling one: the box still shows the tick of the car
// before, yet no 13 may be written.
TEST_F(MainWindowTest, ApplyWritesTheTurboCodeOfTheTickButNotOfADisabledOrUndecidedBox) {
    struct Case {
        std::uint8_t previousCar, code, written;
    };
    for (const Case c : {Case{12, 0, 0}, Case{13, 0, 0}, Case{13, 7, 7}, Case{12, 7, 7},
                         Case{12, 13, 13}, Case{13, 12, 12}}) {
        Load(kXfg, {.turbo = c.previousCar});
        Load(kUf1, {.turbo = c.code});
        ClickApply();
        EXPECT_EQ(game.GetByte(kUf1.At("Offset_Turbo")), c.written) << int{c.code};
    }
}

TEST_F(MainWindowTest, ApplyWithoutADriveTrainSelectionLeavesItsByte) {
    Load(kXfg, {.driveTrain = 7});
    ASSERT_EQ(Selection(Main(MainControl::DriveTrainList)), -1);
    ClickApply();
    EXPECT_EQ(game.GetByte(kXfg.At("Offset_DT")), 7);
    // The byte alone would look the same if 7 were written back, so the record of writes is
    // checked too.
    EXPECT_FALSE(game.Written(kXfg.At("Offset_DT")));
    EXPECT_TRUE(boxes.shown.empty());
}

// A text that is no number skips its own row; the others are written. The separator the locale
// does not use makes the first such text: "1,5" where the user's separator is a point, otherwise
// "1.5".
TEST_F(MainWindowTest, ApplySkipsABoxThatIsNotANumberAndNamesIt) {
    const std::string otherSeparator = DecimalSeparator() == "." ? "," : ".";
    for (const std::string& text :
         {"1" + otherSeparator + "5", std::string(), std::string("abc")}) {
        Load(kXfg);
        driver::Type(Main(MainControl::PowerBox), text);
        driver::Type(Main(MainControl::TorqueBox), "195");
        game.ForgetWrites();
        // Clears the box of the round before, so that exactly one is counted for this text.
        boxes.shown.clear();
        ClickApply();
        EXPECT_FALSE(game.Written(kXfg.At("Offset_HP"))) << text;
        EXPECT_EQ(game.GetFloat(kXfg.At("Offset_Torque")), 195.0f) << text;
        for (const char* key :
             {"Offset_EngineMax", "Offset_PB", "Offset_CylinderMax", "Offset_Turbo"})
            EXPECT_TRUE(game.Written(kXfg.At(key))) << text << " " << key;
        ASSERT_EQ(boxes.shown.size(), 1u) << text;
        EXPECT_NE(boxes.shown[0].text.find("General HP:"), std::string::npos)
            << boxes.shown[0].text;
        // The refused text is quoted in the message, so an empty box shows up as ''.
        EXPECT_NE(boxes.shown[0].text.find("'" + text + "'"), std::string::npos)
            << boxes.shown[0].text;
        // Apply counts as done although a row was skipped: the button is disabled, unlike after a
        // write the game refuses.
        EXPECT_FALSE(Enabled(Main(MainControl::ApplyButton))) << text;
    }
}

// Apply reports what reading passes over in silence. The message names the key, the bad text and
// the file, and the engine size still reaches its other address.
TEST_F(MainWindowTest, ApplySkipsAnAddressThatIsNotHexAndNamesItsKey) {
    settings.Set(kXfg.code, "Offset_EngineMax", "XYZ").Write();
    Load(kXfg);
    driver::Type(Main(MainControl::EngineSizeBox), "1600");
    ClickApply();
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_EngineCC")), 1600.0f);
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_EngineMax")), 0.0f);
    EXPECT_TRUE(game.Written(kXfg.At("Offset_Turbo")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    for (const char* part : {"Offset_EngineMax", "XYZ", "Settings.ini"})
        EXPECT_NE(boxes.shown[0].text.find(part), std::string::npos) << boxes.shown[0].text;
    // As with a text that is no number, the skipped address does not keep Apply enabled.
    EXPECT_FALSE(Enabled(Main(MainControl::ApplyButton)));
}

// 5F0000 lies outside the fake game's memory; a missing key gives address 0, which is never
// written and not worth a word.
TEST_F(MainWindowTest, ApplyNamesEveryWriteThatTheGameRefusesAndCanBeClickedAgain) {
    // The two addresses are written in different letter case to show that both are read as
    // hexadecimal and that the message repeats them as they stand in the file.
    settings.Set(kXfg.code, "Offset_EngineMax", "5F0000")
        .Set(kXfg.code, "Offset_DT", "5f0004")
        .Remove(kXfg.code, "Offset_CylinderMax")
        .Write();
    Load(kXfg);
    driver::Type(Main(MainControl::EngineSizeBox), "1600");
    ClickApply();
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_EngineCC")), 1600.0f);
    EXPECT_TRUE(game.Written(kXfg.At("Offset_Turbo")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // One box lists both failures, each with its row, key, address and the system's reason. The
    // reason is asked from the system because its wording depends on the Windows language. The
    // removed key gets no line.
    EXPECT_EQ(boxes.shown[0].text, "These values were not applied:\r\n"
                                   "Engine Size (Offset_EngineMax at 5F0000): " +
                                       platform::SystemReason(ERROR_ACCESS_DENIED) +
                                       "\r\nDrive Train (Offset_DT at 5f0004): " +
                                       platform::SystemReason(ERROR_ACCESS_DENIED));
    // A refused write leaves Apply enabled, so the same values can be sent again.
    EXPECT_TRUE(Enabled(Main(MainControl::ApplyButton)));
}

// The window still believes the game is there, so Apply itself has to find out. The message says
// once that the game has closed and does not list a failure for every value.
TEST_F(MainWindowTest, ApplyToAGameThatHasJustEndedSaysSoOnce) {
    Load(kXfg);
    game.running = false; // before the next tick can notice
    ClickApply();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "These values were not applied:\r\nLive for Speed has closed.");
    EXPECT_TRUE(Enabled(Main(MainControl::ApplyButton)));
    // The next tick notices the ended game on its own and changes to the error panel.
    Tick();
    EXPECT_EQ(TextOf(MainControl::ErrorMessage), "Live for Speed is not running.");
}

// The game monitor through the ticks.

struct Situation {
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits and underscores.
    const char* name;
    // Gets the game and the settings as arguments because the table is built before any fixture
    // exists, so there is nothing yet to capture.
    std::function<void(fake::FakeGame&, fake::SettingsIni&)> arrange;
    std::string message; // empty: the settings panel
};

class MonitorTest : public MainWindowTest, public testing::WithParamInterface<Situation> {};

TEST_P(MonitorTest, ShowsTheMessageOfTheSituation) {
    // The situation must be complete and the settings written before the first tick, since the
    // ticks read both. The second tick must leave the result as it is.
    GetParam().arrange(game, settings);
    settings.Write();
    Tick();
    Tick();
    const Situation& situation = GetParam();
    const bool error = !situation.message.empty();
    EXPECT_EQ(Visible(Main(MainControl::ErrorPanel)), error);
    EXPECT_EQ(Visible(Main(MainControl::SettingsPanel)), !error);
    // In the settings state the hidden label may still hold an earlier message, so its text is
    // compared for errors only.
    if (error) {
        EXPECT_EQ(TextOf(MainControl::ErrorMessage), situation.message);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Each row alters one thing from the fixture's normal game. A wrong build is made by changing a
// single letter of the title in memory, and a code of nothing but spaces counts as no car.
const Situation kSituations[] = {
    {"NotRunning", [](auto& game, auto&) { game.running = false; },
     "Live for Speed is not running."},
    {"NoAccess", [](auto& game, auto&) { game.openFails = true; },
     "Unable to access the Live for Speed process."},
    {"WrongBuild", [](auto& game, auto&) { game.PutBytes(fake::kVersionOffset, "Live for Speeb"); },
     "Invalid Live for Speed Version, Patch '0.7F' is required."},
    {"NoCar", [](auto& game, auto&) { game.SelectCar(""); }, "Please select a car."},
    {"BlankCar", [](auto& game, auto&) { game.SelectCar("   "); }, "Please select a car."},
    {"UnsupportedCar", [](auto& game, auto&) { game.SelectCar("XRT"); },
     "The Car 'XRT' is not supported yet."},
    {"SupportedCar", [](auto& game, auto&) { game.SelectCar("XFG"); }, ""},
    // The usual place holds a car without a section: reading there would say so.
    {"CarCodeWhereSettingsIniSays",
     [](auto& game, auto& settings) {
         settings.Set("Settings", "CarCodeOffset", "66A070");
         game.SelectCar("XRT");
         game.SelectCar("XFG", 0x66A070);
     },
     ""},
    {"CarCodeOffsetNotAnAddress",
     [](auto&, auto& settings) { settings.Set("Settings", "CarCodeOffset", "66A07G"); },
     "CarCodeOffset '66A07G' in Settings.ini is not a hexadecimal address."},
};

INSTANTIATE_TEST_SUITE_P(Situations, MonitorTest, testing::ValuesIn(kSituations),
                         [](const auto& situation) { return std::string(situation.param.name); });

// The panel shows a car only once it was read from the game attached: the tick that attaches
// reads it.
TEST_F(MainWindowTest, AttachingShowsTheSettingsPanelWithTheCarReadInTheSameTick) {
    // The car is prepared by hand and a single tick follows, so attaching and reading must both
    // happen in that one tick.
    game.PutCar(kXfg, {.hp = 222});
    game.SelectCar(kXfg.code);
    Tick();
    EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
    EXPECT_FALSE(Visible(Main(MainControl::ErrorPanel)));
    EXPECT_EQ(TextOf(MainControl::PowerBox), "222");
    EXPECT_EQ(Text(main.Control(MainControl::SettingsPanel)), "Settings - XF GTI");
}

TEST_F(MainWindowTest, GameRestartedBetweenTwoTicksIsAttachedAnewAndItsCarRead) {
    Load(kXfg, {.hp = 150});
    // Kept from before the restart, so that the handle closed later can be recognised as the old
    // one.
    const HANDLE held = main.State().process;
    game.Restart();
    // The car selected is the same as before the restart, so the window must not conclude from an
    // unchanged code that there is nothing to read.
    game.PutCar(kXfg, {.hp = 250});
    Tick();
    EXPECT_EQ(game.ClosedHandles(), std::vector<HANDLE>{held});
    EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
    EXPECT_EQ(TextOf(MainControl::PowerBox), "250");

    // Shows that Apply now writes into the new process and not through the handle of the old one.
    driver::Type(Main(MainControl::PowerBox), "260");
    ClickApply();
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 260.0f);
}

// The game before left its car's values, and an edit not applied, in the boxes: the next game
// process shows none of them, and neither Enter nor a preset dropped for the car shown before
// writes them into it, whichever car it has selected.
TEST_F(MainWindowTest, NextGameProcessShowsAndTakesNothingOfTheOneBefore) {
    const std::string preset = settings::ProgramFolder() + "\\car_before.pwcp";
    // The preset carries 999, as does the edit typed below. The new game holds 250 and 90, so a
    // value that slips through from before is recognised at once.
    car_editor::SaveCarPreset({kXfg.code, 0, 1300, 999, 170, 6500, 0, 0, 0, ""}, preset);
    // In the first case no tick sees the game missing, so the window has to notice that it is
    // another process. In the second a tick runs in between and finds it gone.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"restarted between two ticks", [&] { game.Restart(); }},
        {"gone and back",
         [&] {
             game.running = false;
             Tick();
             game.running = true;
         }},
    };
    for (const auto& [what, change] : changes) {
        // With each kind of change the next game has the same car, another car or none selected,
        // which makes six rounds.
        for (const std::string& next : {kXfg.code, kUf1.code, std::string()}) {
            SCOPED_TRACE(std::string(what) + ", then '" + next + "' selected");
            Load(kXfg, {.hp = 150});
            driver::Type(Main(MainControl::PowerBox), "999");
            change();
            game.PutCar(kXfg, {.hp = 250});
            game.PutCar(kUf1, {.hp = 90});
            game.SelectCar(next);
            boxes.shown.clear();
            Tick();
            if (next.empty()) {
                EXPECT_EQ(TextOf(MainControl::ErrorMessage), "Please select a car.");
            } else {
                EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
                EXPECT_EQ(TextOf(MainControl::PowerBox), next == kXfg.code ? "250" : "90");
            }
            // When a car is shown, Enter may well apply, but then it writes that car's own values
            // just read, so the game's numbers stay the same.
            driver::PressEnter(main.hwnd(), Main(MainControl::PowerBox));
            // The preset is made for the first car. With that car shown, dropping it would be a
            // proper request to use it, so it is dropped only in the other rounds, where it must
            // change nothing.
            if (next != kXfg.code) driver::DropFiles(main.hwnd(), {preset});
            EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 250.0f);
            EXPECT_EQ(game.GetFloat(kUf1.At("Offset_HP")), 90.0f);
        }
    }
    DeleteFileA(preset.c_str());
}

// Counts the texts set on a control while it lives.
class SetTextCounter {
  public:
    // Puts Count in place of the control's window procedure and keeps the old one to pass messages
    // on to. current_ has to be set before the control gets its next message, because Count
    // reaches the counter through it.
    explicit SetTextCounter(HWND control)
        : control_(control), previous_(reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                                 control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Count)))) {
        current_ = this;
    }
    // Gives the control its old procedure back before current_ is cleared; the other way round, a
    // message in between would find Count with a null pointer. The control must therefore outlive
    // the counter.
    ~SetTextCounter() {
        SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        current_ = nullptr;
    }
    // A copy would restore the window procedure a second time and clear current_ while the first
    // counter is still in use.
    SetTextCounter(const SetTextCounter&) = delete;
    SetTextCounter& operator=(const SetTextCounter&) = delete;
    // Counts the messages, not the changes: setting the same text again counts too.
    int sets = 0;

  private:
    static LRESULT CALLBACK Count(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SETTEXT) ++current_->sets;
        // The previous procedure is called through CallWindowProcA, because the value
        // SetWindowLongPtrA returned may be a handle that cannot be called directly.
        return CallWindowProcA(current_->previous_, window, message, wParam, lParam);
    }
    // A window procedure receives no object pointer, so the counter is found through this static.
    // There is one for the whole class, so only one counter may live at a time.
    static inline SetTextCounter* current_ = nullptr;
    HWND control_;
    WNDPROC previous_;
};

TEST_F(MainWindowTest, UnsupportedCodeIsNamedWithoutItsNulAndItsMessageSetOnce) {
    Load(kXfg);
    const SetTextCounter label(Main(MainControl::ErrorMessage));
    // The length is given explicitly so that the NUL belongs to the code; from a plain literal the
    // view would end after "XR".
    game.SelectCar(std::string_view("XR\0", 3));
    for (int tick = 0; tick < 3; ++tick)
        Tick();
    EXPECT_EQ(TextOf(MainControl::ErrorMessage), "The Car 'XR' is not supported yet.");
    // The first tick sets the message and the other two find it unchanged, so the label is not
    // redrawn with the same text on every tick.
    EXPECT_EQ(label.sets, 1);
}

TEST_F(MainWindowTest, AddressSettingThatIsNotAnAddressIsReportedAndItsHandleReleased) {
    struct Case {
        const char* key;
        const char* bad;
        std::string good;
    };
    const Case cases[] = {
        {"VersionOffset", "5FF00X", fake::Hex(fake::kVersionOffset)},
        {"CarCodeOffset", "668D3X", fake::Hex(settings::kDefaultCarCodeAddress)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The round before ended with the game gone.
        game.running = true;
        const std::size_t closed = game.ClosedHandles().size();
        settings.Set("Settings", c.key, c.bad).Write();
        Tick();
        Tick();
        // Both ticks open the game, fail on the setting and close their handle again, so two more
        // are closed and none is left open between ticks.
        EXPECT_EQ(game.ClosedHandles().size(), closed + 2);
        EXPECT_TRUE(Visible(Main(MainControl::ErrorPanel)));
        for (const char* part : {c.key, c.bad, "Settings.ini"})
            EXPECT_NE(TextOf(MainControl::ErrorMessage).find(part), std::string::npos)
                << TextOf(MainControl::ErrorMessage);

        // Attached again: the game has no car selected, which the same tick reads.
        settings.Set("Settings", c.key, c.good).Write();
        Tick();
        EXPECT_NE(main.State().process, nullptr);
        EXPECT_EQ(TextOf(MainControl::ErrorMessage), "Please select a car.");
        game.running = false;
        Tick();
        // The third handle was kept while attached and is closed when the game ends: two from the
        // failed attempts and one from here.
        EXPECT_EQ(game.ClosedHandles().size(), closed + 3);
    }
}

// The file is checked again on the tick after it changed: one of the same build carries on, one
// of another build gives the version message as at attachment.
TEST_F(MainWindowTest, SettingsIniReplacedUnderTheGameIsCheckedOnTheNextTick) {
    Load(kXfg);
    settings.Set("Settings", "CarCodeOffset", "668D30").Write();
    Tick();
    EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
    // An edit and an Apply after the file was replaced show that the window is still attached and
    // can write.
    driver::Type(Main(MainControl::PowerBox), "165");
    ClickApply();
    EXPECT_EQ(game.GetFloat(kXfg.At("Offset_HP")), 165.0f);
    EXPECT_TRUE(boxes.shown.empty());

    // The new title is looked for at another address, where the game does not have it. The check
    // fails as for a wrong build: the message names the new title, and the process is let go.
    settings.Set("Settings", "VersionTitle", "0.7G")
        .Set("Settings", "VersionOffset", fake::Hex(fake::kVersionOffset + 0x100))
        .Write();
    Tick();
    EXPECT_EQ(TextOf(MainControl::ErrorMessage),
              "Invalid Live for Speed Version, Patch '0.7G' is required.");
    EXPECT_TRUE(Visible(Main(MainControl::FindAddressesButton)));
    EXPECT_EQ(main.State().process, nullptr);
}

// The car has the same code before and after the break, so the window must forget what it read
// when the game ends; otherwise it would take the car as already shown and keep the 150.
TEST_F(MainWindowTest, GameThatComesBackWithTheSameCarIsReadAgain) {
    Load(kXfg, {.hp = 150});
    game.running = false;
    Tick();
    EXPECT_EQ(TextOf(MainControl::ErrorMessage), "Live for Speed is not running.");
    game.PutCar(kXfg, {.hp = 250});
    game.running = true;
    Tick();
    Tick();
    EXPECT_TRUE(Visible(Main(MainControl::SettingsPanel)));
    EXPECT_EQ(TextOf(MainControl::PowerBox), "250");
}

} // namespace
