#pragma once

// The stand-in's memory as the end-to-end tests see it: through the game link, at the addresses
// that the default Settings.ini next to both programs gives.
#include "tests/win/stand_in_process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

// A value of the default Settings.ini: it places the stand-in's cars, and tells Pitwright where
// to find them.
std::string Setting(const std::string& section, const std::string& key);
// The car sections of the default Settings.ini.
std::vector<std::string> SupportedCars();

// A number as the user's locale writes it.
std::string Number(const std::string& whole, const std::string& fraction);

// An address as Settings.ini writes it: hexadecimal, upper case, no prefix.
std::string Hex(std::uint32_t address);

// The stand-in's memory read at addresses, without the game link.
class RawMemory {
  public:
    explicit RawMemory(const StandInProcess& game);

    // Throws unless the stand-in gave every byte.
    std::string bytes(std::uint32_t address, std::size_t size) const;
    float single(std::uint32_t address) const;

  private:
    std::unique_ptr<void, decltype(&CloseHandle)> process_;
};

class GameMemory {
  public:
    explicit GameMemory(const StandInProcess& game);

    float single(const std::string& car, const std::string& key) const;
    std::uint8_t byte(const std::string& car, const std::string& key) const;
    void writeSingle(const std::string& car, const std::string& key, float value) const;

  private:
    std::unique_ptr<void, decltype(&CloseHandle)> process_;
};
