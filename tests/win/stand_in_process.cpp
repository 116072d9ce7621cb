/*
 * Starts stand_in.exe from the bin folder, drives its window with messages and ends it again. The
 * constructor returns only once the window has been found, so selectCar and shownValues can rely
 * on window_; the process handles stay open until stop closes them, even after terminate. Both
 * talk to the window through Send, which throws instead of hanging when no answer comes. runToExit
 * takes a separate path without a window: it catches the output in a pipe and waits for the
 * process to end.
 */
#include "tests/win/stand_in_process.h"

#include "remote_windows/window_search.h"
#include "settings/settings_file.h"

#include <memory>
#include <stdexcept>

namespace {

constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kStopTimeoutMs = 5000;
constexpr DWORD kPollMs = 20;
constexpr UINT kAnswerTimeoutMs = 5000;
// The control id of the stand-in's view of the selected car.
constexpr int kValuesId = 2;

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// Cuts at the last backslash: C:\build\tests gives C:\build. A path without one comes back whole,
// as find_last_of then gives npos.
std::string ParentFolder(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

// The caller must close both handles in the result. The quotes around the program path keep a
// folder name with spaces in one piece.
PROCESS_INFORMATION Start(const std::string& arguments, STARTUPINFOA& startup,
                          BOOL inheritHandles) {
    std::string commandLine = "\"" + StandInProcess::binFolder() + "\\stand_in.exe\" " + arguments;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, 0, nullptr,
                        nullptr, &startup, &info))
        throw std::runtime_error("cannot start " + commandLine + ": error " +
                                 std::to_string(GetLastError()));
    return info;
}

// The stand-in keeps each list item's car code in the item's data: the three bytes, first lowest.
LPARAM PackCode(std::string_view code) {
    // A code of X, R and NUL packs to 0x58 | 0x52 << 8 = 0x5258. The cast to unsigned char keeps a
    // byte above 0x7F from spreading its sign over the higher bytes.
    LPARAM packed = 0;
    for (std::size_t i = 0; i < code.size(); ++i)
        packed |= LPARAM{static_cast<unsigned char>(code[i])} << (8 * i);
    return packed;
}

// A message that the stand-in must have handled when this returns.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The answer comes back apart from the call's success, so an answer of 0 is not taken for a
    // timeout.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs,
                             &result))
        throw std::runtime_error("the stand-in did not answer message " + std::to_string(message));
    return static_cast<LRESULT>(result);
}

} // namespace

StandInProcess::StandInProcess(const std::string& arguments) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    info_ = Start(arguments, startup, FALSE);
    try {
        waitForWindow();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the process and its handles are
        // released here.
        stop();
        throw;
    }
}

StandInProcess::~StandInProcess() {
    stop();
}

void StandInProcess::waitForWindow() {
    for (DWORD waited = 0; waited < kStartTimeoutMs; waited += kPollMs) {
        window_ = FindTopLevel(processId(), "Live for Speed", true);
        if (window_) return;
        // This wait is also the pause between two looks, and it ends early if the process does:
        // 20000 / 20 gives up to 1000 looks.
        if (WaitForSingleObject(info_.hProcess, kPollMs) == WAIT_OBJECT_0) {
            DWORD status = 0;
            GetExitCodeProcess(info_.hProcess, &status);
            throw std::runtime_error("the stand-in ended at start with status " +
                                     std::to_string(status));
        }
    }
    throw std::runtime_error("the stand-in showed no window \"Live for Speed\"");
}

// Asks politely first; a stand-in that does not close in time is ended.
void StandInProcess::stop() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    // Without a window there is nothing to ask, so the wait is 0 and a process still running is
    // ended at once.
    if (WaitForSingleObject(info_.hProcess, window_ ? kStopTimeoutMs : 0) != WAIT_OBJECT_0) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, kStopTimeoutMs);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

void StandInProcess::terminate() const {
    TerminateProcess(info_.hProcess, 1);
    if (WaitForSingleObject(info_.hProcess, kStopTimeoutMs) != WAIT_OBJECT_0)
        throw std::runtime_error("the stand-in did not end");
}

void StandInProcess::selectCar(std::string_view code) const {
    const HWND list = FindWindowExA(window_, nullptr, "ListBox", nullptr);
    const LRESULT count = Send(list, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        if (Send(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0) != PackCode(code)) continue;
        Send(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
        // LB_SETCURSEL sends the parent no LBN_SELCHANGE, so the notice that a real click causes
        // is sent by hand.
        Send(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
             reinterpret_cast<LPARAM>(list));
        return;
    }
    throw std::invalid_argument("the stand-in lists no car '" + std::string(code) + "'");
}

std::string StandInProcess::shownValues() const {
    const HWND values = GetDlgItem(window_, kValuesId);
    if (!values) throw std::runtime_error("the stand-in shows no values");
    // One more for the NUL that WM_GETTEXT writes; its answer leaves the NUL out, so the resize
    // drops it.
    std::string text(static_cast<std::size_t>(Send(values, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        Send(values, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

StandInProcess::Exit StandInProcess::runToExit(const std::string& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error("cannot create a pipe");
    const Handle reader(readEnd, CloseHandle);
    Handle writer(writeEnd, CloseHandle);
    // The pipe was made with both ends inheritable; the child needs the write end alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    const PROCESS_INFORMATION info = Start(arguments, startup, TRUE);
    const Handle process(info.hProcess, CloseHandle);
    const Handle thread(info.hThread, CloseHandle);
    writer.reset(); // the pipe ends when the stand-in does
    // A refusal is a few lines: they fit the pipe, so waiting first cannot block the stand-in.
    if (WaitForSingleObject(info.hProcess, kStartTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, kStopTimeoutMs);
        throw std::runtime_error("the stand-in started with: " + arguments);
    }
    Exit exit{};
    GetExitCodeProcess(info.hProcess, &exit.status);
    char buffer[512];
    DWORD length = 0;
    // With the write ends closed, ReadFile hands out what is left in the pipe and then fails,
    // which ends the loop.
    while (ReadFile(readEnd, buffer, sizeof buffer, &length, nullptr) && length > 0)
        exit.output.append(buffer, length);
    return exit;
}

std::string StandInProcess::binFolder() {
    // The test program runs from <build>\tests\<name>.
    return ParentFolder(ParentFolder(settings::ProgramFolder())) + "\\bin";
}
