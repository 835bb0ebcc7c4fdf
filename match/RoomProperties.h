// Custom properties a room carries: the match key "m", the bot schedule "bt", the first player
// "fp" and a private room's fee "pc". Every device of a room reads the same values, which is how
// bots and the first turn agree everywhere without a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/MyGameType.h"
#include "online/BotMoves.h"

namespace ludo::room {

inline constexpr const char* MatchKeyProperty = "m";
inline constexpr const char* BotScheduleProperty = "bt";
inline constexpr const char* FirstPlayerProperty = "fp";
inline constexpr const char* PrivateFeeProperty = "pc";
// Listed for the lobby beside "m" but never given a value.
inline constexpr const char* LobbyPlaceholderProperty = "v";

// Mode name, type name and fee concatenated: Quick, FourPlayer, 500 -> "QuickFourPlayer500".
std::string matchKey(MyGameMode mode, MyGameType type, int fee);

// The "bt" text is the online subsystem's bot schedule; these names keep the match side's
// vocabulary without a second codec that could drift from the one rooms are written with.
using BotSchedule = BotMoves;
inline std::string encodeBotSchedule(const BotSchedule& schedule) { return formatBotMoves(schedule); }
inline std::optional<BotSchedule> parseBotSchedule(std::string_view text) { return parseBotMoves(text); }

// The delay range for a turn time: max(turn / 10, 1.5) to turn * 0.125 seconds.
float minBotDelay(float turnTime);
float maxBotDelay(float turnTime);

// A room without "fp" (or with a value outside the seats) starts with player index 0.
int firstPlayerFrom(std::optional<int> fp, int requiredPlayers);

}  // namespace ludo::room
