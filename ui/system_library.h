#pragma once

#include <windows.h>

namespace ui {

// A function of a system DLL that only some commands need (the file dialogs, a drop of files).
// Loaded at its first use rather than at start, the DLL and all it brings with it add nothing to
// the start-up or the memory of a run that never uses it. nullptr when Windows cannot load it;
// GetLastError says why.
template <typename Function> Function SystemFunction(const char* library, const char* name) {
    HMODULE module = GetModuleHandleA(library);
    if (!module) module = LoadLibraryA(library);
    if (!module) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace ui
