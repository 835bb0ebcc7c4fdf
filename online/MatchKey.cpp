/*
 * Joins mode name, type name and stake into one room-matching string.
 */
#include "online/MatchKey.h"

namespace ludo {

std::string matchKey(MyGameMode mode, MyGameType type, int stake) {
    return std::string(toString(mode)) + std::string(toString(type)) + std::to_string(stake);
}

}  // namespace ludo
