// Linked into the game stand-in to make big_stand_in.exe, the game that the benchmark's second
// address finder row runs against: 60 MiB more of its image, filled with noise before the program
// starts, so that with the stand-in's own 4 MiB of game memory the search reads and looks through
// 64 MiB, as a real game's image is tens of MiB.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Visible outside this file, so that nothing drops it as unread. Linked after the stand-in's game
// memory, which has to stay over the game's addresses.
extern unsigned char g_noise[60u << 20];
unsigned char g_noise[60u << 20];

namespace {

// xorshift64: fast, and the same noise at every start.
[[maybe_unused]] const bool g_filled = [] {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (std::size_t offset = 0; offset < sizeof g_noise; offset += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(g_noise + offset, &state, sizeof state);
    }
    return true;
}();

} // namespace
