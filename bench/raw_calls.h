#pragma once

// What each of Pitwright's operations comes down to, made straight to Windows with nothing
// around it: the baseline that the operation is held against.
#include <cstddef>
#include <string>
#include <windows.h>

class RawCalls {
  public:
    // Opens the process that owns the game's window; settingsFile: the Settings.ini to look in.
    explicit RawCalls(std::string settingsFile);
    ~RawCalls();
    RawCalls(const RawCalls&) = delete;
    RawCalls& operator=(const RawCalls&) = delete;

    // FindWindowA, GetWindowThreadProcessId and the 3-byte read of the car code.
    void Tick() const;
    // GetPrivateProfileStringA in the car's section.
    std::string Lookup(const std::string& car, const std::string& key) const;
    // A lookup, then ReadProcessMemory or WriteProcessMemory at the address it gives.
    void Read(const std::string& car, const std::string& key, void* value, std::size_t size) const;
    void Write(const std::string& car, const std::string& key, const void* value,
               std::size_t size) const;

  private:
    std::string settingsFile_;
    HANDLE game_;
};
