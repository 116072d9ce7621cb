#include "tests/win/stand_in_memory.h"

#include "game_link/game_memory.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <cstring>
#include <gtest/gtest.h>

std::string Setting(const std::string& section, const std::string& key) {
    return settings::Lookup(section, key, StandInProcess::binFolder() + "\\Settings.ini");
}

std::string Number(const std::string& whole, const std::string& fraction) {
    return whole + ui::DecimalSeparator() + fraction;
}

GameMemory::GameMemory(const StandInProcess& game)
    : process_(OpenProcess(game_memory::kProcessAccess, FALSE, game.processId()), CloseHandle) {}

float GameMemory::single(const std::string& car, const std::string& key) const {
    return game_memory::ReadSingle(Setting(car, key), process_.get());
}

std::uint8_t GameMemory::byte(const std::string& car, const std::string& key) const {
    return game_memory::ReadByte(Setting(car, key), process_.get());
}

void GameMemory::writeSingle(const std::string& car, const std::string& key, float value) const {
    const platform::Result<void> written =
        game_memory::WriteSingle(Setting(car, key), value, process_.get());
    EXPECT_TRUE(written) << car << " " << key << ": " << (written ? "" : written.Reason());
}

std::vector<std::string> SupportedCars() {
    char sections[4096];
    const DWORD length = GetPrivateProfileSectionNamesA(
        sections, sizeof sections, (StandInProcess::binFolder() + "\\Settings.ini").c_str());
    std::vector<std::string> cars;
    for (const char* section = sections; section < sections + length;
         section += std::strlen(section) + 1)
        if (std::string(section) != "Settings") cars.emplace_back(section);
    return cars;
}
