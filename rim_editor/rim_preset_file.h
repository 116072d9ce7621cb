#pragma once

#include "preset_files/preset_file.h"
#include "rim_editor/rim_preset.h"

#include <string>

namespace mod_LFS {

// Both throw PresetFileError when the file cannot be written or read.
void SaveRimPreset(const RimPreset& intRims, const std::string& path);
RimPreset LoadRimPreset(const std::string& path);

} // namespace mod_LFS
