// The services called from several threads at once, as a network server does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <latch>
#include <map>
#include <mutex>
#include <thread>

#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

TEST(Concurrency, SameDeviceLoggingInTwiceAtOnceGetsOneAccount) {
    testing::ServicesFixture f;
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        threads.emplace_back([&, i] {
            auto grant = f.services.accounts().loginWithCustomId("", "one-device", true);
            if (grant.ok()) ids[i] = grant.value().accountId;
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_FALSE(ids[0].empty());
}

TEST(Concurrency, RandomJoinNeverOverfillsARoom) {
    testing::ServicesFixture f;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    struct Seen {
        std::atomic<int> joined{0};
        std::atomic<int> overfilled{0};
    } seen;
    // Tokens first: the store is shared, but this keeps the racing part to the rooms.
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        auto id = f.guest("p" + std::to_string(i));
        players.emplace_back(id, f.services.tokens().issue(id, "app").value());
    }
    RoomOptions options;
    options.maxPlayers = 4;
    options.customProperties = {{"m", std::string("QuickFourPlayer100")}};
    options.lobbyProperties = {"m", "v"};
    const RoomProperties expected{{"m", std::string("QuickFourPlayer100")}};

    // One flag per player, alive for the whole test because the sinks stay registered.
    std::vector<std::atomic<bool>> failed(players.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto n = static_cast<std::size_t>(t * kPerThread + i);
                const auto& [account, token] = players[n];
                auto* flag = &failed[n];
                auto sink = [&seen, flag](RealtimeMessage m) {
                    if (auto* j = std::get_if<rt::JoinedRoom>(&m)) {
                        ++seen.joined;
                        if (j->localActor > 4 || j->room.playerCount() > 4) ++seen.overfilled;
                    }
                    if (std::holds_alternative<rt::JoinRandomFailed>(m)) *flag = true;
                };
                auto id = f.services.rooms().connect({account, token, account}, "app", "1.4", sink);
                ASSERT_TRUE(id.ok());
                f.services.rooms().joinRandomRoom(id.value(), expected, 0);
                if (*flag) f.services.rooms().createRoom(id.value(), "", options);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(seen.joined.load(), kThreads * kPerThread);
    EXPECT_EQ(seen.overfilled.load(), 0);
    // Filling rooms first: every room but the last few racing creations is full.
    EXPECT_LE(f.services.rooms().roomCount(), static_cast<std::size_t>(kThreads * kPerThread / 4 + kThreads));
}

// Players pressing Start at the same instant, each with the quick match's one step, on a table of
// two: every pair meets and no room is left half empty (which would seat a bot). The road of a
// random join and then a create, run the same way, leaves half-empty rooms.
TEST(Concurrency, JoinRandomOrCreateAtOnceFillsEveryTwoSeatRoom) {
    testing::ServicesFixture f;
    constexpr int kPlayers = 64;
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < kPlayers; ++i) {
        auto id = f.guest("q" + std::to_string(i));
        players.emplace_back(id, f.services.tokens().issue(id, "app").value());
    }
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", std::string("QuickTwoPlayer100")}};
    options.lobbyProperties = {"m", "v"};
    const RoomProperties expected{{"m", std::string("QuickTwoPlayer100")}};

    struct Seen {
        std::mutex mutex;
        std::map<std::string, int> seated;  // room -> players who joined it
        int created = 0;
        int failed = 0;
    } seen;
    std::vector<ConnectionId> ids;
    for (const auto& [account, token] : players) {
        auto sink = [&seen](RealtimeMessage m) {
            std::lock_guard lock(seen.mutex);
            if (auto* j = std::get_if<rt::JoinedRoom>(&m)) ++seen.seated[j->room.name];
            if (std::holds_alternative<rt::CreatedRoom>(m)) ++seen.created;
            if (std::holds_alternative<rt::CreateRoomFailed>(m) || std::holds_alternative<rt::JoinRandomFailed>(m)) {
                ++seen.failed;
            }
        };
        auto id = f.services.rooms().connect({account, token, account}, "app", "1.4", sink);
        ASSERT_TRUE(id.ok());
        ids.push_back(id.value());
    }
    for (int round = 0; round < 20; ++round) {
        std::latch start(kPlayers);
        std::vector<std::thread> threads;
        for (auto id : ids) {
            threads.emplace_back([&, id] {
                start.arrive_and_wait();
                f.services.rooms().joinRandomOrCreateRoom(id, expected, 0, options);
            });
        }
        for (auto& t : threads) t.join();
        {
            std::lock_guard lock(seen.mutex);
            EXPECT_EQ(seen.failed, 0);
            EXPECT_EQ(seen.created, kPlayers / 2) << "round " << round;
            EXPECT_EQ(seen.seated.size(), static_cast<std::size_t>(kPlayers / 2)) << "round " << round;
            for (const auto& [room, count] : seen.seated) EXPECT_EQ(count, 2) << "round " << round << ", room " << room;
            seen.seated.clear();
            seen.created = 0;
        }
        EXPECT_EQ(f.services.rooms().roomCount(), static_cast<std::size_t>(kPlayers / 2));
        for (auto id : ids) f.services.rooms().leaveRoom(id);  // the sinks are called under the service's lock
    }
}

// Events of many rooms raised from several threads at once, while other players keep entering
// and leaving those rooms: each room's stream stays one numbered sequence (no number twice, none
// out of order) and every member hears every event of the others.
TEST(Concurrency, RoomsRelayAtOnceAndEachStreamKeepsOneOrder) {
    testing::ServicesFixture f;
    constexpr int kRooms = 16;
    constexpr int kSeated = 3;       // members that raise events
    constexpr int kEvents = 200;     // per member
    struct Receiver {
        std::vector<std::uint64_t> seqs;  // every stream entry, in arrival order
        std::map<int, int> eventsFrom;    // sender -> events heard
    };
    // Sinks are called under the room's lock, so one receiver's record is never written by two
    // threads at once; the deque keeps the records in place while the test adds more.
    std::deque<Receiver> receivers;
    auto connect = [&](const std::string& account) {
        auto token = f.services.tokens().issue(account, "app").value();
        auto* r = &receivers.emplace_back();
        auto sink = [r](RealtimeMessage m) {
            std::visit(
                [r](const auto& e) {
                    if constexpr (requires { e.seq; }) {
                        using T = std::decay_t<decltype(e)>;
                        if constexpr (!std::is_same_v<T, rt::JoinedRoom> && !std::is_same_v<T, rt::Rejoined>)
                            r->seqs.push_back(e.seq);
                    }
                },
                m);
            if (auto* ev = std::get_if<rt::Event>(&m)) ++r->eventsFrom[ev->event.sender];
        };
        return f.services.rooms().connect({account, token, account}, "app", "1.4", sink).value();
    };
    RoomOptions options;
    options.maxPlayers = kSeated + 1;
    std::vector<std::vector<ConnectionId>> members(kRooms);
    std::vector<ConnectionId> visitors;
    for (int room = 0; room < kRooms; ++room) {
        const std::string name = "room" + std::to_string(room);
        for (int m = 0; m < kSeated; ++m) {
            auto id = connect(f.guest(name + "-" + std::to_string(m)));
            if (m == 0) f.services.rooms().createRoom(id, name, options);
            else f.services.rooms().joinRoom(id, name);
            members[room].push_back(id);
        }
        visitors.push_back(connect(f.guest(name + "-visitor")));
    }
    std::vector<std::thread> threads;
    for (int m = 0; m < kSeated; ++m) {
        threads.emplace_back([&, m] {
            for (int i = 0; i < kEvents; ++i)
                for (int room = 0; room < kRooms; ++room)
                    EXPECT_TRUE(f.services.rooms().raiseEvent(members[room][m], 1, std::string("e")).ok());
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            for (int room = 0; room < kRooms; ++room) {
                f.services.rooms().joinRoom(visitors[room], "room" + std::to_string(room));
                f.services.rooms().leaveRoom(visitors[room]);
            }
        }
    });
    for (auto& t : threads) t.join();

    for (int room = 0; room < kRooms; ++room) {
        for (int m = 0; m < kSeated; ++m) {
            const auto& r = receivers[static_cast<std::size_t>(room * (kSeated + 1) + m)];
            EXPECT_TRUE(std::is_sorted(r.seqs.begin(), r.seqs.end())) << "room " << room;
            EXPECT_EQ(std::adjacent_find(r.seqs.begin(), r.seqs.end()), r.seqs.end()) << "room " << room;
            for (int other = 1; other <= kSeated; ++other) {
                if (other == m + 1) continue;  // actors are numbered from 1 in joining order
                EXPECT_EQ(r.eventsFrom.count(other) ? r.eventsFrom.at(other) : 0, kEvents)
                    << "room " << room << " member " << m << " from actor " << other;
            }
        }
    }
}

}  // namespace
}  // namespace ludo::core
