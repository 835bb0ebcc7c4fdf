// One scripted match for exact rule checks: every seat a person on its own device, optional
// starting positions, then a list of actions (roll a value, press a pawn, wait, leave). After
// each action the match runs until it waits for input again, and one JSON line shows the board.
#pragma once

#include <iosfwd>
#include <string>

namespace ludo::sim {

// Reads the replay file and writes one line per action to out; returns false (with a line
// holding "error") when the file itself cannot be used.
bool runReplay(const std::string& fileText, std::ostream& out);

}  // namespace ludo::sim
