// The match key of a quick-match room (property "m"): rooms match only on it.
#pragma once

#include <string>

#include "config/MyGameType.h"

namespace ludo {

// Mode name, type name and stake without separators: Quick, FourPlayer, 500 ->
// "QuickFourPlayer500".
std::string matchKey(MyGameMode mode, MyGameType type, int stake);

}  // namespace ludo
