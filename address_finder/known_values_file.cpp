#include "address_finder/known_values_file.h"

#include "files/file_access.h"
#include "platform/text.h"

#include <windows.h>

namespace address_finder {

namespace {

using platform::Failure;
using platform::Result;

// Far more than the values of every car on every build a player meets.
constexpr std::size_t kLongestKnownValues = 16 * 1024 * 1024;

bool IsMissing(const std::string& path) {
    if (GetFileAttributesW(platform::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

Result<void> Write(const std::string& path, const std::string& text) {
    // A file that the next reading would refuse would never be added to again.
    if (text.size() > kLongestKnownValues)
        return Failure{"'" + path + "' would grow larger than 16 MiB, more than any known values " +
                       "hold."};
    try {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        files::WriteWholeFile(path, std::span(bytes, text.size()));
        return {};
    } catch (const files::FileError& error) {
        return Failure{error.what()};
    }
}

} // namespace

std::string KnownValuesPath(const std::string& settingsPath) {
    return files::FolderOf(settingsPath) + std::string(kKnownValuesFileName);
}

Result<std::string> ReadKnownValues(const std::string& path) {
    if (IsMissing(path)) return std::string();
    try {
        // One byte more than the longest file tells a file that is longer.
        const std::vector<std::uint8_t> bytes = files::ReadFileStart(path, kLongestKnownValues + 1);
        if (bytes.size() > kLongestKnownValues)
            return Failure{"'" + path +
                           "' is larger than 16 MiB, more than any known values hold."};
        return std::string(bytes.begin(), bytes.end());
    } catch (const files::FileError& error) {
        return Failure{error.what()};
    }
}

Result<Addition> AddKnownCarsToFile(const std::string& path, const BuildName& build,
                                    std::span<const KnownCar> cars) {
    const Result<std::string> text = ReadKnownValues(path);
    if (!text) return Failure{text.Reason()};
    const std::optional<std::string> added = AddKnownCars(*text, build, cars);
    if (!added) return Addition::NothingNew;
    const Result<void> written = Write(path, *added);
    if (!written) return Failure{written.Reason()};
    return Addition::Written;
}

} // namespace address_finder
