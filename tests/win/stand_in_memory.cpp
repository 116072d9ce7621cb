#include "tests/win/stand_in_memory.h"

#include "game_link/game_memory.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/locale.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

std::string Setting(const std::string& section, const std::string& key) {
    return settings::Lookup(section, key, StandInProcess::binFolder() + "\\Settings.ini");
}

std::string Number(const std::string& whole, const std::string& fraction) {
    return whole + ui::DecimalSeparator() + fraction;
}

std::string Hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(address));
    return text;
}

RawMemory::RawMemory(const StandInProcess& game)
    : process_(OpenProcess(PROCESS_VM_READ, FALSE, game.processId()), CloseHandle) {
    if (!process_) throw std::runtime_error("cannot open the stand-in");
}

std::string RawMemory::bytes(std::uint32_t address, std::size_t size) const {
    std::string bytes(size, '\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_.get(), reinterpret_cast<LPCVOID>(std::uintptr_t{address}),
                           bytes.data(), size, &read) ||
        read != size)
        throw std::runtime_error("cannot read the stand-in at " + Hex(address));
    return bytes;
}

float RawMemory::single(std::uint32_t address) const {
    // bit_cast needs a source of exactly the float's size, hence the array. The bytes keep the
    // order they have in memory: 00 00 80 3F gives 1.0.
    std::array<char, sizeof(float)> bytes{};
    std::memcpy(bytes.data(), this->bytes(address, bytes.size()).data(), bytes.size());
    return std::bit_cast<float>(bytes);
}

GameMemory::GameMemory(const StandInProcess& game)
    : process_(OpenProcess(game_memory::kProcessAccess, FALSE, game.processId()), CloseHandle) {}

float GameMemory::single(const std::string& car, const std::string& key) const {
    return game_memory::ReadSingle(Setting(car, key), process_.get());
}

std::uint8_t GameMemory::byte(const std::string& car, const std::string& key) const {
    return game_memory::ReadValueBytes(Setting(car, key), 1, process_.get())[0];
}

void GameMemory::writeSingle(const std::string& car, const std::string& key, float value) const {
    const platform::Result<void> written =
        game_memory::WriteSingle(Setting(car, key), value, process_.get());
    // A failed write marks the test as failed but lets it go on.
    EXPECT_TRUE(written) << car << " " << key << ": " << (written ? "" : written.Reason());
}

std::vector<std::string> SupportedCars() {
    char sections[4096];
    const DWORD length = GetPrivateProfileSectionNamesA(
        sections, sizeof sections, (StandInProcess::binFolder() + "\\Settings.ini").c_str());
    std::vector<std::string> cars;
    // The names stand one after another, each ended by a NUL: for Settings and FZR the pointer
    // goes from offset 0 to 9 and then to 13, where the loop ends.
    for (const char* section = sections; section < sections + length;
         section += std::strlen(section) + 1)
        if (std::string(section) != "Settings") cars.emplace_back(section);
    return cars;
}
