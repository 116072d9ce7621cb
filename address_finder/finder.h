#pragma once

#include "address_finder/game_image.h"
#include "address_finder/known_values.h"
#include "address_finder/settings_text.h"
#include "address_finder/snapshot_search.h"
#include "platform/result.h"
#include "settings/profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace address_finder {

// One search for a new game build's addresses: the running game's image against the build that
// a Settings.ini describes. It reads the game and the file, and writes neither. Nothing it meets
// (a file or a game that cannot be read, memory that runs out) leaves it but as a refusal. Its
// texts for the player, its paths and titles are UTF-8 (platform/text.h); the new file is in the
// old one's encoding.
class Finder {
  public:
    // Reads the file at settingsPath and the game of that process (0: none), and searches at once.
    Finder(std::string settingsPath, std::uint32_t gameProcessId);

    // Why nothing was found, or was found no more (the game ended while the car code was looked
    // for); empty while the search stands.
    const std::string& Refusal() const { return refusal_; }
    // How far the search for the car code's place has come; only when there is no refusal.
    CarCodeStatus CarCode() const;
    // Reads the places again after the player may have selected a car or changed it. While the
    // place is not found, the game's writable memory is read again for places that hold a car's
    // code by now, though not so often that it keeps the program busy.
    void LookAgain();

    // What was found, a line each; only when there is no refusal and the car code is found.
    std::vector<std::string> Summary() const;
    // Whether the new file can be named by this patch name; else why not: a file of the system's
    // code page has no place for some of its characters.
    platform::Result<void> TitleFits(const std::string& title) const;
    // The new file: the old one with the found addresses and the new patch name, which TitleFits
    // accepts.
    std::string NewSettings(const std::string& title) const;
    // After the new file was written at settingsPath: adds the values read at the new addresses
    // of every car found to the known values beside it, under the build that the new file names,
    // in one step. Gives the line that says what became of them; what keeps them from being
    // written (a file that cannot be read or replaced, or that would grow longer than any file of
    // known values, a game that Pitwright wrote into) is said there, and undoes nothing.
    std::string SaveKnownValues(const std::string& settingsPath, const std::string& title) const;
    std::string OldTitle() const;

  private:
    void Search(std::uint32_t gameProcessId);
    void ReadKnownCars();
    void Look();
    void LookForNewPlaces();
    std::uint32_t CarCodeAddress() const;
    bool Utf8File() const;
    std::string Utf8FromFileText(const std::string& text) const;
    std::string FileTextFromUtf8(const std::string& text) const;
    std::string LookupText(const std::string& text) const;
    std::string NewSettingsText(const std::string& title) const;
    std::vector<KnownCar> ValuesFound() const;

    std::string settingsPath_;
    std::string refusal_;
    std::optional<GameImage> game_;
    Snapshot snapshot_;
    // The file as a settings::Profile reads it, and the encoding that the new file is written in.
    std::string oldText_;
    settings::FileEncoding encoding_ = settings::FileEncoding::CodePage;
    PreviousBuild previous_;
    std::vector<KnownCar> knownCars_; // of the previous build
    // Why the known values beside the file could not be read; empty when they could, or when
    // there are none.
    std::string knownValuesUnread_;
    std::optional<FoundAddresses> found_;
    // When the writable memory may be read again, in GetTickCount64's milliseconds.
    std::uint64_t nextLookForNewPlaces_ = 0;
};

} // namespace address_finder
