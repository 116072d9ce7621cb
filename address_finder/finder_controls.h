#pragma once

// Control ids of the address finder's window, shared with the tests that drive it.
namespace address_finder {

enum class FinderControl : int {
    Explanation = 600,
    Status,
    Summary,
    TitleLabel,
    TitleBox,
    SaveButton,
    CloseButton,
};

} // namespace address_finder
