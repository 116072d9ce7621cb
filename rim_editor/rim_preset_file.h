#pragma once

#include "files/file_access.h"
#include "rim_editor/rim_preset.h"

#include <string>

namespace rim_editor {

struct RimPresetFile {
    RimPreset preset;
    bool complete = false; // the file held the whole record
};

// Both throw files::FileError when the file cannot be written or read.
void SaveRimPreset(const RimPreset& rims, const std::string& path);
RimPresetFile LoadRimPreset(const std::string& path);

} // namespace rim_editor
