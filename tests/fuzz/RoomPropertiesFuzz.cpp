// The custom properties of a room as a device receives them from the realtime service: a JSON
// object of integers and texts, read by the client and then by the game: "m" the match key,
// "bt" the bot schedule, "fp" the first player (an integer, or a decimal text from an older
// writer) and "pc" a private room's stake. A property of the wrong kind or an absurd value may
// be refused or replaced, never trusted: the first player must always name a seat.
//
// "m" and "pc" are only compared and read as they are; they take part in the round trip.
//
// Input: the properties object as JSON text.
#include <string>

#include "config/MyPlayerData.h"
#include "match/RoomProperties.h"
#include "online/BotMoves.h"
#include "protocol/RealtimeCodec.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

namespace {

const RoomPropertyValue* find(const RoomProperties& props, const char* key) {
    auto it = props.find(key);
    return it == props.end() ? nullptr : &it->second;
}

void firstPlayer(const RoomPropertyValue* fp) {
    std::optional<int> value;
    if (fp) {
        if (const int* n = std::get_if<int>(fp)) {
            value = *n;
        } else if (auto parsed = parseDecimalInt(std::get<std::string>(*fp))) {
            LUDO_FUZZ_CHECK(parseDecimalInt(std::to_string(*parsed)) == parsed);
            value = parsed;
        }
    }
    for (int seats : {0, 1, 2, 4}) {
        int first = room::firstPlayerFrom(value, seats);
        LUDO_FUZZ_CHECK(first >= 0 && first < std::max(seats, 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = codec::Json::parse(fuzz::asText(data, size), nullptr, false);
    if (doc.is_discarded()) return 0;
    auto props = codec::properties(doc);
    if (!props) return 0;
    // What a device reads is what it would write back when it creates the next room.
    LUDO_FUZZ_CHECK(codec::properties(codec::toJson(*props)) == props);

    if (const auto* bt = find(*props, room::BotScheduleProperty)) {
        if (const auto* text = std::get_if<std::string>(bt)) {
            if (auto moves = parseBotMoves(*text))
                LUDO_FUZZ_CHECK(moves->diceValues.size() == moves->delays.size());
        }
    }
    firstPlayer(find(*props, room::FirstPlayerProperty));
    return 0;
}
