#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

// The first argument that runs the address search without a window.
inline constexpr std::string_view kFinderOption = "--find-addresses";

// pitwright.exe --find-addresses OUT.ini [--title PATCH]: finds the running game's addresses from
// the Settings.ini beside the program, for the car selected now, and writes the new file at
// OUT.ini, keeping a file already there. It reads its arguments from the command line, whose first
// is --find-addresses. The summary goes to standard output; a refusal or a usage line to standard
// error. Returns the process's exit code: 0 when OUT.ini was written, 2 when nothing was (a
// refusal, which leaves every file as it was, also for what stopped the search unforeseen), 1 for
// arguments that are not the command's. Throws nothing.
int RunFinderCommand();
// The same with the arguments after --find-addresses given, in UTF-8.
int RunFinderCommand(std::span<const std::string> arguments);

} // namespace app
