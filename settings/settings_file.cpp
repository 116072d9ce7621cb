#include "settings/settings_file.h"

#include "platform/owned_handle.h"
#include "platform/system_reason.h"
#include "platform/text.h"
#include "settings/profile.h"

#include <memory>
#include <optional>
#include <variant>
#include <windows.h>

namespace settings {

namespace {

// A file longer than this is no Settings.ini.
constexpr DWORD kLongestFile = 16 * 1024 * 1024;

std::uint64_t Join(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

// The file's stamp, as Windows' own profile lookup tells one version of a file from the next;
// nullopt, with the system's error code left for GetLastError, when it has none.
std::optional<FileStamp> StampOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return FileStamp{true,
                     Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
                     Join(data.nFileSizeHigh, data.nFileSizeLow)};
}

// The values of a file after a UTF-8 byte order mark (a UTF-16 file among them, once decoded) are
// given in the system's code page, as the lookup gives them.
std::string InCodePage(std::string bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!bytes.starts_with(kByteOrderMark)) return bytes;
    return platform::AnsiFromWide(
        platform::WideFromUtf8(std::string_view(bytes).substr(kByteOrderMark.size())));
}

// A file's text and its reading, which points into it: both stay where they were made.
struct LoadedFile {
    explicit LoadedFile(std::string decoded)
        : text(InCodePage(std::move(decoded))), profile(text) {}
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    const std::string text;
    const Profile profile;
};

// The file, or the system's error code that says why it was not read. A code, not the player's
// reason: Lookup takes any failure as "0", and SettingsFileReadable words each code its own way.
using Reading = std::variant<std::shared_ptr<const LoadedFile>, DWORD>;

// The system's error code, or ERROR_SUCCESS once the end is reached.
DWORD ReadToEnd(HANDLE file, std::string& bytes) {
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return GetLastError();
        if (got == 0) return ERROR_SUCCESS;
        if (bytes.size() + got > kLongestFile) return ERROR_FILE_TOO_LARGE;
        bytes.append(chunk, got);
    }
}

// To its end, which may have moved since its stamp was taken: ReadNow tells.
Reading ReadWhole(const std::wstring& path) {
    const platform::OwnedHandle file(
        CreateFileW(path.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr),
        CloseHandle);
    if (!file) return GetLastError();
    std::string bytes;
    const DWORD error = ReadToEnd(file.get(), bytes);
    if (error != ERROR_SUCCESS) return error;
    std::optional<std::string> decoded = ProfileText(bytes);
    if (!decoded) return DWORD{ERROR_NO_UNICODE_TRANSLATION};
    return std::make_shared<const LoadedFile>(std::move(*decoded));
}

// A version of the file: its stamp, and what reading it gave.
struct Version {
    FileStamp stamp;
    Reading reading;
};

// The last file read, kept while its stamp stays: a lookup asks the system for the stamp alone,
// where Windows' own lookup opens the file each time.
struct Cache {
    std::wstring path;
    FileStamp stamp;
    std::shared_ptr<const LoadedFile> file;
};

// The file as it is now. One replaced while it was read is read again, so that the text kept is
// the one that its stamp names: a check of the file by its stamp checks that text.
Version ReadNow(const std::wstring& path) {
    static Cache cache;
    constexpr int kAttempts = 3;
    Version version;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp) return {FileStamp{}, GetLastError()};
        if (cache.file && cache.path == path && cache.stamp == *stamp) return {*stamp, cache.file};
        version = {*stamp, ReadWhole(path)};
        if (StampOf(path) == stamp) break;
    }
    if (const auto* file = std::get_if<std::shared_ptr<const LoadedFile>>(&version.reading))
        cache = {path, version.stamp, *file};
    return version;
}

// The version of SettingsPath() that the living holds keep, once one of them asked for it.
struct Hold {
    int holders = 0;
    std::optional<Version> version;
};
Hold g_hold;

Version Read(const std::string& path) {
    if (g_hold.holders == 0 || path != SettingsPath()) return ReadNow(platform::WideFromUtf8(path));
    if (!g_hold.version) g_hold.version = ReadNow(platform::WideFromUtf8(path));
    return *g_hold.version;
}

} // namespace

std::string Lookup(const std::string& section, const std::string& key, const std::string& file) {
    const Version version = Read(file);
    if (const auto* read = std::get_if<std::shared_ptr<const LoadedFile>>(&version.reading))
        return (*read)->profile.Lookup(section, key);
    return "0";
}

namespace {

std::string FolderOfThisProgram() {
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

} // namespace

// Asked at every lookup and every tick; the program does not move while it runs.
std::string ProgramFolder() {
    static const std::string folder = FolderOfThisProgram();
    return folder;
}

std::string SettingsPath() {
    return ProgramFolder() + "\\Settings.ini";
}

FileStamp StampOfFile(const std::string& path) {
    return StampOf(platform::WideFromUtf8(path)).value_or(FileStamp{});
}

FileStamp SettingsStamp() {
    if (g_hold.holders > 0) return Read(SettingsPath()).stamp;
    return StampOfFile(SettingsPath());
}

std::string LookupSetting(const std::string& key) {
    return Lookup("Settings", key, SettingsPath());
}

HeldSettings::HeldSettings() {
    ++g_hold.holders;
}

HeldSettings::~HeldSettings() {
    if (--g_hold.holders == 0) g_hold.version.reset();
}

platform::Result<void> SettingsFileReadable() {
    const Version version = Read(SettingsPath());
    const DWORD* error = std::get_if<DWORD>(&version.reading);
    if (!error) return {};
    const std::string folder = "'" + ProgramFolder() + "'";
    if (*error == ERROR_FILE_NOT_FOUND)
        return platform::Failure{"Settings.ini was not found in " + folder + "."};
    const std::string reason =
        *error == ERROR_FILE_TOO_LARGE ? "it is longer than 16 MiB, which no Settings.ini is."
        : *error == ERROR_NO_UNICODE_TRANSLATION
            ? "it starts as a Unicode (UTF-16) file but is not one: its text cannot be decoded."
            : platform::SystemReason(*error);
    return platform::Failure{"Settings.ini in " + folder + " cannot be read: " + reason};
}

} // namespace settings
