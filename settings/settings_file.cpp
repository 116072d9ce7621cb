#include "settings/settings_file.h"

#include <windows.h>

namespace settings {

std::string Lookup(const std::string& section, const std::string& key, const std::string& file) {
    char buffer[255];
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "0", buffer,
                                                  sizeof buffer, file.c_str());
    return std::string(buffer, length);
}

std::string ProgramFolder() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of('\\'));
}

std::string SettingsPath() {
    return ProgramFolder() + "\\Settings.ini";
}

namespace {

std::uint64_t Join(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

} // namespace

FileStamp SettingsStamp() {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(SettingsPath().c_str(), GetFileExInfoStandard, &data)) return {};
    return {true, Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
            Join(data.nFileSizeHigh, data.nFileSizeLow)};
}

std::string LookupSetting(const std::string& key) {
    return Lookup("Settings", key, SettingsPath());
}

} // namespace settings
