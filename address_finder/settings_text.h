#pragma once

#include "platform/result.h"
#include "settings/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace address_finder {

struct FoundAddresses;

// One address of a car section: the key (an index into AddressKeys()) and the address it gives.
struct CarAddress {
    std::size_t key = 0;
    std::uint32_t address = 0;

    bool operator==(const CarAddress&) const = default;
};

// A car section as the program reads it.
struct CarSection {
    std::string section; // the section's name, which is the car's code
    std::string name;    // its Name; "0" (also when missing) means the car is not supported
    std::vector<CarAddress> addresses; // the addresses present, in the order of AddressKeys()
    std::string fault; // why the section cannot be searched for (a bad address); empty if it can
    // The Name of a section that an earlier search left out ("0" when none): the program does not
    // read it, and a later search that finds the car gives it its name back.
    std::string formerName = "0";

    bool Supported() const { return name != "0"; }
};

// The previous game build, as its Settings.ini describes it.
struct PreviousBuild {
    std::uint32_t versionOffset = 0;
    std::string versionTitle;
    std::uint32_t carCodeOffset = settings::kDefaultCarCodeAddress;
    std::vector<CarSection> cars; // every section but Settings, in the file's order
};

// Reads Settings.ini as the game link's lookups read it: through settings::Profile, which reads
// as Windows' profile lookup does. The cars are the sections that a lookup reaches, but Settings.
// Gives the file's build, or the one line that tells the player why it cannot serve, in the
// file's own encoding, as it quotes the file.
platform::Result<PreviousBuild> ParseSettings(std::string_view text);

// The new file: the old one line for line, with every address of a found car moved, each car left
// out marked unsupported (Name=0, its old addresses kept for a later search, its name kept as
// FormerName), a car found again named by its FormerName (that line removed), VersionOffset,
// CarCodeOffset and VersionTitle set, and a first comment line naming the file it was made from
// and that file's patch. Each value changes on the line that the lookup takes it from, and a key
// that is missing is added to the section that the lookup reads; no other line changes. Added
// lines end as the file's lines do. Texts are in the file's own encoding.
std::string RewriteSettings(const std::string& oldText, const FoundAddresses& found,
                            std::uint32_t carCodeAddress, const std::string& newTitle,
                            const std::string& madeFrom);

// The first name that `exists` says is free for keeping the old file: Settings-<title>.ini, then
// Settings-<title>-2.ini and upwards. Characters that no Windows file name may hold become '_';
// an empty title is "old".
std::string BackupName(const std::string& oldTitle,
                       const std::function<bool(const std::string&)>& exists);

// An address as Settings.ini writes it: upper-case hexadecimal digits, no prefix.
std::string AddressText(std::uint32_t address);

} // namespace address_finder
