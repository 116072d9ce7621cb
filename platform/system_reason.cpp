#include "platform/system_reason.h"

namespace platform {

std::string SystemReason(DWORD error) {
    char reason[512]{};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   reason, sizeof reason, nullptr);
    std::string text = reason;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) return "System error " + std::to_string(error) + ".";
    return text;
}

} // namespace platform
