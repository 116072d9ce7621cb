/*
 * Starts a built pitwright.exe as a separate process and drives its windows from the test by
 * window messages. The constructor launches the program and polls until its main window is found;
 * the methods then work on that window and on the process handle kept with it. Reads and user
 * actions go through send, which turns a missing window or a missing answer into an exception,
 * while closing and dropping files are posted and not waited for there. The second class prepares
 * a folder with its own copy of the program and its settings, whose path can be given to the
 * first.
 */
#include "tests/win/pitwright_process.h"

#include "platform/text.h"
#include "remote_windows/window_search.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/stand_in_process.h"

#include <cstring>
#include <filesystem>
#include <shlobj.h>
#include <stdexcept>
#include <string_view>

namespace {

constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kConditionTimeoutMs = 10000;
constexpr UINT kAnswerTimeoutMs = 5000;
constexpr DWORD kStopTimeoutMs = 5000;
// Pause between two polls. The loops add up these pauses only, so 20000 ms at start means 1000
// rounds, however long each check takes by itself.
constexpr DWORD kPollMs = 20;

constexpr std::string_view kMainTitle = "Pitwright v2";
constexpr std::string_view kRimTitle = " Rim Editor";

} // namespace

PitwrightProcess::PitwrightProcess(const std::string& folder) {
    // With no application name given, CreateProcessW takes the program from the command line; the
    // quotes keep a folder with blanks in its name in one piece.
    const std::string commandLine = "\"" + folder + "\\pitwright.exe\"";
    // CreateProcessW may write into the command line, so it needs a modifiable buffer.
    std::wstring wideCommandLine = platform::WideFromUtf8(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info_))
        throw std::runtime_error("cannot start " + commandLine + ": error " +
                                 std::to_string(GetLastError()));
    // No destructor runs for an object whose constructor throws, so the started process and its
    // handles have to be released here.
    try {
        waitForWindow();
    } catch (...) {
        stop();
        throw;
    }
}

PitwrightProcess::~PitwrightProcess() {
    stop();
}

void PitwrightProcess::waitForWindow() {
    for (DWORD waited = 0; waited < kStartTimeoutMs; waited += kPollMs) {
        window_ = FindTopLevel(processId(), kMainTitle, true);
        if (window_) return;
        // Waiting on the process serves as the pause between polls and ends early when the program
        // exits, so a failed start is reported at once.
        if (WaitForSingleObject(info_.hProcess, kPollMs) == WAIT_OBJECT_0)
            throw std::runtime_error("pitwright.exe ended at start");
    }
    throw std::runtime_error("pitwright.exe showed no window \"Pitwright v2\"");
}

// Without a window there is nothing to close, and the zero timeout merely asks whether the process
// has already ended. A repeated call, as from the destructor after a test has closed the program,
// returns at once because an ended process stays signaled.
bool PitwrightProcess::close() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(info_.hProcess, window_ ? kStopTimeoutMs : 0) == WAIT_OBJECT_0;
}

// A program that does not end when its window is closed is ended all the same.
void PitwrightProcess::stop() {
    if (!close()) {
        TerminateProcess(info_.hProcess, 1);
        // TerminateProcess returns before the process is gone; the wait gives it time to let go of
        // its files, which a test may delete next.
        WaitForSingleObject(info_.hProcess, kStopTimeoutMs);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

HWND PitwrightProcess::control(car_editor::MainControl control) const {
    return FindDescendant(window_, control);
}

HWND PitwrightProcess::rimEditor() const {
    // Looked up anew on each call, since the window may not exist yet or may be gone.
    return FindTopLevel(processId(), kRimTitle, false);
}

HWND PitwrightProcess::rimControl(rim_editor::RimControl control) const {
    return FindDescendant(rimEditor(), control);
}

// Texts travel in UTF-16, as the program's controls hold them.
LRESULT PitwrightProcess::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR result = 0;
    // The lookups give nullptr for a missing window; this keeps that apart from a program that
    // does not answer.
    if (!window) throw std::invalid_argument("no such window");
    // The return value tells only whether an answer came. The answer itself arrives in result,
    // where 0 is valid.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs,
                             &result))
        throw std::runtime_error("pitwright.exe did not answer message " + std::to_string(message));
    return static_cast<LRESULT>(result);
}

std::string PitwrightProcess::text(HWND window) const {
    // The length leaves out the terminating zero, but WM_GETTEXT counts it in the buffer size and
    // returns the characters copied without it. For "Off" that is a length of 3, a buffer of 4 and
    // a final size of 3.
    std::wstring text(static_cast<std::size_t>(send(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return platform::Utf8FromWide(text);
}

int PitwrightProcess::selectedIndex(HWND list) const {
    // CB_GETCURSEL gives -1 when nothing is selected.
    return static_cast<int>(send(list, CB_GETCURSEL, 0, 0));
}

bool PitwrightProcess::isChecked(HWND checkBox) const {
    // A box in the indeterminate state counts as not checked.
    return send(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void PitwrightProcess::setText(HWND window, const std::string& text) const {
    // The temporary wide string lives until send has returned, by when the message has been
    // handled.
    send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(platform::WideFromUtf8(text).c_str()));
}

void PitwrightProcess::select(HWND list, int index) const {
    // CB_SETCURSEL returns the new index, or -1 for an item that does not exist.
    if (send(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0) != index)
        throw std::out_of_range("the list has no item " + std::to_string(index));
    // Setting the selection by message sends no CBN_SELCHANGE, so the parent is told here, as
    // after a user's choice.
    send(GetParent(list), WM_COMMAND,
         MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(list)), CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(list));
}

void PitwrightProcess::click(HWND button) const {
    // Returns once the click has been handled. If the handler opens a modal dialog, the answer
    // waits until that closes, and send throws after 5000 ms.
    send(button, BM_CLICK, 0, 0);
}

void PitwrightProcess::tick() const {
    send(window_, WM_TIMER, 1, 0);
}

void PitwrightProcess::stepSliderRight(HWND slider) const {
    // A scroll bar leaves it to its parent to move it, so the message goes there and names the
    // slider in lParam.
    send(GetParent(slider), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(slider));
}

// The program frees the drop's handle once it has read it. Fixed global memory is addressed by its
// pointer, so a block written into the program's memory serves as the handle; the room before it
// is there for the header that freeing looks at. The names are wide, as the shell gives them.
void PitwrightProcess::dropFiles(HWND window, const std::vector<std::string>& paths) const {
    constexpr std::size_t kRoomBefore = 64;
    std::wstring names;
    // Each path ends with a zero and one more zero ends the list: "a" and "b" give five
    // characters, a, 0, b, 0, 0.
    for (const std::string& path : paths)
        names += platform::WideFromUtf8(path) + L'\0';
    names += L'\0';
    const std::size_t namesBytes = names.size() * sizeof(wchar_t);
    std::vector<char> block(kRoomBefore + sizeof(DROPFILES) + namesBytes);
    DROPFILES header{};
    // The offset of the names counts from the start of the header, not from the start of the
    // block.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data() + kRoomBefore, &header, sizeof header);
    std::memcpy(block.data() + kRoomBefore + sizeof header, names.data(), namesBytes);
    auto* memory = static_cast<char*>(VirtualAllocEx(info_.hProcess, nullptr, block.size(),
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!memory || !WriteProcessMemory(info_.hProcess, memory, block.data(), block.size(), nullptr))
        throw std::runtime_error("cannot place the drop in pitwright.exe: error " +
                                 std::to_string(GetLastError()));
    // The address is valid only inside the program, where the block was allocated.
    if (!PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory + kRoomBefore), 0))
        throw std::runtime_error("cannot post the drop: error " + std::to_string(GetLastError()));
}

bool PitwrightProcess::waitUntil(const std::function<bool()>& condition) const {
    for (DWORD waited = 0; waited < kConditionTimeoutMs; waited += kPollMs) {
        if (condition()) return true;
        if (WaitForSingleObject(info_.hProcess, kPollMs) == WAIT_OBJECT_0)
            throw std::runtime_error("pitwright.exe has ended");
    }
    // A last check for a condition that came true during the final pause.
    return condition();
}

OwnPitwrightFolder::OwnPitwrightFolder(const std::string& name)
    : path_(settings::ProgramFolder() + "\\" + name) {
    // Removes what an earlier run may have left, so that each test starts from the default
    // settings.
    std::filesystem::remove_all(FsPath(path_));
    std::filesystem::create_directory(FsPath(path_));
    for (const char* file : {"pitwright.exe", "Settings.ini"})
        if (!CopyFileW(platform::WideFromUtf8(StandInProcess::binFolder() + "\\" + file).c_str(),
                       platform::WideFromUtf8(path_ + "\\" + file).c_str(), FALSE))
            throw std::runtime_error(std::string("cannot copy ") + file);
}

OwnPitwrightFolder::~OwnPitwrightFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw, as a destructor must not.
    std::filesystem::remove_all(FsPath(path_), ignored);
}

void OwnPitwrightFolder::set(const std::string& section, const std::string& key,
                             const std::string& value) const {
    // The full path matters: the profile functions look for a bare file name in the Windows
    // folder.
    if (!WritePrivateProfileStringW(platform::WideFromAnsi(section).c_str(),
                                    platform::WideFromAnsi(key).c_str(),
                                    platform::WideFromAnsi(value).c_str(),
                                    platform::WideFromUtf8(path_ + "\\Settings.ini").c_str()))
        throw std::runtime_error("cannot change " + key);
}
