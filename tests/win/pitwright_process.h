#pragma once

#include "car_editor/main_controls.h"
#include "rim_editor/rim_controls.h"
#include "tests/win/control_output.h"
#include "tests/win/stand_in_process.h"

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

// pitwright.exe of this build (bin/pitwright.exe) running as a process of its own, driven the way
// a user drives it: through window messages sent across the process boundary. It is ready once
// constructed: its window "Pitwright v2" is shown. Destruction ends it, so that it never outlives
// a test.
class PitwrightProcess {
  public:
    // folder: where pitwright.exe and the Settings.ini it reads lie; the build's bin folder unless
    // a test gives it a Settings.ini of its own.
    explicit PitwrightProcess(const std::string& folder = StandInProcess::binFolder());
    ~PitwrightProcess();
    PitwrightProcess(const PitwrightProcess&) = delete;
    PitwrightProcess& operator=(const PitwrightProcess&) = delete;

    DWORD processId() const { return info_.dwProcessId; }
    HWND window() const { return window_; }

    // A control of the main window by its id (car_editor::MainControl), among all descendants;
    // nullptr when there is none.
    HWND control(car_editor::MainControl control) const;
    // A control of the rim editor window by its id (rim_editor::RimControl); nullptr when there is
    // no rim editor window or no such control.
    HWND rimControl(rim_editor::RimControl control) const;
    // The rim editor window, shown or hidden; nullptr when it does not exist.
    HWND rimEditor() const;

    // What the program shows, in UTF-8. A drop-down list's text is its selected item's.
    std::string text(HWND window) const;
    int selectedIndex(HWND list) const;
    bool isChecked(HWND checkBox) const;
    static bool isEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
    static bool isVisible(HWND window) { return IsWindowVisible(window) != FALSE; }
    static int sliderPosition(HWND slider) { return GetScrollPos(slider, SB_CTL); }

    // What a user does. Texts and paths are UTF-8.
    void setText(HWND window, const std::string& text) const;
    // Selects the item as a click on it does: the list notifies its parent of the change.
    void select(HWND list, int index) const;
    void click(HWND button) const;
    // One click on a slider's right arrow.
    void stepSliderRight(HWND slider) const;
    // Files dropped on window as the shell drops them: WM_DROPFILES posted with a DROPFILES
    // block in the program's own memory. Returns at once; the program handles it in its turn.
    void dropFiles(HWND window, const std::vector<std::string>& paths) const;

    // Polls until condition holds, while the program's 100 ms tick does its work. False when it
    // does not hold within a few seconds. Throws when the program has ended meanwhile.
    bool waitUntil(const std::function<bool()>& condition) const;

    // Runs the game monitor's tick now, as the timer does, also inside a modal dialog; returns
    // once it has run. Throws when the program does not answer.
    void tick() const;

    // Closes the main window as the user does; true when the program has ended in time.
    bool close();
    bool running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    // True when the program ends within a few seconds.
    bool waitForEnd() const {
        return WaitForSingleObject(info_.hProcess, kEndTimeoutMs) == WAIT_OBJECT_0;
    }

  private:
    static constexpr DWORD kEndTimeoutMs = 5000;
    // A message that the program must have handled when this returns; throws when it does not
    // answer (a modal message box that nobody closes, for instance).
    LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
    void waitForWindow();
    void stop();

    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};

// pitwright.exe copied into a folder of its own beside the test program, with the default
// Settings.ini changed where a test says; both go when the test ends.
class OwnPitwrightFolder {
  public:
    // name: the folder's, in UTF-8.
    explicit OwnPitwrightFolder(const std::string& name = "own_settings");
    ~OwnPitwrightFolder();
    OwnPitwrightFolder(const OwnPitwrightFolder&) = delete;
    OwnPitwrightFolder& operator=(const OwnPitwrightFolder&) = delete;

    void set(const std::string& section, const std::string& key, const std::string& value) const;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
