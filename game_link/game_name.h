#pragma once

#include <string_view>

namespace game_link {

// The game names itself "Live for Speed": in the title of its window, by which Pitwright finds
// it, and in its program, where the 14 bytes of the name at a build's VersionOffset tell that
// build. Made from a literal, its data() ends with a NUL, as the window calls want.
inline constexpr std::string_view kGameName = "Live for Speed";

} // namespace game_link
