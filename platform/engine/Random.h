// Seedable uniform random numbers, one generator per engine (devices never share one). The
// generator is our own (xoshiro256**), so a seed gives the same numbers on every machine.
#pragma once

#include <cstdint>

namespace ludo {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) { this->seed(seed); }
    void seed(std::uint64_t seed);

    // lo..hi, both included (hi < lo: the two are swapped).
    int rangeInclusive(int lo, int hi);
    // lo..hiExclusive-1; returns lo when the range is empty.
    int rangeExclusive(int lo, int hiExclusive);
    // lo..hi, both included.
    float rangeFloat(float lo, float hi);
    // 0..1, both included.
    float value();
    std::uint64_t next();

private:
    std::uint64_t below(std::uint64_t bound);  // 0..bound-1, unbiased
    std::uint64_t s_[4];
};

}  // namespace ludo
