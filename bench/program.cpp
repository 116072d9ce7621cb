/*
 * Starts a program as a child process, polls until its window or another condition shows, reads
 * its resident memory and ends it. The constructor fills info_, whose process handle the other
 * methods use. WaitForWindow keeps the window it finds in window_, and Close chooses its way of
 * asking from that: WM_CLOSE is posted only if WaitForWindow has found the window before.
 */
#include "bench/program.h"

#include "remote_windows/window_search.h"

#include <psapi.h>
#include <stdexcept>

namespace {

constexpr DWORD kWaitLimitMs = 20000;
constexpr DWORD kCloseLimitMs = 5000;
constexpr DWORD kPollMs = 1;

} // namespace

Program::Program(const std::string& file, const std::string& arguments)
    : name_(file.substr(file.find_last_of('\\') + 1)) {
    // With no application name passed, CreateProcessA takes the program from the start of the
    // command line, so the quotes keep a path with spaces in one piece.
    std::string commandLine = "\"" + file + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_))
        throw std::runtime_error("cannot start " + commandLine + ": error " +
                                 std::to_string(GetLastError()));
}

Program::~Program() {
    // Close throws when the process outlasts its limit, and an exception must not leave a
    // destructor. TerminateProcess only starts the ending, hence the wait after it.
    try {
        Close();
    } catch (const std::exception&) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, kCloseLimitMs);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

void Program::WaitUntil(const std::function<bool()>& condition, const std::string& what) const {
    for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
        if (condition()) return;
        // This wait is also the pause between two polls; it returns early when the process ends.
        if (WaitForSingleObject(info_.hProcess, kPollMs) == WAIT_OBJECT_0)
            throw std::runtime_error(name_ + " ended while waiting for " + what);
    }
    throw std::runtime_error(name_ + ": no " + what + " in time");
}

HWND Program::WaitForWindow(std::string_view title) {
    // Returns once the program waits for input, which it first does with its window shown.
    WaitForInputIdle(info_.hProcess, kWaitLimitMs);
    WaitUntil(
        [&] {
            window_ = FindTopLevel(info_.dwProcessId, title, true);
            return window_ != nullptr;
        },
        "window \"" + std::string(title) + "\"");
    return window_;
}

std::size_t Program::WorkingSet() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(info_.hProcess, &counters, sizeof counters))
        throw std::runtime_error("cannot read the memory use of " + name_ + ": error " +
                                 std::to_string(GetLastError()));
    return counters.WorkingSetSize;
}

void Program::Close() {
    // A process that has already ended needs no message, so a second Close, such as the
    // destructor's, returns here.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0) return;
    if (window_)
        PostMessageA(window_, WM_CLOSE, 0, 0);
    else
        PostThreadMessageA(info_.dwThreadId, WM_QUIT, 0, 0);
    if (WaitForSingleObject(info_.hProcess, kCloseLimitMs) != WAIT_OBJECT_0)
        throw std::runtime_error(name_ + " did not end when asked");
}
