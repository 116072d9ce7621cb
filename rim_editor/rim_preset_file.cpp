#include "rim_editor/rim_preset_file.h"

namespace mod_LFS {

void SaveRimPreset(const RimPreset& intRims, const std::string& path) {
    WriteFileStart(path, EncodeRimPreset(intRims));
}

RimPreset LoadRimPreset(const std::string& path) {
    return DecodeRimPreset(ReadFileStart(path, kRimPresetBytes));
}

} // namespace mod_LFS
