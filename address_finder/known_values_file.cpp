#include "address_finder/known_values_file.h"

#include "files/file_access.h"
#include "platform/text.h"

#include <windows.h>

namespace address_finder {

namespace {

// Far more than the values of every car on every build a player meets.
constexpr std::size_t kLongestKnownValues = 16 * 1024 * 1024;

bool IsMissing(const std::string& path) {
    if (GetFileAttributesW(platform::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

std::string KnownValuesPath(const std::string& settingsPath) {
    return files::FolderOf(settingsPath) + std::string(kKnownValuesFileName);
}

std::optional<std::string> ReadKnownValues(const std::string& path) {
    if (IsMissing(path)) return std::string();
    try {
        // One byte more than the longest file tells a file that is longer.
        const std::vector<std::uint8_t> bytes = files::ReadFileStart(path, kLongestKnownValues + 1);
        if (bytes.size() > kLongestKnownValues) return std::nullopt;
        return std::string(bytes.begin(), bytes.end());
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

Learning LearnKnownCars(const std::string& path, const BuildName& build,
                        std::span<const KnownCar> cars) {
    const std::optional<std::string> text = ReadKnownValues(path);
    if (!text) return Learning::FileNotWritable;
    const std::optional<std::string> learnt = AddKnownCars(*text, build, cars);
    if (!learnt) return Learning::NothingNew;
    // A file that the next reading would refuse would learn nothing more.
    if (learnt->size() > kLongestKnownValues) return Learning::FileNotWritable;
    try {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(learnt->data());
        files::WriteWholeFile(path, std::span(bytes, learnt->size()));
        return Learning::Written;
    } catch (const files::FileError&) {
        return Learning::FileNotWritable;
    }
}

} // namespace address_finder
