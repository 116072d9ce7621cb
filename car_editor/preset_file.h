#pragma once

#include "car_editor/car_preset.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace mod_LFS {

// A preset file that could not be opened, read or written, with the system's reason.
class PresetFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// At most maxBytes from the first byte of the file.
std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::size_t maxBytes);
// Writes from the first byte, creating the file if need be; a longer file keeps its tail.
void WriteFileStart(const std::string& path, std::span<const std::uint8_t> bytes);

void SaveCarPreset(const std::string& strCarCode, std::uint8_t bytEngine, std::uint8_t bytTurbo,
                   std::uint8_t bytCylinder, float sngEngineCC, float sngHP, float sngTorque,
                   float sngPowerband, std::uint8_t bytDriveTrain, const std::string& strComment,
                   const std::string& path);
CarPresetFile LoadCarPreset(const std::string& path);

} // namespace mod_LFS
