#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <windows.h>

namespace game_link {

// The game processes that Pitwright wrote into, kept beside Settings.ini in Pitwright's folder:
// the values that such a game holds may be Pitwright's and not the game's own, and are never kept
// as known values, by this run or a later one of this folder.
inline constexpr std::string_view kWrittenGamesFileName = "WrittenGames.ini";

// A process as no other process is: Windows gives a process id to another process once the first
// has ended, so the id goes with the time the process started.
struct GameProcess {
    std::uint32_t id = 0;
    std::uint64_t startTime = 0; // FILETIME's 100 ns since 1601

    bool operator==(const GameProcess&) const = default;
};

// The process of a handle with query rights; nullopt when Windows does not tell.
std::optional<GameProcess> IdentifyGame(HANDLE process);

// Before a write reaches the game: notes its process, unless this run did already. The file is
// read, the processes that no longer run (with their start time) are dropped from it, and it is
// replaced, under the folder's lock. A note that the file cannot take is kept for this run only:
// a write is the player's command, which a folder that may not be written does not stop.
void NoteWriteInto(HANDLE process);

// Whether Pitwright of this folder wrote into the game, in this run or an earlier one; also when
// it cannot be told (the process or the file cannot be read), as values that may not be the
// game's own must not be kept.
bool WrittenInto(HANDLE process);

} // namespace game_link
