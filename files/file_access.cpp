#include "files/file_access.h"

#include "platform/owned_handle.h"
#include "platform/system_reason.h"
#include "platform/text.h"

#include <algorithm>

namespace files {

const FileApi kWindowsFileApi{::CreateFileW,
                              ::ReadFile,
                              ::WriteFile,
                              ::SetFilePointerEx,
                              ::GetFileInformationByHandle,
                              ::SetFileInformationByHandle,
                              ::FlushFileBuffers,
                              ::CloseHandle,
                              ::GetTempFileNameW,
                              ::ReplaceFileW,
                              ::MoveFileExW,
                              ::DeleteFileW};
FileApi g_fileApi = kWindowsFileApi;

namespace {

using platform::OwnedHandle;

constexpr DWORD kCopyChunkBytes = 64 * 1024;

FileError Failure(const char* doing, const std::string& path, DWORD error) {
    return FileError("Could not " + std::string(doing) + " '" + path + "':\r\n" +
                     platform::SystemReason(error));
}

// Reads the system's reason first: nothing may run between the failed call and here.
[[noreturn]] void Fail(const char* doing, const std::string& path) {
    throw Failure(doing, path, GetLastError());
}

// The file, or none when it could not be opened, with the reason as the last error.
OwnedHandle Open(const std::string& name, DWORD access, DWORD disposition) {
    return OwnedHandle(g_fileApi.CreateFileW(platform::WideFromUtf8(name).c_str(), access,
                                             FILE_SHARE_READ, nullptr, disposition,
                                             FILE_ATTRIBUTE_NORMAL, nullptr),
                       g_fileApi.CloseHandle);
}

// The file that the new content replaces, or none when there is no such file yet. Opened for
// writing too, so that a target that may not be written (a folder, a file held open by another
// program, a read-only file) refuses before anything is made. Wine run as root opens a read-only
// file all the same; its ReplaceFileW refuses it later.
OwnedHandle OpenTarget(const std::string& path) {
    OwnedHandle target = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (!target && GetLastError() != ERROR_FILE_NOT_FOUND) Fail("write", path);
    return target;
}

// A new empty file beside the target, removed again unless it has taken the target's place.
class TemporaryFile {
  public:
    // Of a name that no other file has.
    explicit TemporaryFile(const std::string& target) {
        // GetTempFileNameW takes "." for the current folder.
        const std::string folder = FolderOf(target);
        wchar_t name[MAX_PATH]{};
        if (!g_fileApi.GetTempFileNameW(
                platform::WideFromUtf8(folder.empty() ? "." : folder).c_str(), L"pw", 0, name))
            Fail("write", target);
        path_ = platform::Utf8FromWide(name);
    }
    // Of the name given, made anew.
    TemporaryFile(const std::string& target, const std::string& name) : path_(name) {
        if (!Open(name, GENERIC_WRITE, CREATE_ALWAYS)) Fail("write", target);
    }
    ~TemporaryFile() {
        if (!kept_) g_fileApi.DeleteFileW(platform::WideFromUtf8(path_).c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    // The file has taken the target's place, or must stay because it holds all there is of it.
    void Keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

// Failures name the path the caller gave, whichever file failed.
void WriteAll(const OwnedHandle& file, std::span<const std::uint8_t> bytes,
              const std::string& path) {
    DWORD written = 0;
    if (!g_fileApi.WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                             nullptr))
        Fail("write", path);
    if (written != bytes.size()) {
        // A file that takes fewer bytes than it is given has no room for more.
        SetLastError(ERROR_DISK_FULL);
        Fail("write", path);
    }
}

void CopyBeyond(const OwnedHandle& from, std::size_t offset, const OwnedHandle& to,
                const std::string& path) {
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(offset);
    if (!g_fileApi.SetFilePointerEx(from.get(), start, nullptr, FILE_BEGIN)) Fail("write", path);
    std::vector<std::uint8_t> chunk(kCopyChunkBytes);
    for (;;) {
        DWORD got = 0;
        if (!g_fileApi.ReadFile(from.get(), chunk.data(), kCopyChunkBytes, &got, nullptr))
            Fail("write", path);
        if (got == 0) return;
        WriteAll(to, std::span(chunk).first(got), path);
    }
}

// Windows' ReplaceFileW carries the target's attributes over to the new file; Wine's does not.
// A new file that has them already keeps them under both.
void TakeAttributes(const OwnedHandle& from, const OwnedHandle& to, const std::string& path) {
    constexpr DWORD kSettable = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    BY_HANDLE_FILE_INFORMATION old{};
    if (!g_fileApi.GetFileInformationByHandle(from.get(), &old)) Fail("write", path);
    FILE_BASIC_INFO attributes{}; // times of 0 stay as they are
    attributes.FileAttributes = old.dwFileAttributes & kSettable;
    if (!g_fileApi.SetFileInformationByHandle(to.get(), FileBasicInfo, &attributes,
                                              sizeof attributes))
        Fail("write", path);
}

// What of the old file a new content keeps beyond its own end.
enum class OldRest { Kept, Dropped };

// The new bytes, then the old file's bytes beyond their end if they are kept, all on the disk
// before the file takes the target's place.
void WriteContent(const std::string& temporary, std::span<const std::uint8_t> bytes,
                  const OwnedHandle& target, const std::string& path, OldRest rest) {
    const OwnedHandle file = Open(temporary, GENERIC_WRITE, TRUNCATE_EXISTING);
    if (!file) Fail("write", path);
    WriteAll(file, bytes, path);
    if (target) {
        if (rest == OldRest::Kept) CopyBeyond(target, bytes.size(), file, path);
        TakeAttributes(target, file, path);
    }
    if (!g_fileApi.FlushFileBuffers(file.get())) Fail("write", path);
}

bool MoveInPlace(const std::string& temporary, const std::string& path) {
    return g_fileApi.MoveFileExW(platform::WideFromUtf8(temporary).c_str(),
                                 platform::WideFromUtf8(path).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// ReplaceFileW keeps what else belongs to the target on Windows (its creation time, its
// security). Its failures leave the files in three states: with 1175 both are as they were; with
// 1176 the target is gone and with 1177 it has another name, while the new content is still under
// its temporary name. Then that is the only copy of the new content: it takes the target's name by
// a plain move, or stays on the disk and the message says where.
void ReplaceTarget(TemporaryFile& temporary, const std::string& path) {
    if (g_fileApi.ReplaceFileW(platform::WideFromUtf8(path).c_str(),
                               platform::WideFromUtf8(temporary.path()).c_str(), nullptr, 0,
                               nullptr, nullptr))
        return temporary.Keep();
    const DWORD error = GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        throw Failure("write", path, error);
    if (MoveInPlace(temporary.path(), path)) return temporary.Keep();
    const DWORD moveError = GetLastError();
    temporary.Keep();
    throw FileError(std::string(Failure("write", path, moveError).what()) +
                    "\r\nThe new content of '" + path + "' is kept as '" + temporary.path() + "'.");
}

// A new file has nothing to keep.
void PutInPlace(TemporaryFile& temporary, const std::string& path, bool replacing) {
    if (replacing) return ReplaceTarget(temporary, path);
    if (!MoveInPlace(temporary.path(), path)) Fail("write", path);
    temporary.Keep();
}

} // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

// The buffer grows by chunks as the file goes on: the most a reader allows is far more than its
// files usually hold.
std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::size_t maxBytes) {
    const OwnedHandle file = Open(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) Fail("read", path);
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    DWORD got = 1;
    while (filled < maxBytes && got > 0) {
        bytes.resize(std::min<std::size_t>(maxBytes, filled + kCopyChunkBytes));
        if (!g_fileApi.ReadFile(file.get(), bytes.data() + filled,
                                static_cast<DWORD>(bytes.size() - filled), &got, nullptr))
            Fail("read", path);
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

namespace {

void Write(const std::string& path, std::span<const std::uint8_t> bytes, OldRest rest,
           const std::string& replacement = "") {
    OwnedHandle target = OpenTarget(path);
    TemporaryFile temporary =
        replacement.empty() ? TemporaryFile(path) : TemporaryFile(path, replacement);
    WriteContent(temporary.path(), bytes, target, path, rest);
    const bool replacing = static_cast<bool>(target);
    target.reset(); // the target cannot be replaced while it is open
    PutInPlace(temporary, path, replacing);
}

} // namespace

void WriteFileStart(const std::string& path, std::span<const std::uint8_t> bytes) {
    Write(path, bytes, OldRest::Kept);
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    Write(path, bytes, OldRest::Dropped);
}

void WriteWholeFileThrough(const std::string& path, const std::string& replacement,
                           std::span<const std::uint8_t> bytes) {
    Write(path, bytes, OldRest::Dropped, replacement);
}

} // namespace files
