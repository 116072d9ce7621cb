#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

// Whether two texts are the same but for the case of their ASCII letters. Every other byte
// compares as it is: no byte of a UTF-8 sequence is an ASCII letter, so a UTF-8 text is never
// folded half-way, and a letter of the code page beyond ASCII stays in its own case.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace platform
