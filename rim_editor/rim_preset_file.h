#pragma once

#include "preset_files/preset_file.h"
#include "rim_editor/rim_preset.h"

#include <string>

namespace mod_LFS {

struct RimPresetFile {
    RimPreset preset;
    bool complete = false; // the file held the whole record
};

// Both throw PresetFileError when the file cannot be written or read.
void SaveRimPreset(const RimPreset& intRims, const std::string& path);
RimPresetFile LoadRimPreset(const std::string& path);

} // namespace mod_LFS
