#pragma once

// The Linux side of Wine's processes. Wine tells a Windows program nothing about the CPU time of
// another process, and the wineserver is no Windows process at all; Linux's /proc knows both, and
// Wine shows the Linux file system as drive Z:.
#include <cstdint>
#include <string>
#include <string_view>

namespace linux_processes {

// The Linux process id of the one process named `name` (as ps shows it: Wine names a program's
// process after its file, "pitwright.exe") that runs in this program's Wine prefix. Throws when
// there is none or more than one.
int FindInThisPrefix(std::string_view name);

// The Linux process id of this prefix's wineserver.
int FindWineserver();

// CPU time, user and system, of every thread of the process so far, in seconds.
double CpuSeconds(int pid);

} // namespace linux_processes
