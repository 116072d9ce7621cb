#include "platform/text.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring Widen(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

// lossy, when given, tells whether a character had no place in the code page.
std::string Narrow(UINT codePage, std::wstring_view wide, BOOL* lossy) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // UTF-8, also as a system's ANSI code page, has a place for every character: it takes no
    // replacement and answers no question about one.
    const bool utf8 = (codePage == CP_ACP ? GetACP() : codePage) == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* replacement = utf8 ? nullptr : "?";
    BOOL* used = utf8 ? nullptr : lossy;
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(
                         codePage, flags, wide.data(), size, nullptr, 0, replacement, used)),
                     '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(),
                        static_cast<int>(text.size()), replacement, used);
    return text;
}

} // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    return Widen(CP_UTF8, utf8);
}

std::string Utf8FromWide(std::wstring_view wide) {
    return Narrow(CP_UTF8, wide, nullptr);
}

std::string Utf8FromAnsi(std::string_view ansi) {
    return Utf8FromWide(WideFromAnsi(ansi));
}

std::wstring WideFromAnsi(std::string_view ansi) {
    return Widen(CP_ACP, ansi);
}

std::string AnsiFromWide(std::wstring_view wide) {
    return Narrow(CP_ACP, wide, nullptr);
}

std::string AnsiFromUtf8(std::string_view utf8) {
    return AnsiFromWide(WideFromUtf8(utf8));
}

bool FitsAnsi(std::string_view utf8) {
    BOOL lossy = FALSE;
    Narrow(CP_ACP, WideFromUtf8(utf8), &lossy);
    return !lossy;
}

} // namespace platform
