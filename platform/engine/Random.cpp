// xoshiro256** seeded through splitmix64, with unbiased bounded draws.
#include "platform/engine/Random.h"

#include <utility>

namespace ludo {
namespace {
// Expands one 64-bit seed into four words of state and draws integers and floats from them. seed()
// fills the state through splitmix(), next() advances it, and the bounded integer draws reach
// next() through below(). All draws share that state, so adding, dropping or reordering one shifts
// the numbers that follow it.
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must stay within 1..63, because k = 0 would shift by 64, which is undefined for a 64-bit
// value.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::seed(std::uint64_t seed) {
    // splitmix() advances seed by reference, so the four words differ even for seed 0; an all-zero
    // state would yield only zeros.
    for (auto& s : s_) s = splitmix(seed);
}

std::uint64_t Random::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

// bound is a divisor, so it must not be 0. For bound 6 the limit is 2^64 - 4, a multiple of 6, and
// the top four values are drawn again.
std::uint64_t Random::below(std::uint64_t bound) {
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = (~std::uint64_t{0}) - (~std::uint64_t{0}) % bound;
    std::uint64_t v;
    do v = next();
    while (v >= limit);
    return v % bound;
}

int Random::rangeInclusive(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    // Widened before subtracting, since the full int range has a span of 2^32, too large for int.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<std::int64_t>(below(span)));
}

int Random::rangeExclusive(int lo, int hiExclusive) {
    // An empty range draws nothing, so the generator's state stays as it was.
    if (hiExclusive <= lo) return lo;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hiExclusive) - lo);
    return static_cast<int>(lo + static_cast<std::int64_t>(below(span)));
}

float Random::value() {
    // 24 bits, divided by 2^24 - 1 so that both ends can come out.
    return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::rangeFloat(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace ludo
