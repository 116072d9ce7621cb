#pragma once

#include "address_finder/snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>

namespace address_finder {

// The game, opened with the rights to read its memory and nothing more: finding addresses never
// writes to the game.
class GameImage {
  public:
    // The process of a window titled "Live for Speed", 0 when there is none: the game for the
    // command line, which has no main window that holds one.
    static std::uint32_t ShownGameProcessId();
    // The game of that process; nullopt with the reason when there is none (process id 0) or it
    // cannot be opened.
    static std::optional<GameImage> Open(std::uint32_t processId, std::string& why);
    ~GameImage();
    GameImage(GameImage&& other) noexcept;
    GameImage(const GameImage&) = delete;
    GameImage& operator=(const GameImage&) = delete;
    GameImage& operator=(GameImage&& other) noexcept;

    enum class Regions { All, Writable };
    // The committed, readable regions of the game's executable image (of them, the writable ones
    // only, where the game keeps what changes), each read whole; nullopt with the reason when the
    // image cannot be found or read, or a region is more than this program can hold.
    std::optional<Snapshot> TakeSnapshot(std::string& why, Regions regions) const;
    // The 3 bytes of a car code at address as they are now; zeros where they cannot be read.
    std::string ReadCarCode(std::uint32_t address) const;
    // False once the game has ended.
    bool Running() const;

  private:
    explicit GameImage(HANDLE process) : process_(process) {}

    HANDLE process_;
};

} // namespace address_finder
