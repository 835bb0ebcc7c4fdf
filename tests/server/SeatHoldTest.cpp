// A seat held through a cut: the reconnecting notice, the rejoin with what was missed, the
// departure once the grace has passed, and the refusals.
#include <gtest/gtest.h>

#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

using Peer = testing::RecordingPeer<RealtimeMessage>;

std::uint64_t seqOf(const RealtimeMessage& m) {
    return std::visit([](const auto& x) -> std::uint64_t {
        if constexpr (requires { x.seq; }) return x.seq;
        else return 0;
    }, m);
}

struct SeatFixture : testing::ServicesFixture {
    static ServiceSettings withBacklog(std::size_t backlog) {
        auto s = ServiceSettings::forTests();
        s.reconnectGraceMs = 20'000;
        s.roomBacklogEntries = backlog;
        return s;
    }
    explicit SeatFixture(std::size_t backlog = 64) : ServicesFixture(withBacklog(backlog)) {}

    RoomService& rooms = services.rooms();

    // A connection of the account (made once per name, reused by later connections).
    Peer& connect(const std::string& name) {
        auto& account = accounts[name];
        if (account.empty()) account = guest(name);
        auto peer = std::make_unique<Peer>();
        peer->account = account;
        auto token = services.tokens().issue(account, "app").value();
        Peer* p = peer.get();
        auto id = rooms.connect(RealtimeAuth{account, token, account}, "app", "1", [p](RealtimeMessage m) {
            p->inbox.push_back(std::move(m));
        });
        EXPECT_TRUE(id.ok());
        peer->id = id.ok() ? id.value() : 0;
        peers.push_back(std::move(peer));
        return *p;
    }

    // Three members in one named room: ann (master), bob, cid.
    void threeInRoom() {
        ann = &connect("ann");
        bob = &connect("bob");
        cid = &connect("cid");
        RoomOptions o;
        o.maxPlayers = 4;
        rooms.createRoom(ann->id, "table", o);
        rooms.joinRoom(bob->id, "table");
        rooms.joinRoom(cid->id, "table");
    }

    static std::uint64_t lastSeen(const Peer& p) {
        std::uint64_t last = 0;
        for (const auto& m : p.inbox) last = std::max(last, seqOf(m));
        return last;
    }

    std::map<std::string, std::string> accounts;
    std::vector<std::unique_ptr<Peer>> peers;
    Peer* ann = nullptr;
    Peer* bob = nullptr;
    Peer* cid = nullptr;
};

TEST(SeatHold, CutMemberIsHeldAndGetsWhatHeMissedInOrder) {
    SeatFixture f;
    f.threeInRoom();
    f.rooms.raiseEvent(f.ann->id, 1, 10);
    const auto seen = SeatFixture::lastSeen(*f.bob);
    // Bob's last event before the cut reached the service; one he sent after it never did.
    f.rooms.raiseEvent(f.bob->id, 2, 20);
    f.rooms.disconnect(f.bob->id, DisconnectCause::ConnectionLost);

    // The others learn he is reconnecting, in stream order; nobody leaves, the master stays.
    auto notice = f.ann->last<rt::PlayerReconnecting>();
    EXPECT_EQ(notice.player.nickName, f.bob->account);
    EXPECT_EQ(notice.seq, SeatFixture::lastSeen(*f.ann));
    EXPECT_FALSE(f.ann->got<rt::PlayerLeft>());
    EXPECT_EQ(f.rooms.roomCount(), 1u);

    // The game goes on meanwhile: an event, a property change, one more event.
    f.rooms.raiseEvent(f.ann->id, 3, 30);
    f.rooms.setRoomProperties(f.ann->id, {{"turn", 2}});
    f.rooms.raiseEvent(f.cid->id, 4, std::string("x"));
    f.clock->advanceMs(19'000);
    f.rooms.expireHeldSeats();
    EXPECT_FALSE(f.ann->got<rt::PlayerLeft>());

    auto& back = f.connect("bob");
    f.rooms.rejoinRoom(back.id, "table", seen);
    // Rejoined first, then exactly what he missed (his own event excluded), then new entries.
    ASSERT_GE(back.inbox.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<rt::Rejoined>(back.inbox[1]));
    auto rejoined = std::get<rt::Rejoined>(back.inbox[1]);
    EXPECT_EQ(rejoined.localActor, 2);
    EXPECT_EQ(rejoined.eventsAccepted, 1u);
    std::vector<std::uint64_t> replayed;
    std::vector<int> codes;
    // Last, his own return: the point from which his device plays on.
    ASSERT_TRUE(std::holds_alternative<rt::PlayerReconnected>(back.inbox.back()));
    EXPECT_EQ(std::get<rt::PlayerReconnected>(back.inbox.back()).player.actorNumber, 2);
    for (std::size_t i = 2; i + 1 < back.inbox.size(); ++i) {
        replayed.push_back(seqOf(back.inbox[i]));
        if (auto* e = std::get_if<rt::Event>(&back.inbox[i])) codes.push_back(e->event.code);
    }
    EXPECT_EQ(codes, (std::vector<int>{3, 4}));
    ASSERT_EQ(replayed.size(), 4u);  // reconnecting notice, event 3, property change, event 4
    EXPECT_TRUE(std::is_sorted(replayed.begin(), replayed.end()));
    EXPECT_EQ(replayed.front(), notice.seq);
    EXPECT_EQ(replayed.back(), rejoined.seq);

    // The others learn he is back; his seat is live again, past the first grace too.
    EXPECT_EQ(f.cid->last<rt::PlayerReconnected>().player.actorNumber, 2);
    f.rooms.raiseEvent(f.ann->id, 5, 50);
    EXPECT_EQ(back.last<rt::Event>().event.code, 5);
    f.rooms.raiseEvent(back.id, 6, 60);
    EXPECT_EQ(f.ann->last<rt::Event>().event.sender, 2);
    f.clock->advanceMs(60'000);
    f.rooms.expireHeldSeats();
    EXPECT_FALSE(f.ann->got<rt::PlayerLeft>());
}

TEST(SeatHold, GraceOverGivesUpTheSeatWithTheUsualDeparture) {
    SeatFixture f;
    f.threeInRoom();
    const auto seen = SeatFixture::lastSeen(*f.ann);
    f.rooms.disconnect(f.ann->id, DisconnectCause::ConnectionLost);  // the master
    f.clock->advanceMs(20'000);
    f.rooms.expireHeldSeats();
    for (Peer* p : {f.bob, f.cid}) {
        ASSERT_TRUE(p->got<rt::PlayerLeft>());
        EXPECT_EQ(p->last<rt::PlayerLeft>().player.actorNumber, 1);
        // Reconnecting, then left, then the master switch: the same numbers for both.
        EXPECT_EQ(p->last<rt::PlayerLeft>().seq, p->last<rt::PlayerReconnecting>().seq + 1);
        EXPECT_EQ(p->last<rt::MasterClientSwitched>().newMaster.actorNumber, 2);
    }
    EXPECT_EQ(f.bob->last<rt::PlayerLeft>().seq, f.cid->last<rt::PlayerLeft>().seq);
    auto& late = f.connect("ann");
    f.rooms.rejoinRoom(late.id, "table", seen);
    EXPECT_EQ(late.last<rt::RejoinFailed>().error.code, ErrorCode::NotInRoom);
}

TEST(SeatHold, RejoinRefusals) {
    struct Case {
        const char* what;
        std::string who;
        std::string room;
        bool tooFarBack;
        ErrorCode code;
    };
    const Case cases[] = {
        {"another account cannot take the seat", "eve", "table", false, ErrorCode::NotInRoom},
        {"unknown room", "bob", "nothing", false, ErrorCode::RoomNotFound},
        {"missed entries no longer kept", "bob", "table", true, ErrorCode::LimitExceeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeatFixture f(16);
        f.threeInRoom();
        const auto seen = SeatFixture::lastSeen(*f.bob);
        f.rooms.disconnect(f.bob->id, DisconnectCause::ConnectionLost);
        for (int i = 0; i < (c.tooFarBack ? 40 : 3); ++i) f.rooms.raiseEvent(f.ann->id, 1, i);
        auto& back = f.connect(c.who);
        f.rooms.rejoinRoom(back.id, c.room, seen);
        ASSERT_TRUE(back.got<rt::RejoinFailed>());
        EXPECT_EQ(back.last<rt::RejoinFailed>().error.code, c.code);
        EXPECT_FALSE(back.got<rt::Rejoined>());
        // A seat that cannot catch up is given up at once rather than at the end of the grace.
        EXPECT_EQ(f.ann->got<rt::PlayerLeft>(), c.tooFarBack);
    }
}

TEST(SeatHold, GoodbyeAndZeroGraceLeaveAtOnce) {
    {
        SeatFixture f;
        f.threeInRoom();
        f.rooms.leaveRoom(f.bob->id);
        f.rooms.disconnect(f.cid->id, DisconnectCause::DisconnectByClient);
        EXPECT_EQ(f.ann->all<rt::PlayerLeft>().size(), 2u);
        EXPECT_FALSE(f.ann->got<rt::PlayerReconnecting>());
    }
    {
        auto s = ServiceSettings::forTests();
        s.reconnectGraceMs = 0;
        testing::ServicesFixture plain(s);
        auto& rooms = plain.services.rooms();
        Peer a, b;
        for (Peer* p : {&a, &b}) {
            p->account = plain.guest(p == &a ? "a" : "b");
            auto token = plain.services.tokens().issue(p->account, "app").value();
            p->id = rooms.connect({p->account, token, p->account}, "app", "1",
                                  [p](RealtimeMessage m) { p->inbox.push_back(std::move(m)); }).value();
        }
        rooms.createRoom(a.id, "t", RoomOptions{});
        rooms.joinRoom(b.id, "t");
        rooms.disconnect(b.id, DisconnectCause::ConnectionLost);
        EXPECT_TRUE(a.got<rt::PlayerLeft>());
        EXPECT_FALSE(a.got<rt::PlayerReconnecting>());
    }
}

TEST(SeatHold, RejoinReplacesAConnectionNotYetSeenDead) {
    SeatFixture f;
    f.threeInRoom();
    const auto seen = SeatFixture::lastSeen(*f.bob);
    f.rooms.raiseEvent(f.ann->id, 7, 70);
    auto& fresh = f.connect("bob");
    f.rooms.rejoinRoom(fresh.id, "table", seen);
    ASSERT_TRUE(fresh.got<rt::Rejoined>());
    EXPECT_EQ(fresh.last<rt::Event>().event.code, 7);
    // The old connection is out of the room: its late events are not heard, and its end later
    // takes nobody's seat.
    EXPECT_FALSE(f.rooms.raiseEvent(f.bob->id, 8, 80).ok());
    f.rooms.disconnect(f.bob->id, DisconnectCause::ConnectionLost);
    f.clock->advanceMs(30'000);
    f.rooms.expireHeldSeats();
    EXPECT_FALSE(f.ann->got<rt::PlayerLeft>());
    EXPECT_FALSE(f.ann->got<rt::PlayerReconnecting>());
    f.rooms.raiseEvent(f.ann->id, 9, 90);
    EXPECT_EQ(fresh.last<rt::Event>().event.code, 9);
}

}  // namespace
}  // namespace ludo::core
