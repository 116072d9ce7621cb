#include "bench/linux_processes.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>
#include <windows.h>

namespace linux_processes {

namespace {

constexpr const char* kProc = "Z:\\proc\\";

// The whole of a /proc file: they tell no size, so read to the end.
std::string ReadProcFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buffer[4096];
    DWORD length = 0;
    while (ReadFile(file, buffer, sizeof buffer, &length, nullptr) && length > 0)
        content.append(buffer, length);
    CloseHandle(file);
    return content;
}

// The names in a /proc folder that are numbers: process ids, or a process's thread ids.
std::vector<std::string> NumberedEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name.find_first_not_of("0123456789") == std::string::npos) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string ThisPrefix() {
    char prefix[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    if (length == 0 || length >= sizeof prefix)
        throw std::runtime_error("WINEPREFIX is not set: cannot tell this prefix's processes");
    return std::string(prefix, length);
}

bool InPrefix(const std::string& environment, const std::string& prefix) {
    const std::string entry = "WINEPREFIX=" + prefix;
    // Entries end with a NUL each.
    for (std::size_t start = 0; start < environment.size();) {
        const std::size_t end = environment.find('\0', start);
        if (environment.compare(start, end - start, entry) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

std::vector<int> FindAllInThisPrefix(std::string_view name) {
    const std::string prefix = ThisPrefix();
    // The kernel keeps 15 characters of a process name.
    const std::string command = std::string(name.substr(0, 15)) + "\n";
    std::vector<int> matches;
    for (const std::string& pid : NumberedEntries(kProc)) {
        const std::string folder = kProc + pid + "\\";
        if (ReadProcFile(folder + "comm") != command) continue;
        if (InPrefix(ReadProcFile(folder + "environ"), prefix)) matches.push_back(std::stoi(pid));
    }
    return matches;
}

int TheOne(const std::vector<int>& matches, std::string_view name) {
    if (matches.size() != 1)
        throw std::runtime_error(std::to_string(matches.size()) + " Linux processes named " +
                                 std::string(name) + " in the prefix " + ThisPrefix());
    return matches.front();
}

} // namespace

int FindInThisPrefix(std::string_view name) {
    return TheOne(FindAllInThisPrefix(name), name);
}

// Named after the Wine it serves: 64-bit, 32-bit, or neither where one Wine is installed alone.
int FindWineserver() {
    std::vector<int> matches;
    for (std::string_view name : {"wineserver64", "wineserver32", "wineserver"})
        for (int pid : FindAllInThisPrefix(name))
            matches.push_back(pid);
    return TheOne(matches, "wineserver");
}

// /proc/<pid>/task/<tid>/schedstat starts with the thread's time on a CPU in nanoseconds:
// finer than the clock ticks of /proc/<pid>/stat, which would round an idle program to zero.
double CpuSeconds(int pid) {
    const std::string tasks = kProc + std::to_string(pid) + "\\task\\";
    double seconds = 0.0;
    for (const std::string& thread : NumberedEntries(tasks))
        seconds += std::strtod(ReadProcFile(tasks + thread + "\\schedstat").c_str(), nullptr) / 1e9;
    return seconds;
}

} // namespace linux_processes
