#pragma once

#include "ui/controls.h"

#include <windows.h>

namespace ui {

// A panel with a caption: a container for controls that passes their notifications to its parent.
HWND CreatePanel(HWND parent, int id, const char* caption, Twips rect);

} // namespace ui
