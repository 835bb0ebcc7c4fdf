// What checked dice add to a roll over the network: before announcing his roll, the roller
// asks the service for the value and waits for its answer, one round trip through ludo-server
// on loopback. Measured next to the one-way relay that every announced roll costs anyway, by
// two realtime clients in one room of a server started here. Each iteration is one request and
// its answer (or one event and its arrival), polled without sleeping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/net/NetDevice.h"
#include "tests/support/ServerProcess.h"

namespace {

using namespace ludo;
using ludo::nettest::NetDevice;

struct Room {
    std::unique_ptr<nettest::ServerProcess> server;
    std::unique_ptr<NetDevice> a, b;
    int received = 0;
    int handler = 0;

    bool open() {
        if (std::getenv("LUDO_BUILD_DIR") == nullptr) {
            auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
            ::setenv("LUDO_BUILD_DIR", build.c_str(), 0);
        }
        server = std::make_unique<nettest::ServerProcess>(
            std::vector<std::string>{"--requests-per-second", "1000000", "--request-burst", "1000000"});
        if (!server->start()) return false;
        a = std::make_unique<NetDevice>(server->address());
        b = std::make_unique<NetDevice>(server->address());
        if (!a->goOnline("bench-a") || !b->goOnline("bench-b")) return false;
        RoomOptions options;
        options.maxPlayers = 2;
        a->realtime().createRoom("bench-room", options);
        if (!pump([&] { return a->realtime().isInRoom(); })) return false;
        b->realtime().joinRoom("bench-room");
        if (!pump([&] { return b->realtime().isInRoom() && a->realtime().currentRoom()->playerCount() == 2; }))
            return false;
        a->realtime().setRoomOpen(false);
        handler = b->realtime().addEventHandler([this](const RealtimeEvent&) { ++received; });
        return pump([&] {
            return a->realtime().checkedDice() && a->realtime().checkedDice()->active() &&
                   b->realtime().checkedDice()->active();
        });
    }

    template <class Cond>
    bool pump(Cond cond) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!cond()) {
            a->poll();
            b->poll();
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }
};

void RollAskedOfTheService(benchmark::State& state) {
    Room room;
    if (!room.open()) {
        state.SkipWithError("the room did not open its draws");
        return;
    }
    auto* dice = room.a->realtime().checkedDice();
    for (auto _ : state) {
        int value = 0;
        dice->requestRoll([&](int v) { value = v; });
        if (!room.pump([&] { return value != 0; })) {
            state.SkipWithError("no answer");
            return;
        }
    }
}

void EventRelayedToTheOtherMember(benchmark::State& state) {
    Room room;
    if (!room.open()) {
        state.SkipWithError("the room did not open");
        return;
    }
    for (auto _ : state) {
        const int before = room.received;
        room.a->realtime().raiseEvent(51, std::string("0;0;3"));
        if (!room.pump([&] { return room.received > before; })) {
            state.SkipWithError("not delivered");
            return;
        }
    }
}

BENCHMARK(RollAskedOfTheService)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(EventRelayedToTheOtherMember)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
