#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace files {

// A file that could not be opened, read or written, with the system's reason; the text is
// UTF-8, as it names the path.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The operating system's file operations that these routines use, in their wide-character
// form: the routines take paths in UTF-8 (platform/text.h). Tests swap in their own; the default
// is Windows.
struct FileApi {
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::SetFilePointerEx) SetFilePointerEx;
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    decltype(&::FlushFileBuffers) FlushFileBuffers;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::GetTempFileNameW) GetTempFileNameW;
    decltype(&::ReplaceFileW) ReplaceFileW;
    decltype(&::MoveFileExW) MoveFileExW;
    decltype(&::DeleteFileW) DeleteFileW;
};

extern const FileApi kWindowsFileApi;
extern FileApi g_fileApi;

// The folder that holds path, with its separator ('\' or '/'), so that FolderOf(path) + name
// names a file beside it: the folder of "C:\Settings.ini" is "C:\", the drive's root, and not
// the drive's current folder "C:". "" for a bare file name, which is in the current folder.
std::string FolderOf(const std::string& path);

// At most maxBytes from the first byte of the file.
std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::size_t maxBytes);

// Puts bytes at the start of the file, creating it if need be; a longer file keeps its bytes
// beyond them, so its length never shrinks. The new content is written and flushed to a
// temporary file beside it, which then takes the file's place in one step: a write that fails
// leaves the file as it was and no temporary file behind.
void WriteFileStart(const std::string& path, std::span<const std::uint8_t> bytes);

// Makes bytes the whole content of the file, in the same single step.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The same, with the new content written first to the file `replacement` beside it (made anew)
// rather than to one of a name of its own: where the replace fails half-way, with the file gone
// or under another name, its content is then under a name that a reader who finds the file
// missing looks for. Only for a file whose writers keep each other away, as they share the name.
void WriteWholeFileThrough(const std::string& path, const std::string& replacement,
                           std::span<const std::uint8_t> bytes);

} // namespace files
