#pragma once

// Files as the tests lay them out and read them back, byte for byte. Paths are UTF-8, as the
// program holds them (platform/text.h).
#include "platform/text.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The standard library takes a narrow path in the system's code page: a UTF-8 one goes in wide.
inline std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(platform::WideFromUtf8(utf8));
}

inline std::string Utf8Path(const std::filesystem::path& path) {
    return platform::Utf8FromWide(path.wstring());
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream file(FsPath(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A file that a test lays out and cannot write would test nothing: it fails the test.
inline void WriteText(const std::string& path, std::string_view text) {
    std::ofstream file(FsPath(path), std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) ADD_FAILURE() << "cannot write " << path;
}

inline void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    WriteText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
