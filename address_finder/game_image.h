#pragma once

#include "address_finder/snapshot.h"
#include "platform/owned_handle.h"
#include "platform/result.h"

#include <cstdint>
#include <string>
#include <utility>

namespace address_finder {

// The game, opened with the rights to read its memory and nothing more: finding addresses never
// writes to the game.
class GameImage {
  public:
    // The process of a window titled "Live for Speed", 0 when there is none: the game for the
    // command line, which has no main window that holds one.
    static std::uint32_t ShownGameProcessId();
    // The game of that process, or why not: there is none (process id 0), or it cannot be
    // opened.
    static platform::Result<GameImage> Open(std::uint32_t processId);

    enum class Regions { All, Writable };
    // The committed, readable regions of the game's executable image (of them, the writable ones
    // only, where the game keeps what changes), each read whole; or why not: the image cannot be
    // found or read, or a region is more than this program can hold.
    platform::Result<Snapshot> TakeSnapshot(Regions regions) const;
    // The 3 bytes of a car code at address as they are now; zeros where they cannot be read.
    std::string ReadCarCode(std::uint32_t address) const;
    // False once the game has ended.
    bool Running() const;
    // Whether Pitwright of this folder wrote into this game process (game_link/written_games.h):
    // its values may then be Pitwright's and not the game's own.
    bool WrittenByPitwright() const;

  private:
    explicit GameImage(platform::OwnedHandle process) : process_(std::move(process)) {}

    platform::OwnedHandle process_;
};

} // namespace address_finder
