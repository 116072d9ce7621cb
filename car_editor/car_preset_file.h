#pragma once

#include "car_editor/car_preset.h"
#include "files/file_access.h"

#include <cstdint>
#include <string>

namespace car_editor {

// Both throw files::FileError when the file cannot be written or read.
void SaveCarPreset(const CarPreset& preset, const std::string& path);
CarPresetFile LoadCarPreset(const std::string& path);

} // namespace car_editor
