#pragma once

// Settings files as Windows' own profile calls read them: the reference the program's reading is
// held against.
#include "platform/text.h"

#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

// The section names as Windows lists them, every header, repeated ones too, in the system's code
// page as the file holds them. The path is UTF-8.
inline std::vector<std::string> WindowsSectionNames(const std::string& file) {
    std::vector<wchar_t> names(32768);
    const DWORD length = GetPrivateProfileSectionNamesW(
        names.data(), static_cast<DWORD>(names.size()), platform::WideFromUtf8(file).c_str());
    std::vector<std::string> sections;
    for (const wchar_t* name = names.data(); name < names.data() + length;
         name += std::wcslen(name) + 1)
        sections.push_back(platform::AnsiFromWide(name));
    return sections;
}
