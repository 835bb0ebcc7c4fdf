// ludo-sim --verify: recomputes the dice of saved draw records from their seeds.
#pragma once

#include <iosfwd>
#include <string>

namespace ludo::sim {

// The file holds one draw record, or a list of them (as a player's record keeps his last
// matches). One JSON line per record; 0 when every record checks out, 1 when the file cannot
// be read, 4 when a record does not check out or cannot be checked.
int verifyRecordFile(const std::string& path, std::ostream& out);

}  // namespace ludo::sim
