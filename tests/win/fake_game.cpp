/*
 * Swaps the table of Windows process functions for static ones that answer from a map of bytes, so
 * that code under test can find, open, read and write a game that is not there. A test puts bytes
 * into the map first, as reads and writes reach only addresses it holds. Each opening notes the
 * process id of that moment; comparing it with the present one tells a live handle from a stale
 * one. One offset table serves both the memory and the settings text, so the addresses in
 * Settings.ini match the values placed.
 */
#include "tests/win/fake_game.h"

#include "game_link/game_memory.h"
#include "game_link/game_name.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_stamp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fake {

namespace {

// Invented values: nothing but the fake game hands them out.
const HWND kGameWindow = reinterpret_cast<HWND>(std::uintptr_t{0x4711});
constexpr DWORD kGameProcessId = 4242;

// The 29 rim floats take offsets 0x100 to 0x173, clear of the values below; two cars whose bases
// lie closer than 0x174 can overlap.
constexpr std::uint32_t kRimsOffset = 0x100;
// Floats stand four bytes apart up to 0x10, single bytes follow from 0x14.
constexpr std::pair<const char*, std::uint32_t> kCarOffsets[] = {
    {"Offset_EngineCC", 0x00},    {"Offset_EngineMax", 0x04}, {"Offset_HP", 0x08},
    {"Offset_Torque", 0x0C},      {"Offset_PB", 0x10},        {"Offset_DT", 0x14},
    {"Offset_Turbo", 0x15},       {"Offset_Engine", 0x16},    {"Offset_Cylinder", 0x17},
    {"Offset_CylinderMax", 0x18},
};

} // namespace

// An unknown key throws, so a misspelt one stops the test instead of touching a wrong address.
std::uint32_t TestCar::At(std::string_view key) const {
    for (const auto& [carKey, offset] : kCarOffsets)
        if (key == carKey) return base + offset;
    throw std::invalid_argument("no such car key: " + std::string(key));
}

// With base 0x1000, index 28 gives 0x1170. The index is not checked here.
std::uint32_t TestCar::Rim(int index) const {
    return base + kRimsOffset + 4 * static_cast<std::uint32_t>(index);
}

// Upper case without a prefix: 0x5FF000 becomes "5FF000". Eight digits and the NUL fit the buffer.
std::string Hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", address);
    return text;
}

// The functions in the process table carry no object with them, so they find the fake game here.
FakeGame* FakeGame::current_ = nullptr;

// Later than every process that a fake game of this test program or an earlier run started.
std::uint64_t NewStartTime() {
    static std::uint64_t last = 0;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The clock can give the same time twice in a row; last + 1 keeps the times rising. Two calls
    // at time 1000 give 1000 and 1001.
    last = std::max(last + 1, std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
    return last;
}

FakeGame::FakeGame() : processId_(kGameProcessId), startTimes_{{kGameProcessId, NewStartTime()}} {
    current_ = this;
    // Inside the class these names mean its own static functions, which hide those of Windows;
    // only VirtualQueryEx, with its leading colons, stays the system's.
    game_memory::g_processApi = {FindWindowA,        FindWindowExA,    GetWindowThreadProcessId,
                                 OpenProcess,        CloseHandle,      ReadProcessMemory,
                                 WriteProcessMemory, ::VirtualQueryEx, WaitForSingleObject,
                                 GetProcessId,       GetProcessTimes};
}

FakeGame::~FakeGame() {
    // The real functions go back first, as the fake ones dereference current_.
    game_memory::g_processApi = game_memory::kWindowsProcessApi;
    current_ = nullptr;
}

// Handles opened before keep the old id in open_, which no longer equals processId_. The old start
// time stays, so GetProcessTimes still answers for them.
void FakeGame::Restart() {
    ++processId_;
    startTimes_[processId_] = NewStartTime();
}

// Also brings the addresses into being: a byte never put here cannot be read or written by the
// code under test. Bytes put by a test do not count as writes.
void FakeGame::PutBytes(std::uint32_t address, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        memory_[address + i] = static_cast<unsigned char>(bytes[i]);
}

void FakeGame::PutFloat(std::uint32_t address, float value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    PutBytes(address, std::string_view(bytes, sizeof bytes));
}

void FakeGame::PutByte(std::uint32_t address, std::uint8_t value) {
    memory_[address] = value;
}

void FakeGame::PutVersionMarker() {
    PutBytes(kVersionOffset, game_link::kGameName);
}

void FakeGame::SelectCar(std::string_view code, std::uint32_t address) {
    // Three bytes are put whatever the length, so a shorter code leaves nothing of the one before:
    // "XF" gives X, F and NUL.
    std::string bytes(code.substr(0, 3));
    bytes.resize(3, '\0');
    PutBytes(address, bytes);
}

void FakeGame::PutCar(const TestCar& car, const CarValues& values) {
    PutFloat(car.At("Offset_EngineCC"), values.engineCC);
    // Without a byte at these addresses a write to them would be refused.
    PutFloat(car.At("Offset_EngineMax"), 0);
    PutFloat(car.At("Offset_HP"), values.hp);
    PutFloat(car.At("Offset_Torque"), values.torque);
    PutFloat(car.At("Offset_PB"), values.powerband);
    PutByte(car.At("Offset_DT"), values.driveTrain);
    PutByte(car.At("Offset_Turbo"), values.turbo);
    PutByte(car.At("Offset_Engine"), values.engine);
    PutByte(car.At("Offset_Cylinder"), values.cylinders);
    PutByte(car.At("Offset_CylinderMax"), 0);
}

void FakeGame::PutRims(const TestCar& car, const std::array<float, 29>& values) {
    for (int index = 0; index < 29; ++index)
        PutFloat(car.Rim(index), values[static_cast<std::size_t>(index)]);
}

std::optional<float> FakeGame::GetFloat(std::uint32_t address) const {
    char bytes[sizeof(float)];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        const auto byte = memory_.find(address + i);
        // One missing byte of the four is enough for no value.
        if (byte == memory_.end()) return std::nullopt;
        bytes[i] = static_cast<char>(byte->second);
    }
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::optional<std::uint8_t> FakeGame::GetByte(std::uint32_t address) const {
    const auto byte = memory_.find(address);
    if (byte == memory_.end()) return std::nullopt;
    return byte->second;
}

bool FakeGame::Written(std::uint32_t address) const {
    return std::find(writes_.begin(), writes_.end(), address) != writes_.end();
}

bool FakeGame::IsOpen(HANDLE process) const {
    return open_.contains(process);
}

bool FakeGame::IsAlive(HANDLE process) const {
    // IsOpen has to come first, as at() throws for a handle that is not in the map.
    return running && IsOpen(process) && open_.at(process) == processId_;
}

// A game that has ended keeps no memory, though its handles stay open until they are closed.
bool FakeGame::Accessible(HANDLE process, std::uintptr_t address, SIZE_T size) const {
    // A range counts only if each of its bytes exists; one gap refuses it whole.
    if (address == 0 || !IsAlive(process)) return false;
    for (SIZE_T i = 0; i < size; ++i)
        if (!memory_.contains(address + i)) return false;
    return true;
}

HWND WINAPI FakeGame::FindWindowA(LPCSTR className, LPCSTR title) {
    // Only a search by title alone finds the window; one that names a class gets nothing.
    const bool asked = !className && title && title == game_link::kGameName;
    return asked && current_->running ? kGameWindow : nullptr;
}

// The game shows one window.
HWND WINAPI FakeGame::FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR title) {
    // A search that goes on after the first window finds no more, which ends a loop over windows.
    return parent || after ? nullptr : FindWindowA(className, title);
}

DWORD WINAPI FakeGame::GetWindowThreadProcessId(HWND window, LPDWORD processId) {
    if (window != kGameWindow) return 0;
    if (processId) *processId = current_->processId_;
    return 1;
}

// A process that does not run is no parameter Windows takes; the game is opened with the rights to
// edit it, or to tell whether it still runs.
HANDLE WINAPI FakeGame::OpenProcess(DWORD access, BOOL, DWORD processId) {
    if (!current_->running || processId != current_->processId_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The rights must equal one of the two sets exactly; a wider request is denied too.
    if (current_->openFails ||
        (access != game_memory::kProcessAccess && access != game_memory::kQueryAccess)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A new handle for every opening, so that a stale one is told apart.
    const auto handle = reinterpret_cast<HANDLE>(current_->nextHandle_ += 4);
    // The id is kept as it was at the opening. The first handle is 0x104, the next 0x108.
    current_->open_[handle] = processId;
    return handle;
}

BOOL WINAPI FakeGame::CloseHandle(HANDLE handle) {
    // A second close of the same handle fails and is not listed again.
    if (!current_->open_.erase(handle)) return FALSE;
    current_->closed_.push_back(handle);
    return TRUE;
}

BOOL WINAPI FakeGame::ReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer, SIZE_T size,
                                        SIZE_T* done) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (done) *done = 0;
    if (!current_->Accessible(process, at, size)) return FALSE;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (SIZE_T i = 0; i < size; ++i)
        bytes[i] = current_->memory_.at(at + i);
    if (done) *done = size;
    return TRUE;
}

BOOL WINAPI FakeGame::WriteProcessMemory(HANDLE process, LPVOID address, LPCVOID buffer,
                                         SIZE_T size, SIZE_T* done) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (done) *done = 0;
    // The whole range is checked before the first byte changes, so a refused write alters nothing
    // and leaves no entry in writes_.
    if (!current_->Accessible(process, at, size)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (SIZE_T i = 0; i < size; ++i)
        current_->memory_[at + i] = bytes[i];
    // One entry for each call, not each byte: after a float written at 0x1008, Written(0x1009) is
    // false.
    current_->writes_.push_back(at);
    if (done) *done = size;
    return TRUE;
}

// The game process ends with its window, or when a new one takes its place.
DWORD WINAPI FakeGame::WaitForSingleObject(HANDLE process, DWORD) {
    // Answers at once, whatever wait was asked for; WAIT_TIMEOUT means that the process still
    // runs.
    if (!current_->IsOpen(process)) return WAIT_FAILED;
    return current_->IsAlive(process) ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

DWORD WINAPI FakeGame::GetProcessId(HANDLE process) {
    const auto open = current_->open_.find(process);
    if (open == current_->open_.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The id is given even after the process has ended, as long as the handle is open.
    return open->second;
}

// Only the start time tells processes apart.
BOOL WINAPI FakeGame::GetProcessTimes(HANDLE process, FILETIME* created, FILETIME* exited,
                                      FILETIME* kernel, FILETIME* user) {
    if (!current_->IsOpen(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Neither lookup can fail: a handle is only given for the current id, whose start time was
    // entered when that id was taken.
    const std::uint64_t start = current_->startTimes_.at(current_->open_.at(process));
    *created = {static_cast<DWORD>(start), static_cast<DWORD>(start >> 32)};
    *exited = *kernel = *user = {};
    return TRUE;
}

SettingsIni::SettingsIni() {
    Set("Settings", "VersionOffset", Hex(kVersionOffset));
    Set("Settings", "VersionTitle", kVersionTitle);
}

// Adds the section at the end when it is new. The reference holds only until another section is
// added, which may move them all.
SettingsIni::Keys& SettingsIni::Section(const std::string& name) {
    for (auto& [section, keys] : sections_)
        if (section == name) return keys;
    return sections_.emplace_back(name, Keys{}).second;
}

SettingsIni& SettingsIni::Set(const std::string& section, const std::string& key,
                              const std::string& value) {
    Keys& keys = Section(section);
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (found == keys.end())
        keys.emplace_back(key, value);
    else
        found->second = value;
    return *this;
}

SettingsIni& SettingsIni::Remove(const std::string& section, const std::string& key) {
    // Removing from a section not yet there adds it empty, and Write then puts out its heading
    // alone.
    std::erase_if(Section(section), [&](const auto& entry) { return entry.first == key; });
    return *this;
}

SettingsIni& SettingsIni::Car(const TestCar& car, bool rims) {
    Set(car.code, "Name", car.name);
    for (const auto& [key, offset] : kCarOffsets)
        Set(car.code, key, Hex(car.base + offset));
    if (!rims) return *this;
    Set(car.code, "RimEditor", "1");
    // The keys count from 1 and the indexes from 0: index 0 is Offset_Rims1, index 28 is
    // Offset_Rims29.
    for (int index = 0; index < 29; ++index)
        Set(car.code, "Offset_Rims" + std::to_string(index + 1), Hex(car.Rim(index)));
    return *this;
}

// Nothing reaches the disk before this call, and a later Set or Remove needs another one.
void SettingsIni::Write() const {
    std::string text;
    for (const auto& [section, keys] : sections_) {
        text += "[" + section + "]\r\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\r\n";
    }
    const std::string path = settings::SettingsPath();
    WriteText(path, text);
    StampAsNew(path);
}

} // namespace fake
