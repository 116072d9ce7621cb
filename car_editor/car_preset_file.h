#pragma once

#include "car_editor/car_preset.h"
#include "preset_files/preset_file.h"

#include <cstdint>
#include <string>

namespace mod_LFS {

// Both throw PresetFileError when the file cannot be written or read.
void SaveCarPreset(const std::string& strCarCode, std::uint8_t bytEngine, std::uint8_t bytTurbo,
                   std::uint8_t bytCylinder, float sngEngineCC, float sngHP, float sngTorque,
                   float sngPowerband, std::uint8_t bytDriveTrain, const std::string& strComment,
                   const std::string& path);
CarPresetFile LoadCarPreset(const std::string& path);

} // namespace mod_LFS
