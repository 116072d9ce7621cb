#pragma once

// A game served from memory through the process seam, and the Settings.ini that describes it:
// the windows under test attach to it as they would to Live for Speed.
#include "settings/settings_file.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

namespace fake {

inline constexpr std::uint32_t kVersionOffset = 0x5FF000;
inline constexpr const char* kVersionTitle = "0.7F";

// A car of the tests: its section in Settings.ini, and its values at fixed offsets from base.
struct TestCar {
    std::string code;
    std::string name;
    std::uint32_t base;

    // The address that the car's section gives a key ("Offset_HP", ...).
    std::uint32_t At(std::string_view key) const;
    // The address of rim value index 0 to 28.
    std::uint32_t Rim(int index) const;
};

struct CarValues {
    float engineCC = 1400, hp = 150, torque = 180, powerband = 7000;
    std::uint8_t driveTrain = 2, turbo = 12, engine = 0, cylinders = 4;
};

// Serves the game through game_memory::g_processApi while it lives; one at a time. A write to
// memory that the game does not have fails with ERROR_ACCESS_DENIED, as the system's does.
class FakeGame {
  public:
    FakeGame();
    ~FakeGame();
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    // The game window and process are there while running; opening the process fails while
    // openFails.
    bool running = true;
    bool openFails = false;
    // The game process ends and a new one starts with the same memory: handles to the old one
    // read and write nothing any more. The new process has the next id and a later start time.
    void Restart();

    void PutBytes(std::uint32_t address, std::string_view bytes);
    void PutFloat(std::uint32_t address, float value);
    void PutByte(std::uint32_t address, std::uint8_t value);
    // The marker of the right game build at kVersionOffset.
    void PutVersionMarker();
    // The three bytes of the selected car's code, NUL-padded, at address; "" selects no car.
    void SelectCar(std::string_view code, std::uint32_t address = settings::kDefaultCarCodeAddress);
    // Every value of the car, the write-only addresses included (as zeros).
    void PutCar(const TestCar& car, const CarValues& values);
    void PutRims(const TestCar& car, const std::array<float, 29>& values);

    // nullopt for memory the game does not have.
    std::optional<float> GetFloat(std::uint32_t address) const;
    std::optional<std::uint8_t> GetByte(std::uint32_t address) const;
    // Whether a write that the game accepted started at address.
    bool Written(std::uint32_t address) const;
    bool NothingWritten() const { return writes_.empty(); }
    void ForgetWrites() { writes_.clear(); }
    // Handles given out by OpenProcess that were closed again, in order.
    const std::vector<HANDLE>& ClosedHandles() const { return closed_; }

  private:
    static HWND WINAPI FindWindowA(LPCSTR className, LPCSTR title);
    static HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR title);
    static DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);
    static HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD processId);
    static BOOL WINAPI CloseHandle(HANDLE handle);
    static BOOL WINAPI ReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer,
                                         SIZE_T size, SIZE_T* done);
    static BOOL WINAPI WriteProcessMemory(HANDLE process, LPVOID address, LPCVOID buffer,
                                          SIZE_T size, SIZE_T* done);
    static DWORD WINAPI WaitForSingleObject(HANDLE process, DWORD milliseconds);
    static DWORD WINAPI GetProcessId(HANDLE process);
    static BOOL WINAPI GetProcessTimes(HANDLE process, FILETIME* created, FILETIME* exited,
                                       FILETIME* kernel, FILETIME* user);

    bool IsOpen(HANDLE process) const;
    // Open, and the process it was opened for is the one running.
    bool IsAlive(HANDLE process) const;
    bool Accessible(HANDLE process, std::uintptr_t address, SIZE_T size) const;

    static FakeGame* current_;
    std::map<std::uintptr_t, unsigned char> memory_;
    std::vector<std::uintptr_t> writes_;
    std::map<HANDLE, DWORD> open_; // handle, and the process it was opened for
    std::vector<HANDLE> closed_;
    DWORD processId_;
    // Each process of every fake game starts at a time of its own, as the processes that earlier
    // tests wrote into are noted beside the test program.
    std::map<DWORD, std::uint64_t> startTimes_; // of each process it started
    std::uintptr_t nextHandle_ = 0x100;
};

// Settings.ini next to the test program, stated by what a test needs: the [Settings] section of
// the fake game's build to begin with.
class SettingsIni {
  public:
    SettingsIni();
    SettingsIni& Set(const std::string& section, const std::string& key, const std::string& value);
    SettingsIni& Remove(const std::string& section, const std::string& key);
    // The car's Name and every address key of it; with rims, RimEditor=1 and its 29 rim keys.
    SettingsIni& Car(const TestCar& car, bool rims = false);
    void Write() const;

  private:
    using Keys = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::pair<std::string, Keys>> sections_;
    Keys& Section(const std::string& name);
};

std::string Hex(std::uint32_t address);

} // namespace fake
