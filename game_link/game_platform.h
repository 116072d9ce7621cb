/*
 * Declares the MonitorPlatform that works on the real system; TimerTick sees only the base class,
 * so another implementation can take its place.
 */
#pragma once

#include "game_link/game_monitor.h"

namespace game_link {

// The game monitor's questions, answered by Windows and Settings.ini.
class WindowsGamePlatform : public MonitorPlatform {
  public:
    WindowId FindGameWindow() override;
    std::uint32_t WindowProcessId(WindowId window) override;
    // A handle that is not null must be given back through CloseProcess, as Detach does.
    ProcessHandle OpenGameProcess(std::uint32_t processId) override;
    void CloseProcess(ProcessHandle process) override;
    bool StillShown(ProcessHandle process, std::uint32_t processId) override;
    // Lets the AddressError of a bad VersionOffset through to CheckGame, which words the message.
    bool CheckGameVersion(ProcessHandle process) override;
    std::string ReadCarCode(ProcessHandle process, std::uint32_t address) override;
    settings::FileStamp SettingsStamp() override;
    std::string LookupSetting(const std::string& key) override;
    std::string LookupCarSetting(const std::string& car, const std::string& key) override;
    platform::Result<void> SettingsFileReadable() override;
};

} // namespace game_link
