// A handler of Pitwright's windows that fails ends the program with a word. A program of its own:
// once a handler has failed, its windows take no other message until the program ends.
#include "car_editor/main_controls.h"
#include "files/file_access.h"
#include "settings/settings_file.h"
#include "tests/win/editor_fixture.h"
#include "tests/win/file_bytes.h"
#include "ui/window.h"

#include <filesystem>
#include <new>

namespace {

namespace fs = std::filesystem;
using car_editor::MainControl;

// The system refuses memory in the middle of writing a file.
BOOL WINAPI WriteRunsOutOfMemory(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    throw std::bad_alloc();
}

class FailingHandlerTest : public MainWindowFixture {
  protected:
    ~FailingHandlerTest() override {
        files::g_fileApi = files::kWindowsFileApi;
        fs::remove_all(folder);
    }

    // A preset saved before, which the failing Save would have replaced.
    const std::string folder = settings::ProgramFolder() + "\\failing_handler";
    const std::string path = folder + "\\mine.pwcp";
    driver::FileDialogs dialogs;
};

// Memory runs out while Save writes the new preset: the exception reaches no frame of Windows,
// which would end the program at once without a word. The half-written file is gone, the one
// before is whole, the player is told, and the message loop ends with the failure's exit code;
// until it does, neither a tick nor a click of either window acts on a half-done window.
TEST_F(FailingHandlerTest, MemoryRunningOutInAHandlerEndsTheProgramWithAWordAndNoHalfWrittenFile) {
    Load(kXfg, {.hp = 150});
    fs::create_directory(folder);
    const Bytes before = {1, 2, 3};
    WriteBytes(path, before);
    files::g_fileApi.WriteFile = WriteRunsOutOfMemory;

    dialogs.Choose(path);
    driver::Click(Main(MainControl::SaveButton));

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Pitwright ran out of memory and has to close.");
    EXPECT_EQ(boxes.shown[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"mine.pwcp"});
    EXPECT_EQ(ReadBytes(path), before);
    MSG quit{};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, static_cast<WPARAM>(ui::kFailureExitCode));
    EXPECT_TRUE(ui::Ending());

    game.running = false;
    SendMessageA(main.hwnd(), WM_TIMER, 1, 0);
    EXPECT_TRUE(driver::Visible(Main(MainControl::SettingsPanel))) << "no tick ran";
    game.running = true;
    game.ForgetWrites();
    driver::Type(Main(MainControl::PowerBox), "200");
    driver::Click(Main(MainControl::ApplyButton));
    EXPECT_TRUE(game.NothingWritten());
    EXPECT_EQ(boxes.shown.size(), 1u);
}

} // namespace
