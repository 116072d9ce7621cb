#pragma once

#include "car_editor/main_controls.h"
#include "rim_editor/rim_controls.h"

#include <ostream>

// A control in a test's failure message: its id.
namespace car_editor {
inline std::ostream& operator<<(std::ostream& out, MainControl control) {
    return out << "control " << static_cast<int>(control);
}
} // namespace car_editor

namespace rim_editor {
inline std::ostream& operator<<(std::ostream& out, RimControl control) {
    return out << "control " << static_cast<int>(control);
}
} // namespace rim_editor
