// The test worlds draw the crypto library's random bytes from a seeded stream, as ludo-sim does,
// so that what they draw with it (accounts, rooms and above all the seeds of checked dice, and
// with them every roll) repeats run after run. Declare it before the world's services.
#pragma once

#include <cstdint>

#include "app/sim/SeededRandomBytes.h"

namespace ludo::testsupport {

struct SeededCrypto {
    explicit SeededCrypto(std::uint64_t seed) {
        ludo::sim::useSeededRandomBytes();
        ludo::sim::seedRandomBytes(seed);
    }
};

}  // namespace ludo::testsupport
