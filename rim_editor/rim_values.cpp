#include "rim_editor/rim_values.h"

#include "car_editor/value_text.h"

#include <algorithm>
#include <cmath>

namespace rim_editor {

std::string RimKey(int index) {
    return "Offset_Rims" + std::to_string(index + 1);
}

int SliderValue(float gameValue) {
    if (std::isnan(gameValue)) return kSliderMin;
    float limited =
        std::clamp(gameValue, static_cast<float>(kSliderMin), static_cast<float>(kSliderMax));
    // The default rounding mode, which nothing in the program changes, rounds ties to even.
    return static_cast<int>(std::nearbyint(limited));
}

bool SliderShowsExactly(float gameValue) {
    // NaN fails every comparison, and so lies outside the range.
    return gameValue >= kSliderMin && gameValue <= kSliderMax && std::trunc(gameValue) == gameValue;
}

std::string UnshownValueProblem(int index, float gameValue, std::string_view decimalSeparator) {
    return "Option " + std::to_string(index + 1) + ": the game's value " +
           car_editor::ValueText(gameValue, decimalSeparator) + " is not a whole number from " +
           std::to_string(kSliderMin) + " to " + std::to_string(kSliderMax) + ".";
}

} // namespace rim_editor
