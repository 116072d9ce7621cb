#include "car_editor/car_preset_file.h"

namespace mod_LFS {

namespace {

// The longest record: both texts at the most that their 16-bit lengths describe.
constexpr std::size_t kLongestCarRecord = 24 + 2 * kMaxTextBytes;

} // namespace

void SaveCarPreset(const std::string& strCarCode, std::uint8_t bytEngine, std::uint8_t bytTurbo,
                   std::uint8_t bytCylinder, float sngEngineCC, float sngHP, float sngTorque,
                   float sngPowerband, std::uint8_t bytDriveTrain, const std::string& strComment,
                   const std::string& path) {
    const CarPreset preset{strCarCode,   bytDriveTrain, sngEngineCC, sngHP,    sngTorque,
                           sngPowerband, bytCylinder,   bytEngine,   bytTurbo, strComment};
    WriteFileStart(path, EncodeCarPreset(preset));
}

CarPresetFile LoadCarPreset(const std::string& path) {
    return DecodeCarPreset(ReadFileStart(path, kLongestCarRecord));
}

} // namespace mod_LFS
