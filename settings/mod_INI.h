#pragma once

#include <string>

namespace mod_INI {

// The value of key in section of the profile file; "0" when the file, section or key is missing.
// A section name holding a NUL is looked up by the characters in front of it.
std::string ReadIni(const std::string& section, const std::string& key, const std::string& file);

// The folder of the running program followed by "\Settings.ini", formed afresh at every call.
std::string SettingsPath();

// ReadIni on the section "Settings" of SettingsPath().
std::string ReadSetting(const std::string& key);

} // namespace mod_INI
