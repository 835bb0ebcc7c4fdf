// One message from the realtime service as the client reads it. The client must not trust the
// server blindly (an older or broken server, or something else on the port): every piece is
// read with the client's checked readers, and what they accept is what the client would write
// back in its own requests (properties and payloads), so that must read the same again.
//
// Input: the message text.
#include <string>

#include "protocol/RealtimeCodec.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;
namespace codec = ludo::codec;
using codec::Json;

namespace {

void roomPieces(const Json& room) {
    if (auto r = codec::room(room)) {
        LUDO_FUZZ_CHECK(codec::properties(codec::toJson(r->customProperties)) == r->customProperties);
        LUDO_FUZZ_CHECK(r->playerCount() == static_cast<int>(r->players.size()));
        for (const auto& p : r->players) LUDO_FUZZ_CHECK(r->player(p.actorNumber) != nullptr);
    }
    if (auto info = codec::roomInfo(room))
        LUDO_FUZZ_CHECK(codec::properties(codec::toJson(info->customProperties)) == info->customProperties);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json m = Json::parse(fuzz::asText(data, size), nullptr, false);
    if (m.is_discarded() || !m.is_object()) return 0;

    if (auto p = codec::payload(m.value("p", Json()))) {
        auto again = codec::payload(Json::parse(ludo::json::dump(codec::toJson(*p))));
        LUDO_FUZZ_CHECK(again && *again == *p);
    }
    if (auto props = codec::properties(m.value("props", Json::object()))) {
        auto again = codec::properties(Json::parse(ludo::json::dump(codec::toJson(*props))));
        LUDO_FUZZ_CHECK(again && *again == *props);
    }
    if (m.contains("room")) roomPieces(m["room"]);
    if (m.contains("rooms") && m["rooms"].is_array())
        for (const auto& r : m["rooms"]) roomPieces(r);
    if (m.contains("player")) (void)codec::player(m["player"]);
    (void)codec::error(m.value("error", Json()));
    (void)codec::error(m);
    return 0;
}
