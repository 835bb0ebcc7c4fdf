// The bus that several nodes share, against a real redis-server started for each test: quick
// match that never creates two rooms where one would do, one order per room for members on
// different nodes, private rooms, presence and private messages across nodes, and the
// clearing of a dead node's seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "server/bus/BusSubscriber.h"
#include "server/bus/NodeLiveness.h"
#include "server/bus/PresenceBoard.h"
#include "server/bus/RoomDirectory.h"
#include "tests/support/EngineServers.h"

namespace ludo::bus {
namespace {

using namespace std::chrono_literals;

template <class T>
const T& ok(const Outcome<T>& outcome) {
    if (const auto* refusal = std::get_if<Refusal>(&outcome)) {
        ADD_FAILURE() << "refused: " << describe(*refusal);
        static T empty{};
        return empty;
    }
    return std::get<T>(outcome);
}

// What one node's subscription heard.
struct Ear {
    std::mutex mutex;
    std::vector<StreamEntry> entries;
    std::vector<std::string> other;  // private messages
    std::vector<PresenceChange> presence;
    std::atomic<bool> subscribed{false};

    BusSubscriber::Handlers handlers() {
        return {[this](const std::string& text) {
                    std::lock_guard lock(mutex);
                    if (auto e = parseStreamEntry(text)) {
                        entries.push_back(*e);
                    } else {
                        other.push_back(text);
                    }
                },
                [this](const std::string& text) {
                    std::lock_guard lock(mutex);
                    if (auto p = parsePresenceChange(text)) presence.push_back(*p);
                },
                [this] { subscribed = true; }, nullptr};
    }
    std::vector<StreamEntry> of(const std::string& room) {
        std::lock_guard lock(mutex);
        std::vector<StreamEntry> out;
        for (const auto& e : entries) {
            if (e.room == room) out.push_back(e);
        }
        return out;
    }
};

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds bound = 5000ms) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return cond();
}

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testsupport::RedisServer::unavailable()) GTEST_SKIP() << *why;
        ASSERT_TRUE(redis_.start()) << redis_.error();
        address_ = *parseBusAddress(redis_.uri());
        pool_ = std::make_unique<ConnectionPool>(address_, 16, 2000ms);
    }
    // A node's view of the bus: its directory, presence and subscription.
    struct Node {
        Node(BusTest& t, const std::string& id)
            : rooms(*t.pool_, id), presence(*t.pool_, id, 0), subscriber(t.address_, id, ear.handlers()) {
            EXPECT_TRUE(eventually([&] { return ear.subscribed.load(); }));
        }
        RoomDirectory rooms;
        PresenceBoard presence;
        Ear ear;
        BusSubscriber subscriber;
    };

    testsupport::RedisServer redis_;
    BusAddress address_;
    std::unique_ptr<ConnectionPool> pool_;
};

TEST(BusAddress, Forms) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        int port;
        const char* socket;
        int database;
        const char* password;
    } cases[] = {
        {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380, "", 0, ""},
        {"redis://cache/2", true, "cache", 6379, "", 2, ""},
        {"redis://:s3cret@cache:7000/1", true, "cache", 7000, "", 1, "s3cret"},
        {"redis:///run/redis/redis.sock", true, "", 6379, "/run/redis/redis.sock", 0, ""},
        {"redis://host:99999", false, "", 0, "", 0, ""},
        {"redis://host:x", false, "", 0, "", 0, ""},
        {"http://host", false, "", 0, "", 0, ""},
        {"redis://", false, "", 0, "", 0, ""},
        {"redis://host/db", false, "", 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        auto a = parseBusAddress(c.text);
        ASSERT_EQ(a.has_value(), c.valid) << c.text;
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->socketPath, c.socket) << c.text;
        EXPECT_EQ(a->database, c.database) << c.text;
        EXPECT_EQ(a->password, c.password) << c.text;
    }
}

TEST_F(BusTest, QuickMatchFillsOneRoomBeforeMakingAnother) {
    RoomDirectory a(*pool_, "A");
    RoomDirectory b(*pool_, "B");
    const nlohmann::json props{{"m", "Classic;TwoPlayer;100"}};
    auto first = ok(a.joinOrCreate("Classic;TwoPlayer;100", 2, "u1", "r1", props));
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.actor, 1);
    EXPECT_EQ(first.master, 1);
    // Another key, another seat count: not the same match.
    EXPECT_TRUE(ok(b.joinOrCreate("Quick;TwoPlayer;100", 2, "u2", "r2", props)).created);
    EXPECT_TRUE(ok(b.joinOrCreate("Classic;TwoPlayer;100", 4, "u3", "r3", props)).created);
    auto second = ok(b.joinOrCreate("Classic;TwoPlayer;100", 2, "u4", "r4", props));
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.room, "r1");
    EXPECT_EQ(second.actor, 2);
    EXPECT_EQ(second.properties, props);
    EXPECT_EQ(second.members, (std::map<int, std::string>{{1, "u1"}, {2, "u4"}}));
    // Full: the next player starts a room of his own.
    EXPECT_TRUE(ok(a.joinOrCreate("Classic;TwoPlayer;100", 2, "u5", "r5", props)).created);
    // A closed room is never offered; a seat freed in an open room is offered again.
    ok(a.change("r5", 1, "u5", false, std::nullopt, {}));
    ASSERT_TRUE(a.leave("r1", 2));
    EXPECT_EQ(ok(b.joinOrCreate("Classic;TwoPlayer;100", 2, "u6", "r6", props)).room, "r1");
    EXPECT_EQ(ok(b.joinOrCreate("Classic;TwoPlayer;100", 2, "u7", "r7", props)).room, "r7");
}

// Pairs of players on two nodes press at the same instant: every pair meets, no room is left
// with one player, and no room is overfilled.
TEST_F(BusTest, SameInstantRaceMakesOnlyFullRooms) {
    constexpr int kPlayers = 200;
    RoomDirectory nodes[] = {RoomDirectory(*pool_, "A"), RoomDirectory(*pool_, "B"), RoomDirectory(*pool_, "C")};
    std::vector<SeatedRoom> seats(kPlayers);
    std::atomic<int> next{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = next++; i < kPlayers; i = next++) {
                seats[i] = ok(nodes[t % 3].joinOrCreate("k", 2, "p" + std::to_string(i), "room-" + std::to_string(i), {}));
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    std::map<std::string, int> perRoom;
    for (const auto& s : seats) ++perRoom[s.room];
    EXPECT_EQ(perRoom.size(), static_cast<std::size_t>(kPlayers / 2));
    for (const auto& [room, n] : perRoom) EXPECT_EQ(n, 2) << room;
    EXPECT_EQ(pool_->command({"SCARD", "ludo:quick:k"}).integer, 0);
}

// Members on two nodes publish at once; both nodes hear one gap-free order, and a departure of
// the master is followed, in that order, by the switch of master.
TEST_F(BusTest, MembersOnTwoNodesHearOneOrder) {
    Node a(*this, "A");
    Node b(*this, "B");
    ok(a.rooms.create("room", 4, true, false, {}, "ua"));
    ok(b.rooms.join("room", "ub"));
    ok(b.rooms.join("room", "uc"));
    constexpr int kEach = 100;
    std::vector<std::thread> senders;
    for (int actor = 1; actor <= 3; ++actor) {
        senders.emplace_back([&, actor] {
            auto& rooms = actor == 1 ? a.rooms : b.rooms;
            const std::string user = actor == 1 ? "ua" : actor == 2 ? "ub" : "uc";
            for (int i = 0; i < kEach; ++i) ok(rooms.publish("room", actor, user, std::to_string(actor) + ":" + std::to_string(i)));
        });
    }
    for (auto& s : senders) s.join();
    ASSERT_TRUE(a.rooms.leave("room", 1));
    // A node hears a room while it has members there: A from its creator's arrival to his
    // departure (1..304), B from its first member's arrival to the end (2..305).
    const std::size_t last = 3 + 3 * kEach + 2;
    ASSERT_TRUE(eventually([&] { return a.ear.of("room").size() == last - 1 && b.ear.of("room").size() == last - 1; }))
        << a.ear.of("room").size() << " / " << b.ear.of("room").size();
    auto seenA = a.ear.of("room");
    auto seenB = b.ear.of("room");
    for (std::size_t i = 0; i < seenA.size(); ++i) EXPECT_EQ(seenA[i].seq, static_cast<std::int64_t>(i + 1));
    for (std::size_t i = 0; i < seenB.size(); ++i) EXPECT_EQ(seenB[i].seq, static_cast<std::int64_t>(i + 2));
    std::map<int, int> lastOfActor;
    for (std::size_t i = 1; i < seenA.size(); ++i) {
        EXPECT_EQ(seenA[i].kind, seenB[i - 1].kind);
        EXPECT_EQ(seenA[i].actor, seenB[i - 1].actor);
        EXPECT_EQ(seenA[i].body, seenB[i - 1].body);
        if (seenA[i].kind == "event") {
            // Each sender's own events keep the order he sent them in.
            int n = std::stoi(seenA[i].body.substr(seenA[i].body.find(':') + 1));
            auto [it, fresh] = lastOfActor.try_emplace(seenA[i].actor, -1);
            EXPECT_EQ(n, it->second + 1);
            it->second = n;
        }
    }
    EXPECT_EQ(seenB[seenB.size() - 2].kind, "left");
    EXPECT_EQ(seenB[seenB.size() - 2].actor, 1);
    EXPECT_EQ(seenB.back().kind, "master");
    EXPECT_EQ(seenB.back().actor, 2);
    const std::size_t expected = last;
    // What a node missed is read back from the room's log.
    auto missed = b.rooms.entriesAfter("room", static_cast<std::int64_t>(expected - 2));
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].kind, "left");
}

// Events published without waiting go out several at a time, yet reach the room in the order
// they were made, and the sender's own later step (his departure) does not overtake them; a
// refused one is reported, not dropped in silence.
TEST_F(BusTest, EventsNotWaitedForKeepTheirOrderAndTheSendersLeaveComesAfterThem) {
    Node a(*this, "A");
    ok(a.rooms.create("room", 4, true, false, {}, "ua"));
    ok(a.rooms.join("room", "ub"));
    constexpr int kEach = 500;
    std::mutex mutex;
    std::vector<std::string> unpublished;
    auto note = [&](const std::string& why) {
        std::lock_guard lock(mutex);
        unpublished.push_back(why);
    };
    std::thread other([&] {
        for (int i = 0; i < kEach; ++i) a.rooms.publishLater("room", 2, "ub", "2:" + std::to_string(i), note);
    });
    for (int i = 0; i < kEach; ++i) a.rooms.publishLater("room", 1, "ua", "1:" + std::to_string(i), note);
    ASSERT_TRUE(a.rooms.leave("room", 1));
    other.join();
    a.rooms.publishLater("room", 1, "ua", "after leaving", note);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !unpublished.empty();
    }));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(unpublished.size(), 1u);
        EXPECT_EQ(unpublished[0], describe(Refusal::NotMember));
    }
    auto events = [&] {
        auto all = a.ear.of("room");
        return std::count_if(all.begin(), all.end(), [](const StreamEntry& e) { return e.kind == "event"; });
    };
    ASSERT_TRUE(eventually([&] { return events() == 2 * kEach; })) << events();
    auto log = a.ear.of("room");
    std::map<int, int> next;
    bool left = false;
    for (const auto& e : log) {
        if (e.kind == "left") left = true;
        if (e.kind != "event") continue;
        EXPECT_FALSE(left && e.actor == 1) << "an event of actor 1 after his departure";
        EXPECT_EQ(e.body, std::to_string(e.actor) + ":" + std::to_string(next[e.actor]++));
    }
    EXPECT_TRUE(left);
    EXPECT_EQ(next[1], kEach);
    EXPECT_EQ(next[2], kEach);
}

TEST_F(BusTest, OnlyAMemberPublishesAndOnlyTheMasterChangesTheRoom) {
    RoomDirectory a(*pool_, "A");
    ok(a.create("room", 2, true, true, {{"m", "x"}}, "ua"));
    EXPECT_EQ(std::get<Refusal>(a.publish("room", 1, "intruder", "{}")), Refusal::NotMember);
    EXPECT_EQ(std::get<Refusal>(a.publish("room", 2, "ua", "{}")), Refusal::NotMember);
    EXPECT_EQ(std::get<Refusal>(a.publish("nowhere", 1, "ua", "{}")), Refusal::NotMember);
    EXPECT_EQ(std::get<Refusal>(a.change("room", 1, "intruder", false, std::nullopt, {})), Refusal::NotMember);
    ok(a.change("room", 1, "ua", std::nullopt, std::nullopt, {{"m", nullptr}, {"bt", "1.5"}}));
    auto joined = ok(a.join("room", "ub"));
    EXPECT_EQ(joined.properties, (nlohmann::json{{"bt", "1.5"}}));
    // A member who is not the master is heard, but does not change the room.
    ok(a.publish("room", 2, "ub", "{}"));
    EXPECT_EQ(std::get<Refusal>(a.change("room", 2, "ub", false, std::nullopt, {})), Refusal::NotMaster);
}

TEST_F(BusTest, PrivateRoomIsFoundByItsCodeOnly) {
    RoomDirectory a(*pool_, "A");
    RoomDirectory b(*pool_, "B");
    ok(a.create("12345678", 2, true, false, {}, "ua"));
    EXPECT_EQ(std::get<Refusal>(b.create("12345678", 2, true, false, {}, "ub")), Refusal::RoomExists);
    EXPECT_TRUE(ok(b.joinOrCreate("k", 2, "uq", "other", {})).created);  // quick match never lands in it
    EXPECT_EQ(std::get<Refusal>(b.join("87654321", "ub")), Refusal::NoRoom);
    auto joined = ok(b.join("12345678", "ub"));
    EXPECT_EQ(joined.actor, 2);
    EXPECT_FALSE(joined.visible);
    EXPECT_EQ(std::get<Refusal>(b.join("12345678", "uc")), Refusal::RoomFull);
    ok(a.change("12345678", 1, "ua", false, std::nullopt, {}));
    ASSERT_TRUE(b.leave("12345678", 2));
    EXPECT_EQ(std::get<Refusal>(b.join("12345678", "uc")), Refusal::RoomClosed);
    // The last one out removes the room.
    ASSERT_TRUE(a.leave("12345678", 1));
    EXPECT_FALSE(a.leave("12345678", 1));
    EXPECT_EQ(std::get<Refusal>(b.join("12345678", "uc")), Refusal::NoRoom);
}

TEST_F(BusTest, StatusAndPrivateMessagesReachOtherNodes) {
    Node a(*this, "A");
    Node b(*this, "B");
    a.presence.setStatus("ann", 2, "in a match");
    b.presence.setStatus("bob", 1, "");
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(b.ear.mutex);
        return b.ear.presence.size() == 2;
    }));
    EXPECT_EQ(b.ear.presence[0].user, "ann");
    EXPECT_EQ(b.ear.presence[0].status, 2);
    auto statuses = a.presence.statuses({"ann", "bob", "carl"});
    EXPECT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses.at("ann").message, "in a match");

    EXPECT_TRUE(a.presence.sendPrivate("bob", "invite-1"));
    EXPECT_FALSE(a.presence.sendPrivate("carl", "invite-2"));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(b.ear.mutex);
        return b.ear.other.size() == 1;
    }));
    EXPECT_EQ(b.ear.other[0], "invite-1");
    // Bob moves to node A; B going offline for him afterwards must not take him offline.
    a.presence.setStatus("bob", 1, "");
    b.presence.goOffline("bob");
    EXPECT_EQ(a.presence.statuses({"bob"}).size(), 1u);
    a.presence.goOffline("bob");
    EXPECT_TRUE(a.presence.statuses({"bob"}).empty());
}

// A node that stops beating: the others free its seats with the usual notices in the room's
// order, its chat users go offline, and a node still beating is left alone.
TEST_F(BusTest, ADeadNodesSeatsAreFreedByTheOthers) {
    Node live(*this, "live");
    {
        RoomDirectory dead(*pool_, "dead");
        PresenceBoard deadPresence(*pool_, "dead", 0);
        ok(dead.create("r1", 4, true, true, {}, "d1"));
        ok(live.rooms.join("r1", "l1"));
        ok(dead.join("r1", "d2"));
        ok(dead.joinOrCreate("k", 2, "d3", "r2", {}));
        deadPresence.setStatus("d1", 1, "");
        pool_->command({"SADD", "ludo:nodes", "dead"});
        pool_->command({"SET", "ludo:node:dead:alive", "1", "PX", "100000"});
    }
    std::vector<std::pair<std::string, long long>> reaped;
    std::atomic<int> beats{0};
    NodeLiveness liveness(*pool_, "live", NodeLiveness::Options{1h, 3000ms, 0},
                          {nullptr, nullptr, [&](const std::string& n, long long freed) { reaped.emplace_back(n, freed); },
                           [&] { ++beats; }});
    // The node's own thread beats once at start; from then on only this test beats, so the
    // reaping below is seen in one order.
    ASSERT_TRUE(eventually([&] { return beats.load() >= 1; }));
    EXPECT_TRUE(liveness.beatOnce());
    EXPECT_TRUE(reaped.empty());  // still beating
    pool_->command({"DEL", "ludo:node:dead:alive"});  // as if it had died: the key expires
    EXPECT_TRUE(liveness.beatOnce());
    ASSERT_EQ(reaped.size(), 1u);
    EXPECT_EQ(reaped[0], (std::pair<std::string, long long>{"dead", 3}));

    // The live node hears r1 from its own member's arrival on: joined 2, joined 3, then the
    // dead node's members leave in seat order and the live member becomes master between.
    ASSERT_TRUE(eventually([&] { return live.ear.of("r1").size() == 5; }));
    auto seen = live.ear.of("r1");
    EXPECT_EQ(seen[2].kind, "left");
    EXPECT_EQ(seen[2].actor, 1);
    EXPECT_EQ(seen[3].kind, "master");
    EXPECT_EQ(seen[3].actor, 2);
    EXPECT_EQ(seen[4].kind, "left");
    EXPECT_EQ(seen[4].actor, 3);
    EXPECT_EQ(pool_->command({"EXISTS", "ludo:room:r2"}).integer, 0);
    EXPECT_TRUE(live.presence.statuses({"d1"}).empty());
    EXPECT_EQ(pool_->command({"SISMEMBER", "ludo:nodes", "dead"}).integer, 0);
    // The quick-match index forgot the dead node's room.
    EXPECT_TRUE(ok(live.rooms.joinOrCreate("k", 2, "x", "r3", {})).created);
}

TEST_F(BusTest, ANodeIsToldWhenTheBusGoesAndComesBack) {
    std::atomic<int> lost{0};
    std::atomic<int> restored{0};
    NodeLiveness liveness(*pool_, "n", NodeLiveness::Options{50ms, 3000ms, 0},
                          {[&] { ++lost; }, [&] { ++restored; }, nullptr, nullptr});
    redis_.kill9();
    ASSERT_TRUE(eventually([&] { return lost.load() == 1; }));
    EXPECT_FALSE(liveness.busReachable());
    ASSERT_TRUE(redis_.start()) << redis_.error();
    ASSERT_TRUE(eventually([&] { return restored.load() == 1; }));
    EXPECT_EQ(lost.load(), 1);
    EXPECT_EQ(pool_->command({"EXISTS", "ludo:node:n:alive"}).integer, 1);
}

}  // namespace
}  // namespace ludo::bus
