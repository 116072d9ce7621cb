#pragma once

#include "platform/text.h"

#include <string>
#include <windows.h>

// The profile functions keep a file by its write time, which a coarse clock may give two versions
// alike: every version that a test writes gets a write time one second after the one before.
inline void StampAsNew(const std::string& path) {
    static ULONGLONG stamp = [] {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    }();
    stamp += 10'000'000; // one second
    const FILETIME time{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
    HANDLE file = CreateFileW(platform::WideFromUtf8(path).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}
