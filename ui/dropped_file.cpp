#include "ui/dropped_file.h"

#include "platform/ascii_case.h"
#include "platform/text.h"
#include "ui/system_library.h"

#include <string_view>
#include <utility>

namespace ui {

namespace {

constexpr UINT kCountFiles = 0xFFFFFFFF;

// shell32, which a drop needs, is large: it is loaded with the first drop, not at start. The
// system that delivers a drop has it at hand.
UINT QueryDroppedFile(HDROP drop, UINT index, wchar_t* path, UINT size) {
    static const auto query =
        SystemFunction<decltype(&DragQueryFileW)>("shell32.dll", "DragQueryFileW");
    return query ? query(drop, index, path, size) : 0;
}

std::string DroppedFile(HDROP drop, UINT index) {
    const UINT length = QueryDroppedFile(drop, index, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(QueryDroppedFile(drop, index, path.data(), length + 1));
    return platform::Utf8FromWide(path);
}

// The extension is ASCII, and no byte of a UTF-8 sequence is an ASCII letter.
bool HasExtension(std::string_view path, std::string_view extension) {
    return path.size() > extension.size() &&
           platform::SameIgnoringAsciiCase(path.substr(path.size() - extension.size()), extension);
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
