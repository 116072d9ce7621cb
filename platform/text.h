#pragma once

#include <string>
#include <string_view>

// Inside the program a path is UTF-8 in a std::string, whatever the system's code page: a folder
// named "Łódź" or "東京" on an English Windows is outside code page 1252, and an ANSI call would
// turn those characters into '?'. Windows takes and gives paths as UTF-16 through its W calls,
// and these conversions are made only where such a call is.
//
// Texts of files and of the game — a preset's comment, the car code, Settings.ini's values — and
// the windows' controls stay in the system's ANSI code page, as presets shared between players
// expect. A message that may name a path is UTF-8 as a whole (message boxes, the main window's
// message, the finder's lines, the command line's output); an ANSI text goes into one converted.
namespace platform {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

std::string Utf8FromAnsi(std::string_view ansi);
std::wstring WideFromAnsi(std::string_view ansi);
// A character that the ANSI code page lacks becomes '?'.
std::string AnsiFromWide(std::wstring_view wide);
std::string AnsiFromUtf8(std::string_view utf8);
// Whether every character of the text has a place in the ANSI code page.
bool FitsAnsi(std::string_view utf8);

} // namespace platform
