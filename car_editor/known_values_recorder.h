#pragma once

#include "address_finder/known_values.h"
#include "game_link/game_monitor.h"

#include <optional>
#include <string>
#include <vector>

namespace car_editor {

// Keeps in the known values' file beside Settings.ini the values of each car the first time the
// main window shows it on a game build that Settings.ini describes, before anything is written
// into it: never from a game process that Pitwright of this folder wrote into, in this run or an
// earlier one (game_link/written_games.h). The file is read once per attachment, and again only
// to add a car that is new to it.
class KnownValuesRecorder {
  public:
    // Before the window shows the selected car of the attached game.
    void BeforeShowing(const game_link::AttachmentState& state,
                       game_link::MonitorPlatform& platform);

  private:
    bool SameAttachment(const game_link::AttachmentState& state) const;
    bool Knows(const std::string& carCode) const;
    void ReadFileFor(const game_link::AttachmentState& state,
                     const address_finder::BuildName& build);

    // The attachment and build whose known cars were read from the file.
    game_link::ProcessHandle process_ = nullptr;
    std::uint32_t processId_ = 0;
    address_finder::BuildName build_;
    // The cars the file knows on build_, and every car tried since: a car is tried once per
    // attachment, whatever became of it, as the player may edit it at once.
    std::vector<address_finder::KnownCar> known_;
};

} // namespace car_editor
