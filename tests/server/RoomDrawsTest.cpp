// Checked dice in the room service: commitments, the start, draws in stream order, the bots'
// schedule, the reveal, the players' kept counts, and rooms that play as before.
#include <gtest/gtest.h>

#include <functional>

#include "protocol/DiceDraw.h"
#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

using Peer = testing::RecordingPeer<RealtimeMessage>;
namespace dc = dice::code;

struct DrawsFixture : testing::ServicesFixture {
    RoomService& rooms = services.rooms();
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<dice::DrawRecord> archived;

    DrawsFixture() {
        // The services' own archive writes the players' records; the test keeps a copy too.
        rooms.setDrawArchive([this](const dice::DrawRecord& r) {
            archived.push_back(r);
            ASSERT_TRUE(services.records().keepDraws(r));
        });
    }

    Peer& connect(const std::string& name, bool dice = true) {
        auto peer = std::make_unique<Peer>();
        peer->account = guest(name);
        auto token = services.tokens().issue(peer->account, "app").value();
        Peer* p = peer.get();
        std::vector<std::string> features;
        if (dice) features.push_back(dice::Feature);
        auto id = rooms.connect(RealtimeAuth{peer->account, token, peer->account}, "app", "1",
                                [p](RealtimeMessage m) { p->inbox.push_back(std::move(m)); }, "", features);
        EXPECT_TRUE(id.ok());
        peer->id = id.value();
        peers.push_back(std::move(peer));
        return *p;
    }

    static std::vector<rt::Event> eventsOf(const Peer& p, int code) {
        std::vector<rt::Event> out;
        for (const auto& e : p.all<rt::Event>())
            if (e.event.code == code) out.push_back(e);
        return out;
    }

    // Creates a quick room with a bots' schedule, seats the peers, each committing to a seed.
    void seat(std::vector<Peer*> who, std::vector<dice::Seed>& seeds) {
        RoomOptions o;
        o.maxPlayers = 4;
        std::string bt;
        for (int i = 0; i < dice::kBotDice; ++i) bt += (i ? "," : "") + std::string("6");
        o.customProperties = {{"m", std::string("QuickFourPlayer500")}, {"bt", bt + ";2.0,2.1"}};
        o.lobbyProperties = {"m"};
        for (std::size_t i = 0; i < who.size(); ++i) {
            if (i == 0) rooms.createRoom(who[0]->id, "", o);
            else rooms.joinRoom(who[i]->id, who[0]->last<rt::JoinedRoom>().room.name);
            seeds.push_back(dice::randomSeed());
            rooms.raiseEvent(who[i]->id, dc::SeedCommit, dice::commitment(seeds.back()));
        }
    }
};

TEST(RoomDraws, ACheckedMatchFromCommitmentToRevealVerifies) {
    DrawsFixture f;
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    std::vector<dice::Seed> seeds;
    f.seat({&ann, &bob}, seeds);
    const auto published = std::get<std::string>(ann.last<rt::JoinedRoom>().room.customProperties.at("dc"));
    EXPECT_EQ(published.size(), 64u);

    // Nothing is drawn before the start, and nobody but the service speaks for it.
    EXPECT_FALSE(f.rooms.raiseEvent(ann.id, dc::RollRequest, {}));
    EXPECT_FALSE(f.rooms.raiseEvent(ann.id, dc::Rolled, std::string("1;1;6")));
    EXPECT_TRUE(DrawsFixture::eventsOf(bob, dc::Rolled).empty());
    EXPECT_TRUE(DrawsFixture::eventsOf(bob, dc::SeedCommit).empty());

    ASSERT_TRUE(f.rooms.setRoomOpen(ann.id, false));
    ASSERT_EQ(DrawsFixture::eventsOf(bob, dc::RevealSeeds).size(), 1u);
    f.rooms.raiseEvent(ann.id, dc::SeedReveal, dice::toHex(seeds[0].data(), 32));
    EXPECT_TRUE(DrawsFixture::eventsOf(ann, dc::DrawsOpen).empty());
    f.rooms.raiseEvent(bob.id, dc::SeedReveal, dice::toHex(seeds[1].data(), 32));
    ASSERT_EQ(DrawsFixture::eventsOf(ann, dc::DrawsOpen).size(), 1u);
    // The bots' schedule is the service's draw now, and the master cannot set another.
    const auto bt = bob.last<rt::RoomPropertiesChanged>().changed.at("bt");
    EXPECT_NE(std::get<std::string>(bt).substr(0, 20), std::string("6,6,6,6,6,6,6,6,6,6,"));
    EXPECT_FALSE(f.rooms.setRoomProperties(ann.id, {{"bt", std::string("6;2.0")}}));

    // Each request is answered to the whole room, the asker included, in stream order.
    for (int i = 0; i < 30; ++i) {
        f.rooms.raiseEvent(i % 2 ? bob.id : ann.id, dc::RollRequest, {});
        if (i == 10) f.rooms.raiseEvent(ann.id, 50, std::string("3;0"));
    }
    auto annSees = DrawsFixture::eventsOf(ann, dc::Rolled);
    auto bobSees = DrawsFixture::eventsOf(bob, dc::Rolled);
    ASSERT_EQ(annSees.size(), 30u);
    ASSERT_EQ(bobSees.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(annSees[i].seq, bobSees[i].seq);
        EXPECT_EQ(annSees[i].event.sender, 0);
    }

    // The seed stays secret until the match is over for both.
    f.rooms.raiseEvent(ann.id, dc::MatchOver, {});
    EXPECT_TRUE(DrawsFixture::eventsOf(ann, dc::ServiceSeed).empty());
    f.rooms.raiseEvent(bob.id, dc::MatchOver, {});
    auto revealed = DrawsFixture::eventsOf(ann, dc::ServiceSeed);
    ASSERT_EQ(revealed.size(), 1u);
    ASSERT_EQ(f.archived.size(), 1u);
    const auto& record = f.archived[0];
    EXPECT_EQ(record.serviceCommitment, published);
    EXPECT_EQ(record.serviceSeed, std::get<std::string>(revealed[0].event.payload));
    EXPECT_EQ(record.rolls.size(), 30u);
    EXPECT_EQ(record.botDice.size(), static_cast<std::size_t>(dice::kBotDice));
    auto verdict = dice::verify(record);
    EXPECT_TRUE(verdict.ok) << verdict.reason;
    EXPECT_EQ(verdict.rollsChecked, 30);

    // Each player's record holds his own counts, which he cannot write himself.
    auto data = f.services.records().getUserData(ann.account, "");
    ASSERT_TRUE(data);
    auto stats = json::parseObject(data.value().at(PlayerDataService::RollStatsKey).value);
    ASSERT_TRUE(stats);
    int annRolls = 0;
    for (const auto& c : (*stats)["faces"]) annRolls += c.get<int>();
    EXPECT_EQ(annRolls, 15);
    EXPECT_EQ((*stats)["last"].get<std::string>().size(), 15u);
    EXPECT_FALSE(f.services.records().updateUserData(ann.account, {{PlayerDataService::RollStatsKey, "{}"}},
                                                     UserDataVisibility::Private));
    auto other = f.services.records().getUserData(bob.account, "");
    EXPECT_EQ(other.value().count(PlayerDataService::DiceMatchesKey), 1u);
}

TEST(RoomDraws, AMemberWithoutTheFeatureLeavesTheRoomAsBefore) {
    DrawsFixture f;
    auto& ann = f.connect("ann");
    auto& old = f.connect("old", false);
    std::vector<dice::Seed> seeds;
    f.seat({&ann}, seeds);
    f.rooms.joinRoom(old.id, ann.last<rt::JoinedRoom>().room.name);
    const auto bt = std::get<std::string>(ann.last<rt::JoinedRoom>().room.customProperties.at("bt"));
    ASSERT_TRUE(f.rooms.setRoomOpen(ann.id, false));
    EXPECT_TRUE(DrawsFixture::eventsOf(ann, dc::RevealSeeds).empty());
    EXPECT_TRUE(DrawsFixture::eventsOf(old, dc::RevealSeeds).empty());
    EXPECT_FALSE(f.rooms.raiseEvent(ann.id, dc::RollRequest, {}));
    // The creator's schedule stays, and the match's own events still pass.
    EXPECT_TRUE(f.rooms.setRoomProperties(ann.id, {{"bt", bt}}));
    ASSERT_TRUE(f.rooms.raiseEvent(ann.id, 50, std::string("4;0")));
    EXPECT_EQ(old.last<rt::Event>().event.code, 50);
}

TEST(RoomDraws, ARevealThatBreaksItsCommitmentTurnsTheDrawsOff) {
    DrawsFixture f;
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    std::vector<dice::Seed> seeds;
    f.seat({&ann, &bob}, seeds);
    f.rooms.setRoomOpen(ann.id, false);
    f.rooms.raiseEvent(ann.id, dc::SeedReveal, dice::toHex(seeds[0].data(), 32));
    const auto chosen = dice::randomSeed();
    f.rooms.raiseEvent(bob.id, dc::SeedReveal, dice::toHex(chosen.data(), 32));
    EXPECT_TRUE(DrawsFixture::eventsOf(ann, dc::DrawsOpen).empty());
    EXPECT_FALSE(f.rooms.raiseEvent(bob.id, dc::RollRequest, {}));
}

TEST(RoomDraws, TheRoomEmptyingEndsTheMatchAndKeepsItsRecord) {
    DrawsFixture f;
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    std::vector<dice::Seed> seeds;
    f.seat({&ann, &bob}, seeds);
    f.rooms.setRoomOpen(ann.id, false);
    f.rooms.raiseEvent(ann.id, dc::SeedReveal, dice::toHex(seeds[0].data(), 32));
    f.rooms.raiseEvent(bob.id, dc::SeedReveal, dice::toHex(seeds[1].data(), 32));
    f.rooms.raiseEvent(bob.id, dc::RollRequest, {});
    // Bob leaves mid-match; Ann, the only one left, is done: the seed is revealed to her.
    f.rooms.leaveRoom(bob.id);
    EXPECT_TRUE(f.archived.empty());
    f.rooms.raiseEvent(ann.id, dc::MatchOver, {});
    ASSERT_EQ(f.archived.size(), 1u);
    EXPECT_TRUE(dice::verify(f.archived[0]).ok);
    // A client may not set the service's commitment.
    RoomOptions o;
    o.customProperties = {{"dc", std::string("00")}};
    f.rooms.createRoom(bob.id, "", o);
    EXPECT_TRUE(bob.got<rt::CreateRoomFailed>());
}

}  // namespace
}  // namespace ludo::core

namespace ludo::core {
namespace {

// A server keeps the finished matches' records on a thread of its own: the command that ends
// the match reveals the seed without waiting for the store, and the work it hands over, run
// later, keeps each match in turn (the second adds to what the first wrote).
TEST(RoomDraws, FinishedMatchesAreKeptByTheArchiveRunnerInTheirOrder) {
    DrawsFixture f;
    std::vector<std::function<void()>> queued;
    f.services.setArchiveRunner([&queued](std::function<void()> work) { queued.push_back(std::move(work)); });
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    for (int match = 0; match < 2; ++match) {
        std::vector<dice::Seed> seeds;
        f.seat({&ann, &bob}, seeds);
        ASSERT_TRUE(f.rooms.setRoomOpen(ann.id, false));
        f.rooms.raiseEvent(ann.id, dc::SeedReveal, dice::toHex(seeds[0].data(), 32));
        f.rooms.raiseEvent(bob.id, dc::SeedReveal, dice::toHex(seeds[1].data(), 32));
        for (int i = 0; i < 4; ++i) f.rooms.raiseEvent(ann.id, dc::RollRequest, {});
        f.rooms.raiseEvent(ann.id, dc::MatchOver, {});
        f.rooms.raiseEvent(bob.id, dc::MatchOver, {});
        EXPECT_EQ(DrawsFixture::eventsOf(bob, dc::ServiceSeed).size(), static_cast<std::size_t>(match + 1));
        f.rooms.leaveRoom(ann.id);
        f.rooms.leaveRoom(bob.id);
    }
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(f.services.records().getUserData(ann.account, "").value().count(PlayerDataService::DiceMatchesKey), 0u);
    for (auto& work : queued) work();
    auto data = f.services.records().getUserData(ann.account, "").value();
    auto matches = json::Json::parse(data.at(PlayerDataService::DiceMatchesKey).value);
    ASSERT_EQ(matches.size(), 2u);
    for (const auto& m : matches) {
        auto record = dice::recordFromJson(m);
        ASSERT_TRUE(record);
        EXPECT_TRUE(dice::verify(*record).ok);
    }
    auto stats = json::parseObject(data.at(PlayerDataService::RollStatsKey).value);
    ASSERT_TRUE(stats);
    EXPECT_EQ((*stats)["last"].get<std::string>().size(), 8u);
}

// A player's list of kept matches holds the newest five, oldest first, each as it was kept.
TEST(RoomDraws, APlayersKeptMatchesAreTheNewestFiveInOrder) {
    testing::ServicesFixture f;
    const std::string ann = f.guest("ann");
    for (int match = 1; match <= 7; ++match) {
        dice::DrawRecord r;
        r.room = "R" + std::to_string(match);
        r.seats.push_back(dice::SeatSeed{1, ann, "c", ""});
        r.seats.push_back(dice::SeatSeed{2, "nobody", "c", ""});  // no account: keeps nothing
        r.rolls.push_back(dice::DrawnRoll{1, 1, match % 6 + 1});
        ASSERT_TRUE(f.services.records().keepDraws(r));
        auto data = f.services.records().getUserData(ann, "").value();
        auto kept = json::Json::parse(data.at(PlayerDataService::DiceMatchesKey).value);
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(std::min(match, 5))) << "after match " << match;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            auto back = dice::recordFromJson(kept[i]);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->room, "R" + std::to_string(match - static_cast<int>(kept.size()) + 1 + static_cast<int>(i)));
        }
        EXPECT_EQ(kept.back(), dice::toJson(r));
    }
}

// The master closes the room when he sees the last player enter, which can be before that
// player's commitment arrives: it still counts, since it comes before his reveal.
TEST(RoomDraws, ACommitmentArrivingJustAfterTheCloseStillCounts) {
    DrawsFixture f;
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    std::vector<dice::Seed> seeds;
    f.seat({&ann}, seeds);
    f.rooms.joinRoom(bob.id, ann.last<rt::JoinedRoom>().room.name);
    ASSERT_TRUE(f.rooms.setRoomOpen(ann.id, false));
    const auto late = dice::randomSeed();
    ASSERT_TRUE(f.rooms.raiseEvent(bob.id, dc::SeedCommit, dice::commitment(late)));
    f.rooms.raiseEvent(ann.id, dc::SeedReveal, dice::toHex(seeds[0].data(), 32));
    f.rooms.raiseEvent(bob.id, dc::SeedReveal, dice::toHex(late.data(), 32));
    EXPECT_EQ(DrawsFixture::eventsOf(bob, dc::DrawsOpen).size(), 1u);
    // Once the seats are set, no second commitment replaces the first.
    EXPECT_FALSE(f.rooms.raiseEvent(bob.id, dc::SeedCommit, dice::commitment(dice::randomSeed())));
}

}  // namespace
}  // namespace ludo::core
