#include "tests/win/stand_in_memory.h"

#include "game_link/mod_LFS.h"
#include "settings/mod_INI.h"
#include "ui/controls.h"

std::string Setting(const std::string& section, const std::string& key) {
    return mod_INI::ReadIni(section, key, StandInProcess::binFolder() + "\\Settings.ini");
}

std::string Number(const std::string& whole, const std::string& fraction) {
    return whole + ui::DecimalSeparator() + fraction;
}

GameMemory::GameMemory(const StandInProcess& game)
    : process_(OpenProcess(mod_LFS::kProcessAccess, FALSE, game.processId()), CloseHandle) {}

float GameMemory::single(const std::string& car, const std::string& key) const {
    return mod_LFS::ReadSingle(Setting(car, key), process_.get());
}

std::uint8_t GameMemory::byte(const std::string& car, const std::string& key) const {
    return mod_LFS::ReadByte(Setting(car, key), process_.get());
}

void GameMemory::writeSingle(const std::string& car, const std::string& key, float value) const {
    mod_LFS::WriteSingle(Setting(car, key), value, process_.get());
}
