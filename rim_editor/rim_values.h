#pragma once

#include <string>
#include <string_view>

namespace rim_editor {

inline constexpr int kRimCount = 29;
inline constexpr int kSliderMin = 0, kSliderMax = 24;

// The settings key of rim value index 0 to 28: "Offset_Rims1" to "Offset_Rims29".
std::string RimKey(int index);

// The slider position for a rim value read from the game: the nearest whole number, ties to the
// even one, limited to the slider's range; NaN gives 0.
int SliderValue(float gameValue);

// Whether the slider shows a rim value read from the game exactly: a whole number from 0 to 24.
// Negative zero counts as 0, which it equals and shows as.
bool SliderShowsExactly(float gameValue);

// Why a row whose game value the slider cannot show, and which the player has not set, cannot
// be kept in a preset: "Option 2: the game's value 2.5 is not a whole number from 0 to 24."
std::string UnshownValueProblem(int index, float gameValue, std::string_view decimalSeparator);

} // namespace rim_editor
