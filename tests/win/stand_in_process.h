#pragma once

#include <string>
#include <string_view>
#include <windows.h>

// The game stand-in (bin/stand_in.exe of this build) running as a second process, for tests that
// need a real game to attach to. It is ready once constructed: its window "Live for Speed" is
// shown. Destruction ends it, so no stand-in outlives a test.
class StandInProcess {
  public:
    // arguments: the stand-in's command line after the program name, e.g. "--car XR".
    explicit StandInProcess(const std::string& arguments = "");
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    DWORD processId() const { return info_.dwProcessId; }
    HWND window() const { return window_; }

    // Picks a car the way a player does: selects its item in the car list, which tells the
    // window. code: the three bytes the game stores, e.g. "XR" and a NUL, or three NULs for none.
    void selectCar(std::string_view code) const;

    // The stand-in's view of the selected car: where it keeps the car code, and the car's values
    // as they stand in its memory, refreshed every 100 ms.
    std::string shownValues() const;

    // Ends the process at once, as a crash does, without closing its window; returns once it has
    // ended. Throws when it has not ended within a few seconds.
    void terminate() const;

    struct Exit {
        DWORD status;
        std::string output; // what it wrote to stdout and stderr
    };
    // Runs a stand-in that is expected to refuse to start, to its end.
    static Exit runToExit(const std::string& arguments);

    // The folder of the stand-in and of the default Settings.ini: <build>/bin.
    static std::string binFolder();

  private:
    void waitForWindow();
    void stop();

    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};
