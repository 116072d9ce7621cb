#include "settings/settings_file.h"

#include "platform/system_reason.h"
#include "platform/text.h"

#include <windows.h>

namespace settings {

// The file's texts stay in the system's code page, as the profile lookup gives them. It takes a
// section name up to its first NUL.
std::string Lookup(const std::string& section, const std::string& key, const std::string& file) {
    wchar_t buffer[255];
    const DWORD length = GetPrivateProfileStringW(
        platform::WideFromAnsi(section.c_str()).c_str(), platform::WideFromAnsi(key).c_str(), L"0",
        buffer, sizeof buffer / sizeof buffer[0], platform::WideFromUtf8(file).c_str());
    return platform::AnsiFromWide(std::wstring_view(buffer, length));
}

std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return platform::Utf8FromWide(path.substr(0, path.find_last_of(L'\\')));
}

std::string SettingsPath() {
    return ProgramFolder() + "\\Settings.ini";
}

std::string LookupSetting(const std::string& key) {
    return Lookup("Settings", key, SettingsPath());
}

std::optional<std::string> SettingsFileProblem() {
    const HANDLE file = CreateFileW(platform::WideFromUtf8(SettingsPath()).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return std::nullopt;
    }
    const DWORD error = GetLastError();
    const std::string folder = "'" + ProgramFolder() + "'";
    if (error == ERROR_FILE_NOT_FOUND) return "Settings.ini was not found in " + folder + ".";
    return "Settings.ini in " + folder + " cannot be read: " + platform::SystemReason(error);
}

} // namespace settings
