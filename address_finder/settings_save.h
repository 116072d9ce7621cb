#pragma once

#include <string>

namespace address_finder {

// Writes a new Settings.ini at path. A file already there is first kept beside it as
// Settings-<oldTitle>.ini (a number added rather than any file overwritten), then replaced in one
// step. Gives the kept file's path, "" when there was none. Throws files::FileError
// when either step fails; the file at path is then as it was, and no copy of it is left. Paths and
// the title are UTF-8; text is the file's bytes.
std::string SaveSettings(const std::string& path, const std::string& text,
                         const std::string& oldTitle);

} // namespace address_finder
