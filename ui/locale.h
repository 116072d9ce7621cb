#pragma once

#include <string>

namespace ui {

// The user's decimal separator, asked afresh so that a change of locale is followed.
std::string DecimalSeparator();

} // namespace ui
