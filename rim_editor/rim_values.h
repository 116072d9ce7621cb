#pragma once

#include <string>

namespace rim_editor {

inline constexpr int kRimCount = 29;
inline constexpr int kSliderMin = 0, kSliderMax = 24;

// The settings key of rim value index 0 to 28: "Offset_Rims1" to "Offset_Rims29".
std::string RimKey(int index);

// The slider position for a rim value read from the game: the nearest whole number, ties to the
// even one, limited to the slider's range; NaN gives 0.
int SliderValue(float gameValue);

} // namespace rim_editor
