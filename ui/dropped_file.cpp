#include "ui/dropped_file.h"

#include <utility>

namespace ui {

namespace {

constexpr UINT kCountFiles = 0xFFFFFFFF;

std::string DroppedFile(HDROP drop, UINT index) {
    const UINT length = DragQueryFileA(drop, index, nullptr, 0);
    std::string path(length + 1, '\0');
    path.resize(DragQueryFileA(drop, index, path.data(), length + 1));
    return path;
}

bool HasExtension(const std::string& path, const std::string& extension) {
    return path.size() > extension.size() &&
           lstrcmpiA(path.c_str() + path.size() - extension.size(), extension.c_str()) == 0;
}

} // namespace

std::optional<std::string> OneDroppedFile(HDROP drop, const std::string& extension) {
    std::optional<std::string> file;
    if (DragQueryFileA(drop, kCountFiles, nullptr, 0) == 1) {
        std::string path = DroppedFile(drop, 0);
        if (HasExtension(path, extension)) file = std::move(path);
    }
    DragFinish(drop);
    return file;
}

} // namespace ui
