#pragma once

#include "platform/result.h"

#include <cstdint>
#include <string>

namespace settings {

// Where the game keeps the selected car's code when Settings.ini names no other place.
inline constexpr std::uint32_t kDefaultCarCodeAddress = 0x668D30;

// What tells one version of a file from another without reading it: a file replaced, edited or
// copied over has another write time or size.
struct FileStamp {
    bool found = false;
    std::uint64_t writeTime = 0;
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// The value of key in section of the profile file at path `file` (UTF-8, as every path:
// platform/text.h), as settings::Profile reads it; "0" when the file, section or key is missing.
// Section, key and value are texts of the system's code page. A section name holding a NUL is
// looked up by the characters in front of it. The file is read again whenever its write time or
// size has changed.
std::string Lookup(const std::string& section, const std::string& key, const std::string& file);

// The folder of the running program, without a trailing separator, in UTF-8.
std::string ProgramFolder();

// The program's folder followed by "\Settings.ini", formed afresh at every call.
std::string SettingsPath();

// The stamp of the file at path (UTF-8) as it is now: not found when it has none.
FileStamp StampOfFile(const std::string& path);

// The stamp of SettingsPath() as it is now, or of the version held.
FileStamp SettingsStamp();

// Lookup in the section "Settings" of SettingsPath().
std::string LookupSetting(const std::string& key);

// Holds one version of SettingsPath() while it lives: every lookup in it, its stamp and whether
// it can be read answer from the version that the first of them found, also when the file is
// replaced meanwhile. A command that checked the file before writing the game looks up every
// address in the file that it checked, never in a newer one. A hold made while another lives
// keeps that one's version.
class HeldSettings {
  public:
    HeldSettings();
    ~HeldSettings();
    HeldSettings(const HeldSettings&) = delete;
    HeldSettings& operator=(const HeldSettings&) = delete;
};

// Whether SettingsPath() can be read; else why not — it is missing, or the system's reason — in a
// message that names the program's folder (UTF-8). Every lookup in a file that cannot be read
// gives "0", which would read as another game build.
platform::Result<void> SettingsFileReadable();

} // namespace settings
