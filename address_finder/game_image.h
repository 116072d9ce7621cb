#pragma once

#include "address_finder/snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>

namespace address_finder {

// The game whose window is found, opened with the rights to read its memory and nothing more:
// finding addresses never writes to the game.
class GameImage {
  public:
    // The game of the window titled "Live for Speed"; nullopt with the reason when there is none
    // or it cannot be opened.
    static std::optional<GameImage> Open(std::string& why);
    ~GameImage();
    GameImage(GameImage&& other) noexcept;
    GameImage(const GameImage&) = delete;
    GameImage& operator=(const GameImage&) = delete;
    GameImage& operator=(GameImage&& other) noexcept;

    // The committed, readable regions of the game's executable image, each read whole; nullopt
    // with the reason when the image cannot be found or read.
    std::optional<Snapshot> TakeSnapshot(std::string& why) const;
    // The 3 bytes of a car code at address as they are now; zeros where they cannot be read.
    std::string ReadCarCode(std::uint32_t address) const;
    // False once the game has ended.
    bool Running() const;

  private:
    explicit GameImage(HANDLE process) : process_(process) {}

    HANDLE process_;
};

} // namespace address_finder
