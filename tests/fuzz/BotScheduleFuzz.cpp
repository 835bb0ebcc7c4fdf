// The bot schedule "bt" a room carries. Every device of the room reads the same text and must
// play the bots identically, so whatever the reader accepts must be well formed (values 1..6,
// finite delays that are not negative, one delay per value) and must survive being written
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
        if (!std::isfinite(d) || d < 0) return false;
    return true;
}

// Written with 7 significant digits: read back within a few parts in ten million.
bool close(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(a)); }

void botMoves(std::string_view text) {
    auto moves = parseBotMoves(text);
    if (!moves) return;
    LUDO_FUZZ_CHECK(wellFormed(moves->diceValues, moves->delays));
    auto again = parseBotMoves(formatBotMoves(*moves));
    LUDO_FUZZ_CHECK(again.has_value());
    LUDO_FUZZ_CHECK(again->diceValues == moves->diceValues);
    LUDO_FUZZ_CHECK(again->delays.size() == moves->delays.size());
    for (std::size_t i = 0; i < moves->delays.size(); ++i)
        LUDO_FUZZ_CHECK(close(again->delays[i], moves->delays[i]));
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
