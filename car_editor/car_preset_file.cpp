#include "car_editor/car_preset_file.h"

namespace car_editor {

namespace {

// The longest record: both texts at the most that their 16-bit lengths describe.
constexpr std::size_t kLongestCarRecord = 24 + 2 * kMaxTextBytes;

} // namespace

void SaveCarPreset(const CarPreset& preset, const std::string& path) {
    files::WriteFileStart(path, EncodeCarPreset(preset));
}

CarPresetFile LoadCarPreset(const std::string& path) {
    return DecodeCarPreset(files::ReadFileStart(path, kLongestCarRecord));
}

} // namespace car_editor
