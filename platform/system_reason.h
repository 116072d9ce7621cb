#pragma once

#include <string>
#include <windows.h>

namespace platform {

// How the system words an error code, without the line end it adds: the reason that a message
// gives for a game write or a file operation that failed. UTF-8, as the messages that give it.
std::string SystemReason(DWORD error);

} // namespace platform
