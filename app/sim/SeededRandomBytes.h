// Reproducible randomness for the simulator's in-process services. The services draw account
// ids, room names, tokens and guest custom ids from the process's cryptographic source; ludo-sim
// swaps that source for a seeded stream so that the same arguments give the same accounts, rooms
// and therefore the same run. Only for this throwaway, in-process simulation: nothing it makes
// ever leaves the process.
#pragma once

#include <cstdint>

namespace ludo::sim {

// Installs the seeded source for the whole process; call first thing in main, before anything
// initialises the crypto library. False when the library refused.
bool useSeededRandomBytes();

// Restarts the seeded stream (each match starts from its own seed).
void seedRandomBytes(std::uint64_t seed);

}  // namespace ludo::sim
