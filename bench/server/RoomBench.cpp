// Matchmaking and relay in the services core, without a transport.
// Join-random must cost the same among 10,000 and 100,000 open rooms: the index answers from the
// posting of the expected key, so neither the room count nor the rooms of other keys show.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/DiceDraw.h"
#include "server/core/MailOutbox.h"
#include "server/core/Services.h"
#include "server/core/OpenStore.h"

namespace {

using namespace ludo;
using namespace ludo::core;

// The quick-match keys a lobby holds at once: three modes, two sizes, five stakes.
std::vector<std::pair<std::string, int>> mixedKeys() {
    // Yields 3 x 2 x 5 = 30 keys, the fee changing fastest: index 0 is ClassicTwoPlayer100, index
    // 5 ClassicFourPlayer100 and index 10 MasterTwoPlayer100. The player count travels with each
    // key because rooms are created and searched with both.
    std::vector<std::pair<std::string, int>> keys;
    for (const char* mode : {"Classic", "Master", "Quick"}) {
        for (int players : {2, 4}) {
            for (int fee : {100, 500, 1000, 5000, 10000}) {
                keys.emplace_back(std::string(mode) + (players == 2 ? "TwoPlayer" : "FourPlayer") + std::to_string(fee),
                                  players);
            }
        }
    }
    return keys;
}

// A complete services core for one benchmark run. clock is declared before services because the
// services are constructed from it; the benchmarks here never advance it.
struct World {
    World()
        : clock(std::make_shared<ManualClock>()),
          services(core::openStore(":memory:"), clock, std::make_shared<MemoryMailOutbox>(),
                   ServiceSettings::forTests()) {}

    // Issues a token for the account and connects with it at once. Messages for the connection go
    // to the sink, which is how the benchmarks count results. The dice feature is announced only
    // on request, so the join and relay benchmarks connect without it.
    ConnectionId connect(const std::string& account, RealtimeSink sink, bool checkedDice = false) {
        auto token = services.tokens().issue(account, "app").value();
        std::vector<std::string> features;
        if (checkedDice) features.push_back(dice::Feature);
        return services.rooms()
            .connect(RealtimeAuth{account, token, account}, "app", "1.4", std::move(sink), "", features)
            .value();
    }

    std::shared_ptr<ManualClock> clock;
    Services services;
};

// Only "m" is named as a lobby property, and it is the one property the random joins below filter
// on.
RoomOptions quick(const std::string& key, int maxPlayers) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customProperties = {{"m", key}, {"bt", std::string("1,2;2.0,2.1")}, {"fp", 1}};
    o.lobbyProperties = {"m"};
    return o;
}

// Fills the services with open rooms, then times one joiner entering and leaving a random room.
// Creating the rooms happens before the state loop and is not timed.
void JoinRandomAmongOpenRooms(benchmark::State& state) {
    World world;
    auto keys = mixedKeys();
    const auto rooms = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < rooms; ++i) {
        // Deals the keys out in turn, so they are spread evenly: 10,000 rooms over 30 keys give
        // 333 rooms each, and one more for the first ten.
        const auto& [key, players] = keys[i % keys.size()];
        // Each room gets a creator of its own, who stays in it and ignores his messages.
        auto id = world.connect("C" + std::to_string(i), [](RealtimeMessage) {});
        world.services.rooms().createRoom(id, "", quick(key, players));
    }
    auto& roomService = world.services.rooms();
    std::size_t joined = 0;
    auto joiner = world.connect("joiner", [&](RealtimeMessage m) {
        if (std::holds_alternative<rt::JoinedRoom>(m)) ++joined;
    });
    std::size_t k = 0;
    // An iteration covers the join and the leave together, so the figure is the cost of the pair.
    // Moving to the next key each time keeps one key from standing for all.
    for (auto _ : state) {
        const auto& [key, players] = keys[k++ % keys.size()];
        roomService.joinRandomRoom(joiner, {{"m", key}}, players);
        roomService.leaveRoom(joiner);  // the room is open again for the next round
    }
    // Requires exactly one JoinedRoom per iteration. It is checked straight after the loop without
    // waiting, so it counts on the sink being called before joinRandomRoom returns.
    if (joined != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a random join found no room");
    state.counters["rooms"] = static_cast<double>(roomService.roomCount());
}

BENCHMARK(JoinRandomAmongOpenRooms)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One event from one member of a room of four to the other three.
void RelayOneEventToThreeMembers(benchmark::State& state) {
    World world;
    std::size_t delivered = 0;
    std::vector<ConnectionId> members;
    for (int i = 0; i < 4; ++i) {
        // All four sinks share one counter, the sender's included, so an event echoed to the
        // sender would also upset the total checked below.
        members.push_back(world.connect("M" + std::to_string(i), [&](RealtimeMessage m) {
            if (std::holds_alternative<rt::Event>(m)) ++delivered;
        }));
    }
    auto& roomService = world.services.rooms();
    roomService.createRoom(members[0], "", quick("ClassicFourPlayer100", 4));
    // This world holds a single room, so a random join with its key and size can only lead there.
    for (int i = 1; i < 4; ++i) roomService.joinRandomRoom(members[static_cast<std::size_t>(i)], {{"m", std::string("ClassicFourPlayer100")}}, 4);
    // Built once, outside the loop, so that making the string is not timed.
    const EventPayload payload = std::string("2;1;3;0;6");
    for (auto _ : state) roomService.raiseEvent(members[1], 51, payload);
    if (delivered != 3 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("an event was not delivered");
    // Items are deliveries, not events: 1,000 iterations count as 3,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(delivered));
}

BENCHMARK(RelayOneEventToThreeMembers)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A checked roll in the services core: one member asks, the service draws (HMAC-SHA-256) and
// answers all four members, set beside the relay above.
void DrawOneRollForFourMembers(benchmark::State& state) {
    World world;
    std::size_t answered = 0;
    std::vector<ConnectionId> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(world.connect("D" + std::to_string(i), [&](RealtimeMessage m) {
            // Counts only the answers to rolls; other events that reach these members, such as
            // those of the seed exchange, must not enter the total.
            if (auto* e = std::get_if<rt::Event>(&m); e && e->event.code == dice::code::Rolled) ++answered;
        }, true));
    }
    auto& roomService = world.services.rooms();
    roomService.createRoom(members[0], "", quick("ClassicFourPlayer100", 4));
    // Kept in member order, because each member must later reveal the very seed he committed to.
    std::vector<dice::Seed> seeds;
    for (std::size_t i = 0; i < 4; ++i) {
        // The first member is already inside as the creator; the others join before they commit.
        if (i > 0) roomService.joinRandomRoom(members[i], {{"m", std::string("ClassicFourPlayer100")}}, 4);
        seeds.push_back(dice::randomSeed());
        roomService.raiseEvent(members[i], dice::code::SeedCommit, dice::commitment(seeds.back()));
    }
    // The order matters: all four commitments are sent, the room is closed, and only then are
    // seeds revealed. In a commit-reveal scheme nobody may see another's seed while he can still
    // choose his own.
    roomService.setRoomOpen(members[0], false);
    for (std::size_t i = 0; i < 4; ++i)
        roomService.raiseEvent(members[i], dice::code::SeedReveal, dice::toHex(seeds[i].data(), seeds[i].size()));
    // The seed exchange is done by now, so only the request, the draw and its answers are timed.
    for (auto _ : state) roomService.raiseEvent(members[1], dice::code::RollRequest, {});
    // The asker is answered too, so four answers are due per request, where the relay above
    // expects three.
    if (answered != 4 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("a draw was not answered");
    state.SetItemsProcessed(static_cast<std::int64_t>(answered));
}

BENCHMARK(DrawOneRollForFourMembers)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
