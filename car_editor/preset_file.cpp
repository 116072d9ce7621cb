/*
 * Moves car presets between memory and disk through Win32 file calls. Saving encodes the whole
 * record before the file is opened, so an encoding that throws leaves the disk untouched; loading
 * reads a bounded start of the file and hands it to the decoder. Failed file calls end as a
 * PresetFileError.
 */
#include "car_editor/preset_file.h"

#include <windows.h>

namespace mod_LFS {

namespace {

// The longest record: both texts at the most that their 16-bit lengths describe.
constexpr std::size_t kLongestCarRecord = 24 + 2 * kMaxTextBytes;

// Call it straight after the failed call: another system call in between may replace the code that
// GetLastError returns.
[[noreturn]] void Fail(const char* doing, const std::string& path) {
    char reason[512]{};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, reason, sizeof reason, nullptr);
    std::string text = reason;
    // System messages end in a line break, which would otherwise trail the error text.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    throw PresetFileError("Could not " + std::string(doing) + " '" + path + "':\r\n" + text);
}

// Owns the handle. When the constructor throws, the destructor does not run, so CloseHandle never
// gets INVALID_HANDLE_VALUE.
class File {
  public:
    File(const std::string& path, DWORD access, DWORD disposition, const char* doing)
        : handle_(CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (handle_ == INVALID_HANDLE_VALUE) Fail(doing, path);
    }
    ~File() { CloseHandle(handle_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

} // namespace

std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::size_t maxBytes) {
    File file(path, GENERIC_READ, OPEN_EXISTING, "read");
    std::vector<std::uint8_t> bytes(maxBytes);
    std::size_t filled = 0;
    // Starts above zero to enter the loop; a read of 0 bytes then means the end of the file.
    DWORD got = 1;
    while (filled < bytes.size() && got > 0) {
        if (!ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled),
                      &got, nullptr))
            Fail("read", path);
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

void WriteFileStart(const std::string& path, std::span<const std::uint8_t> bytes) {
    File file(path, GENERIC_WRITE, OPEN_ALWAYS, "write");
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        Fail("write", path);
}

void SaveCarPreset(const std::string& strCarCode, std::uint8_t bytEngine, std::uint8_t bytTurbo,
                   std::uint8_t bytCylinder, float sngEngineCC, float sngHP, float sngTorque,
                   float sngPowerband, std::uint8_t bytDriveTrain, const std::string& strComment,
                   const std::string& path) {
    // CarPreset's order differs from the parameters': bytDriveTrain comes second, and bytCylinder
    // precedes bytEngine.
    const CarPreset preset{strCarCode,   bytDriveTrain, sngEngineCC, sngHP,    sngTorque,
                           sngPowerband, bytCylinder,   bytEngine,   bytTurbo, strComment};
    WriteFileStart(path, EncodeCarPreset(preset));
}

CarPresetFile LoadCarPreset(const std::string& path) {
    return DecodeCarPreset(ReadFileStart(path, kLongestCarRecord));
}

} // namespace mod_LFS
