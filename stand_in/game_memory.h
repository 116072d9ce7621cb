#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The game's memory. One static block that the link options place over the game's addresses;
// other programs read and write it at any moment through the process functions.
namespace game_memory {

// The selected car's code: three bytes, NULs included.
inline constexpr std::size_t kCarCodeLength = 3;

// The game addresses held: from First() up to, not including, End().
std::uint64_t First();
std::uint64_t End();
bool Holds(std::uint64_t address, std::size_t size);

// Each access throws std::out_of_range for memory that is not held.
std::string ReadBytes(std::uint32_t address, std::size_t size);
void WriteBytes(std::uint32_t address, std::string_view bytes);
float ReadSingle(std::uint32_t address);
void WriteSingle(std::uint32_t address, float value);
std::uint8_t ReadByte(std::uint32_t address);
void WriteByte(std::uint32_t address, std::uint8_t value);

} // namespace game_memory
