/*
 * Stores and reads presets as bare records; a short file still decodes, and only the byte count
 * marks it incomplete.
 */
#include "rim_editor/rim_preset_file.h"

namespace rim_editor {

void SaveRimPreset(const RimPreset& rims, const std::string& path) {
    files::WriteFileStart(path, EncodeRimPreset(rims));
}

RimPresetFile LoadRimPreset(const std::string& path) {
    const auto bytes = files::ReadFileStart(path, kRimPresetBytes);
    return {DecodeRimPreset(bytes), bytes.size() == kRimPresetBytes};
}

} // namespace rim_editor
