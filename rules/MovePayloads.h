// The texts of the two board events between devices: a die roll ("value;player") and a pawn move
// ("pawn;player;steps"). Parsing checks the form only; whether the player and pawn exist in the
// match is the rules controller's check.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Realtime.h"

namespace ludo {

struct DiceRollPayload {
    int value = 0;
    int player = 0;
};

struct PawnMovePayload {
    int pawn = 0;
    int player = 0;
    int steps = 0;
};

// Each returns nothing for a payload that is not text, has another number of fields than its
// code needs, or holds a field that is not a plain decimal number. On failure `reason` (when
// given) says why, for the one log line of the caller.
std::optional<DiceRollPayload> parseDiceRoll(const EventPayload& payload,
                                             std::string* reason = nullptr);
std::optional<PawnMovePayload> parsePawnMove(const EventPayload& payload,
                                             std::string* reason = nullptr);

std::string formatDiceRoll(int value, int player);
std::string formatPawnMove(int pawn, int player, int steps);

}  // namespace ludo
