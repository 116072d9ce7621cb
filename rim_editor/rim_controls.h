#pragma once

// Control ids of the rim editor window, shared with the tests that drive it.
namespace rim_editor {

enum class RimControl : int {
    Panel = 200,
    ApplyButton,
    SaveButton,
    LoadButton,
    StockButton,
    FirstSlider = 300,
    FirstValueLabel = 400,
    FirstRowLabel = 500,
};

// The controls of row i (0 to 28), whose caption is "Option i+1:".
constexpr RimControl Slider(int row) {
    return static_cast<RimControl>(static_cast<int>(RimControl::FirstSlider) + row);
}
constexpr RimControl ValueLabel(int row) {
    return static_cast<RimControl>(static_cast<int>(RimControl::FirstValueLabel) + row);
}
constexpr RimControl RowLabel(int row) {
    return static_cast<RimControl>(static_cast<int>(RimControl::FirstRowLabel) + row);
}
// The row of a slider's control id.
constexpr int SliderRow(int sliderId) {
    return sliderId - static_cast<int>(RimControl::FirstSlider);
}

} // namespace rim_editor
