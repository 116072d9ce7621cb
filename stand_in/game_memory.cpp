#include "stand_in/game_memory.h"

#include <array>
#include <bit>
#include <cstdio>
#include <stdexcept>

namespace game_memory {

namespace {

// Zero-initialised, so it lands in .bss and costs nothing in the file. Linked at image base
// 0x400000, the block starts just above the program's code and covers the game's addresses.
unsigned char g_memory[4u << 20];

// Another process writes here behind the compiler's back: every access goes through volatile.
volatile unsigned char* At(std::uint32_t address, std::size_t size) {
    if (!Holds(address, size)) {
        char message[80];
        std::snprintf(message, sizeof message, "game address %X (%zu bytes) is not held",
                      static_cast<unsigned>(address), size);
        throw std::out_of_range(message);
    }
    return g_memory + (address - First());
}

template <std::size_t N> std::array<unsigned char, N> Load(std::uint32_t address) {
    std::array<unsigned char, N> bytes{};
    volatile unsigned char* from = At(address, N);
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = from[i];
    return bytes;
}

template <std::size_t N>
void Store(std::uint32_t address, const std::array<unsigned char, N>& bytes) {
    volatile unsigned char* to = At(address, N);
    for (std::size_t i = 0; i < N; ++i)
        to[i] = bytes[i];
}

} // namespace

std::uint64_t First() {
    return reinterpret_cast<std::uintptr_t>(g_memory);
}

std::uint64_t End() {
    return First() + sizeof g_memory;
}

bool Holds(std::uint64_t address, std::size_t size) {
    return address >= First() && address + size <= End();
}

std::string ReadBytes(std::uint32_t address, std::size_t size) {
    volatile unsigned char* from = At(address, size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(from[i]);
    return bytes;
}

void WriteBytes(std::uint32_t address, std::string_view bytes) {
    volatile unsigned char* to = At(address, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        to[i] = static_cast<unsigned char>(bytes[i]);
}

float ReadSingle(std::uint32_t address) {
    return std::bit_cast<float>(Load<4>(address));
}

void WriteSingle(std::uint32_t address, float value) {
    Store(address, std::bit_cast<std::array<unsigned char, 4>>(value));
}

std::uint8_t ReadByte(std::uint32_t address) {
    return Load<1>(address)[0];
}

void WriteByte(std::uint32_t address, std::uint8_t value) {
    Store<1>(address, {value});
}

} // namespace game_memory
