#include "address_finder/settings_save.h"

#include "address_finder/settings_text.h"
#include "files/file_access.h"
#include "platform/system_reason.h"
#include "platform/text.h"

#include <span>
#include <windows.h>

namespace address_finder {

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesW(platform::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A copy that never replaces a file already there.
std::string KeepOldFile(const std::string& path, const std::string& oldTitle) {
    const std::string folder = files::FolderOf(path);
    const std::string kept = folder + BackupName(oldTitle, [&](const std::string& name) {
                                 return Exists(folder + name);
                             });
    if (!CopyFileW(platform::WideFromUtf8(path).c_str(), platform::WideFromUtf8(kept).c_str(),
                   TRUE))
        throw files::FileError("Could not keep '" + path + "' as '" + kept + "':\r\n" +
                               platform::SystemReason(GetLastError()));
    return kept;
}

// A copy kept for a file that was then not replaced is one file more than the player had: it
// goes again, read-only or not (a copy keeps the attributes of its file). False, with the reason
// as the last error, when it stays.
bool RemoveCopy(const std::string& kept) {
    const std::wstring path = platform::WideFromUtf8(kept);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str());
}

} // namespace

std::string SaveSettings(const std::string& path, const std::string& text,
                         const std::string& oldTitle) {
    const std::string kept = Exists(path) ? KeepOldFile(path, oldTitle) : "";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    try {
        files::WriteWholeFile(path, std::span(bytes, text.size()));
    } catch (const files::FileError& failure) {
        if (kept.empty() || RemoveCopy(kept)) throw;
        throw files::FileError(std::string(failure.what()) + "\r\nThe copy '" + kept +
                               "' could not be removed:\r\n" +
                               platform::SystemReason(GetLastError()));
    } catch (...) {
        if (!kept.empty()) RemoveCopy(kept);
        throw;
    }
    return kept;
}

} // namespace address_finder
