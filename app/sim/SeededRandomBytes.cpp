// A seeded replacement for the crypto library's random source, for the simulator only.
#include "app/sim/SeededRandomBytes.h"

#include <sodium.h>

#include <cstring>
#include <random>

namespace ludo::sim {

namespace {

// Feeds libsodium from one process-wide generator, so equal seeds and equal order of draws give
// equal bytes.
std::mt19937_64& stream() {
    static std::mt19937_64 s(1);
    return s;
}

const char* name() { return "ludo-sim seeded"; }

std::uint32_t random32() { return static_cast<std::uint32_t>(stream()() >> 32); }

// Whole words, then the rest: size 13 copies 8 bytes, then 5.
void fill(void* const out, const size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = stream()();
        std::memcpy(bytes + i, &word, size - i < 8 ? size - i : 8);
    }
}

randombytes_implementation seeded{&name, &random32, nullptr, nullptr, &fill, nullptr};

}  // namespace

bool useSeededRandomBytes() {
    // Must precede sodium_init(), which sets up whichever source is installed.
    if (randombytes_set_implementation(&seeded) != 0) return false;
    return sodium_init() >= 0;
}

// Unsigned arithmetic wraps, so any seed is valid.
void seedRandomBytes(std::uint64_t seed) { stream().seed(seed * 0x9E3779B97F4A7C15ull + 0x5EED); }

}  // namespace ludo::sim
