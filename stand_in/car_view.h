#pragma once

#include "stand_in/game_setup.h"

#include <span>
#include <string>
#include <string_view>

// The text the window shows for the selected car, whose code the game keeps at carCodeAddress:
// its values as they stand in the game memory now, so that another program's writes show at the
// next refresh. Lines end in CR LF.
std::string DescribeCar(std::string_view code, std::uint32_t carCodeAddress,
                        std::span<const CarPlacement> placements);
