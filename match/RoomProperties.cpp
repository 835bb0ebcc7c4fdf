// Text formats of the room properties.
#include "match/RoomProperties.h"

#include <algorithm>

#include "online/MatchKey.h"

namespace ludo::room {

std::string matchKey(MyGameMode mode, MyGameType type, int fee) { return ludo::matchKey(mode, type, fee); }

float minBotDelay(float turnTime) { return botDelayLower(turnTime); }
float maxBotDelay(float turnTime) { return botDelayUpper(turnTime); }

int firstPlayerFrom(std::optional<int> fp, int requiredPlayers) {
    // For four players 0 to 3 pass and 4 falls back to 0. The max keeps the range at one index or
    // more when the player count is zero or negative.
    if (!fp || *fp < 0 || *fp >= std::max(requiredPlayers, 1)) return 0;
    return *fp;
}

}  // namespace ludo::room
