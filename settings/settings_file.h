#pragma once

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

// The value of key in section of the profile file; "0" when the file, section or key is missing.
// A section name holding a NUL is looked up by the characters in front of it.
std::string Lookup(const std::string& section, const std::string& key, const std::string& file);

// The folder of the running program, without a trailing separator.
std::string ProgramFolder();

// The program's folder followed by "\Settings.ini", formed afresh at every call.
std::string SettingsPath();

// The stamp of SettingsPath() as it is now.
FileStamp SettingsStamp();

// Lookup in the section "Settings" of SettingsPath().
std::string LookupSetting(const std::string& key);

} // namespace settings
