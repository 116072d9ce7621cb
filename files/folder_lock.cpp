#include "files/folder_lock.h"

#include "platform/text.h"

#include <cstdint>
#include <cstdio>

namespace files {

namespace {

// Each holder keeps the lock for a read of a small file, of a few values of the game, and a
// replace; one that keeps it longer is stuck, and waiting on it would freeze the window.
constexpr DWORD kWaitMilliseconds = 2000;

// The folder as every process names it: its full path, in one case, as Windows compares paths. A
// mutex name may not hold '\' and is shorter than a path may be: it takes the path's hash.
std::wstring MutexName(const std::string& folder) {
    std::wstring wide = platform::WideFromUtf8(folder.empty() ? "." : folder);
    std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length > 0 && length < full.size()) wide = full.substr(0, length);
    while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/'))
        wide.pop_back();
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    std::uint64_t hash = 0xCBF29CE484222325; // FNV-1a
    for (wchar_t c : wide) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 0x100000001B3;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Pitwright folder %016llX", static_cast<unsigned long long>(hash));
    return name;
}

} // namespace

FolderLock::FolderLock(const std::string& folder)
    : mutex_(CreateMutexW(nullptr, FALSE, MutexName(folder).c_str()), CloseHandle) {
    if (!mutex_) return;
    // Abandoned: its holder ended while it held it. Every file it guards is replaced in one step,
    // so no file is left half-written.
    const DWORD waited = WaitForSingleObject(mutex_.get(), kWaitMilliseconds);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

FolderLock::~FolderLock() {
    if (held_) ReleaseMutex(mutex_.get());
}

} // namespace files
