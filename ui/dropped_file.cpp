#include "ui/dropped_file.h"

#include "ui/system_library.h"

#include <utility>

namespace ui {

namespace {

constexpr UINT kCountFiles = 0xFFFFFFFF;

// shell32, which a drop needs, is large: it is loaded with the first drop, not at start. The
// system that delivers a drop has it at hand.
UINT QueryDroppedFile(HDROP drop, UINT index, char* path, UINT size) {
    static const auto query =
        SystemFunction<decltype(&DragQueryFileA)>("shell32.dll", "DragQueryFileA");
    return query ? query(drop, index, path, size) : 0;
}

std::string DroppedFile(HDROP drop, UINT index) {
    const UINT length = QueryDroppedFile(drop, index, nullptr, 0);
    std::string path(length + 1, '\0');
    path.resize(QueryDroppedFile(drop, index, path.data(), length + 1));
    return path;
}

bool HasExtension(const std::string& path, const std::string& extension) {
    return path.size() > extension.size() &&
           lstrcmpiA(path.c_str() + path.size() - extension.size(), extension.c_str()) == 0;
}

} // namespace

void FinishDrop(HDROP drop) {
    static const auto finish = SystemFunction<decltype(&DragFinish)>("shell32.dll", "DragFinish");
    if (finish) finish(drop);
}

std::optional<std::string> OneDroppedFile(HDROP drop, const std::string& extension) {
    std::optional<std::string> file;
    if (QueryDroppedFile(drop, kCountFiles, nullptr, 0) == 1) {
        std::string path = DroppedFile(drop, 0);
        if (HasExtension(path, extension)) file = std::move(path);
    }
    FinishDrop(drop);
    return file;
}

} // namespace ui
