/*
 * Asks Windows for an error code's message text, converts it to UTF-8 and trims its end.
 */
#include "platform/system_reason.h"

#include "platform/text.h"

namespace platform {

std::string SystemReason(DWORD error) {
    wchar_t reason[512]{};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   reason, sizeof reason / sizeof reason[0], nullptr);
    std::string text = Utf8FromWide(reason);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // Without a message the zeroed buffer stays empty, so the number stands in for it.
    if (text.empty()) return "System error " + std::to_string(error) + ".";
    return text;
}

} // namespace platform
