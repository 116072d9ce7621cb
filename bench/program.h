#pragma once

// A program of this build running as a process of its own, as a player starts it. Destruction
// ends it: asked to close first, ended if it does not.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <windows.h>

class Program {
  public:
    // file: a path; arguments: the command line after the program's name.
    explicit Program(const std::string& file, const std::string& arguments = "");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until the process shows a top-level window with this title; returns it. Throws when
    // none shows within a bound or the process ends first.
    HWND WaitForWindow(std::string_view title);
    // Waits until condition holds, a bounded time, throwing with `what` when it does not.
    void WaitUntil(const std::function<bool()>& condition, const std::string& what) const;

    // Bytes of memory resident for the process now.
    std::size_t WorkingSet() const;

    // Closes the window shown, or ends the message loop of a program without one, and waits
    // for the end.
    void Close();

  private:
    std::string name_;
    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};
