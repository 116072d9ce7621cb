#include "rim_editor/rim_values.h"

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

} // namespace rim_editor
