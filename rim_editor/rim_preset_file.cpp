#include "rim_editor/rim_preset_file.h"

namespace mod_LFS {

void SaveRimPreset(const RimPreset& intRims, const std::string& path) {
    WriteFileStart(path, EncodeRimPreset(intRims));
}

RimPresetFile LoadRimPreset(const std::string& path) {
    const auto bytes = ReadFileStart(path, kRimPresetBytes);
    return {DecodeRimPreset(bytes), bytes.size() == kRimPresetBytes};
}

} // namespace mod_LFS
