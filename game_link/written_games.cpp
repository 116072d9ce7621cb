#include "game_link/written_games.h"

#include "files/file_access.h"
#include "files/folder_lock.h"
#include "game_link/game_memory.h"
#include "platform/owned_handle.h"
#include "platform/text.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace game_link {

namespace {

using game_memory::g_processApi;

// Far more than the lines of the games that run at once.
constexpr std::size_t kLongestFile = 1024 * 1024;

constexpr std::string_view kComment =
    "; The game processes that Pitwright wrote into, whose values are not kept as known values:\r\n"
    "; a process id and the process's start time on each line.\r\n";

std::string FilePath() {
    return settings::ProgramFolder() + "\\" + std::string(kWrittenGamesFileName);
}

// The processes noted by this run, which the file may not have taken.
std::vector<GameProcess>& NotedThisRun() {
    static std::vector<GameProcess> noted;
    return noted;
}

bool Contains(const std::vector<GameProcess>& games, const GameProcess& game) {
    return std::ranges::find(games, game) != games.end();
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Each line "id start-time"; any other line is no game.
std::vector<GameProcess> Parse(std::string_view text) {
    std::vector<GameProcess> games;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        const auto id = Number(line.substr(0, blank));
        const auto start = Number(line.substr(blank + 1));
        if (id && start && *id <= UINT32_MAX)
            games.push_back({static_cast<std::uint32_t>(*id), *start});
    }
    return games;
}

std::string Format(const std::vector<GameProcess>& games) {
    std::string text(kComment);
    for (const GameProcess& game : games)
        text += std::to_string(game.id) + " " + std::to_string(game.startTime) + "\r\n";
    return text;
}

// The processes in the file; none when there is no file; nullopt when it cannot be read.
std::optional<std::vector<GameProcess>> ReadFile() {
    const std::wstring path = platform::WideFromUtf8(FilePath());
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
        return std::vector<GameProcess>{};
    try {
        const std::vector<std::uint8_t> bytes = files::ReadFileStart(FilePath(), kLongestFile);
        return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

// A process that Windows says is gone, or that is another one of the same id. One that it does
// not let this program look at may still run: it stays.
bool Ended(const GameProcess& game) {
    const platform::OwnedHandle process(
        g_processApi.OpenProcess(game_memory::kQueryAccess, FALSE, game.id),
        g_processApi.CloseHandle);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    const std::optional<GameProcess> now = IdentifyGame(process.get());
    return (now && now->startTime != game.startTime) ||
           g_processApi.WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

// Under the folder's lock, so that the file keeps the notes of every Pitwright of the folder.
void AddToFile(const GameProcess& game) {
    const files::FolderLock lock(settings::ProgramFolder());
    if (!lock.Held()) return;
    std::optional<std::vector<GameProcess>> games = ReadFile();
    if (!games) return;
    std::erase_if(*games, [&](const GameProcess& other) { return other != game && Ended(other); });
    if (!Contains(*games, game)) games->push_back(game);
    const std::string text = Format(*games);
    try {
        files::WriteWholeFile(
            FilePath(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const files::FileError&) {
        // Kept for this run only: see NoteWriteInto.
    }
}

} // namespace

std::optional<GameProcess> IdentifyGame(HANDLE process) {
    const DWORD id = g_processApi.GetProcessId(process);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (id == 0 || !g_processApi.GetProcessTimes(process, &created, &exited, &kernel, &user))
        return std::nullopt;
    return GameProcess{id, std::uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime};
}

void NoteWriteInto(HANDLE process) {
    const std::optional<GameProcess> game = IdentifyGame(process);
    if (!game || Contains(NotedThisRun(), *game)) return;
    NotedThisRun().push_back(*game);
    AddToFile(*game);
}

bool WrittenInto(HANDLE process) {
    const std::optional<GameProcess> game = IdentifyGame(process);
    if (!game) return true;
    if (Contains(NotedThisRun(), *game)) return true;
    const std::optional<std::vector<GameProcess>> games = ReadFile();
    return !games || Contains(*games, *game);
}

} // namespace game_link
