#include "address_finder/known_values_file.h"

#include "files/file_access.h"
#include "files/folder_lock.h"
#include "platform/system_reason.h"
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

// The file's new content is written here first: when its replace fails half-way, the file is gone
// and all that was known is here (file_access.h).
std::string ReplacementPath(const std::string& path) {
    return path + ".new";
}

// A replace that failed half-way left the file missing and its content under the replacement's
// name: it takes the file's place again before anything is added, so that no new file is begun
// without what was known.
Result<void> PutBackReplacement(const std::string& path) {
    if (!IsMissing(path) || IsMissing(ReplacementPath(path))) return {};
    if (MoveFileExW(platform::WideFromUtf8(ReplacementPath(path)).c_str(),
                    platform::WideFromUtf8(path).c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    return Failure{"'" + path + "' is missing, and what it held could not be put back from '" +
                   ReplacementPath(path) + "': " + platform::SystemReason(GetLastError())};
}

Result<void> Write(const std::string& path, const std::string& text) {
    // A file that the next reading would refuse would never be added to again.
    if (text.size() > kLongestKnownValues)
        return Failure{"'" + path + "' would grow larger than 16 MiB, more than any known values " +
                       "hold."};
    try {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        files::WriteWholeFileThrough(path, ReplacementPath(path), std::span(bytes, text.size()));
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
    // A replace that failed half-way left all that the file held under the replacement's name.
    const std::string read = IsMissing(path) ? ReplacementPath(path) : path;
    if (IsMissing(read)) return std::string();
    try {
        // One byte more than the longest file tells a file that is longer.
        const std::vector<std::uint8_t> bytes = files::ReadFileStart(read, kLongestKnownValues + 1);
        if (bytes.size() > kLongestKnownValues)
            return Failure{"'" + read +
                           "' is larger than 16 MiB, more than any known values hold."};
        return std::string(bytes.begin(), bytes.end());
    } catch (const files::FileError& error) {
        return Failure{error.what()};
    }
}

Result<Addition> AddKnownCarsToFile(const std::string& path, const BuildName& build,
                                    std::span<const KnownCar> cars) {
    const files::FolderLock lock(files::FolderOf(path));
    if (!lock.Held())
        return Failure{"'" + path + "' is being changed by another Pitwright, which has not let " +
                       "go of it."};
    if (const Result<void> putBack = PutBackReplacement(path); !putBack)
        return Failure{putBack.Reason()};
    const Result<std::string> text = ReadKnownValues(path);
    if (!text) return Failure{text.Reason()};
    const std::optional<std::string> added = AddKnownCars(*text, build, cars);
    if (!added) return Addition::NothingNew;
    const Result<void> written = Write(path, *added);
    if (!written) return Failure{written.Reason()};
    return Addition::Written;
}

} // namespace address_finder
