// The bot schedule a quick-match room carries in "bt": 100 dice values and 100 thinking delays,
// written once by the room's creator so that every device plays the bots identically.
//
//   "v,v,...,v;d,d,...,d"   v: 1..6   d: seconds, general decimal form, at most 7 significant
//                                        digits, '.' as separator on every device
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

struct BotMoves {
    std::vector<int> diceValues;
    std::vector<float> delays;
};

inline constexpr int kBotMovesCount = 100;
// Longest delay a schedule may hold, in seconds: far beyond any turn time, and short enough to
// be written in plain decimal with 7 significant digits.
inline constexpr float kMaxBotDelay = 3600.0f;

// Uniform draws, both bounds included.
using UniformInt = std::function<int(int lowest, int highest)>;
using UniformFloat = std::function<float(float lowest, float highest)>;

// Delay bounds for a turn time: max(turn / 10, 1.5) and turn * 0.125.
float botDelayLower(float playerTime);
float botDelayUpper(float playerTime);

BotMoves drawBotMoves(float playerTime, const UniformInt& uniformInt,
                      const UniformFloat& uniformFloat);

std::string formatBotMoves(const BotMoves& moves);
// One delay as written in the text: locale-independent, at most 7 significant digits.
std::string formatBotDelay(float seconds);

// All or nothing: exactly two pieces, every value a whole decimal 1..6, every delay a decimal
// number from 0 to kMaxBotDelay, both lists non-empty and of the same length (the schedule is
// read with one index for both). Anything else is refused. Each delay is kept as this device
// writes it, so reading, writing and reading again gives the same schedule exactly.
std::optional<BotMoves> parseBotMoves(std::string_view text);

}  // namespace ludo
