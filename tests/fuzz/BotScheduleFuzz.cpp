// The bot schedule "bt" a room carries. Every device of the room reads the same text and must
// play the bots identically, so whatever the reader accepts must be well formed (values 1..6,
// delays from 0 to the longest allowed, one delay per value) and must survive being written
// again by the room's creator. Both readers of the format get the same text.
//
// Input: the property text.
#include <cmath>
#include <string>

#include "match/RoomProperties.h"
#include "online/BotMoves.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

namespace {

bool wellFormed(const std::vector<int>& values, const std::vector<float>& delays) {
    if (values.size() != delays.size() || values.empty()) return false;
    for (int v : values)
        if (v < 1 || v > 6) return false;
    for (float d : delays)
        if (!std::isfinite(d) || d < 0 || d > kMaxBotDelay) return false;
    return true;
}

void botMoves(std::string_view text) {
    auto moves = parseBotMoves(text);
    if (!moves) return;
    LUDO_FUZZ_CHECK(wellFormed(moves->diceValues, moves->delays));
    const std::string written = formatBotMoves(*moves);
    // Plain decimal on every device: no exponent is ever written.
    LUDO_FUZZ_CHECK(written.find_first_of("eE") == std::string::npos);
    auto again = parseBotMoves(written);
    LUDO_FUZZ_CHECK(again.has_value());
    LUDO_FUZZ_CHECK(again->diceValues == moves->diceValues);
    LUDO_FUZZ_CHECK(again->delays == moves->delays);
}

void botSchedule(std::string_view text) {
    auto schedule = room::parseBotSchedule(text);
    if (!schedule) return;
    LUDO_FUZZ_CHECK(wellFormed(schedule->diceValues, schedule->delays));
    auto again = room::parseBotSchedule(room::encodeBotSchedule(*schedule));
    LUDO_FUZZ_CHECK(again.has_value());
    LUDO_FUZZ_CHECK(again->diceValues == schedule->diceValues);
    LUDO_FUZZ_CHECK(again->delays == schedule->delays);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::asText(data, size);
    botMoves(text);
    botSchedule(text);
    return 0;
}
