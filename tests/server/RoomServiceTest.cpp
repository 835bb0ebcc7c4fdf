// Realtime rooms: matchmaking, names, actors, master client, relay and lobby.
#include <gtest/gtest.h>

#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

using Peer = testing::RecordingPeer<RealtimeMessage>;

// Drives the room service through recording peers: each connection's sink appends to its peer's
// inbox, and the tests read the outcome there. Most room calls answer by message, so a refused
// join or create shows up as a failure message in the inbox. The tests look at the inbox as soon
// as a call returns, so they rely on messages being delivered before that.
struct RoomFixture : testing::ServicesFixture {
    explicit RoomFixture(ServiceSettings settings = ServiceSettings::forTests())
        : ServicesFixture(std::move(settings)) {}

    RoomService& rooms = services.rooms();

    // Issues a token for a guest account and connects with the same account in both identity
    // fields, which the service requires. The version is a parameter so that a test can put two
    // client versions side by side.
    Peer& connect(const std::string& name, const std::string& version = "1.4") {
        auto peer = std::make_unique<Peer>();
        peer->account = guest(name);
        auto token = services.tokens().issue(peer->account, "app").value();
        // The sink keeps this raw pointer. It stays good after the move into peers, and while that
        // vector grows, because only the unique_ptr moves and the Peer stays where it is on the
        // heap.
        Peer* p = peer.get();
        auto id = rooms.connect(RealtimeAuth{peer->account, token, peer->account}, "app", version,
                                [p](RealtimeMessage m) { p->inbox.push_back(std::move(m)); });
        EXPECT_TRUE(id.ok());
        // EXPECT_TRUE does not stop the function, and ASSERT_TRUE cannot be used in one that
        // returns a value, so a failed connect must not reach value(); the id becomes 0 instead.
        peer->id = id.ok() ? id.value() : 0;
        peers.push_back(std::move(peer));
        return *p;
    }

    // Options for a quick match room. Joined members see all three properties, but only names in
    // lobbyProperties count for matching and listing, so "bt" and "fp" stay out of both. "v" is
    // named there without being set, which the service accepts.
    static RoomOptions quick(const std::string& key, int maxPlayers) {
        RoomOptions o;
        o.maxPlayers = maxPlayers;
        o.customProperties = {{"m", key}, {"bt", std::string("1,2;2.0,2.1")}, {"fp", 1}};
        o.lobbyProperties = {"m", "v"};
        return o;
    }

    std::vector<std::unique_ptr<Peer>> peers;
};

TEST(RoomService, ConnectionNeedsTheTokensOwnAccount) {
    RoomFixture f;
    auto ann = f.guest("ann");
    auto bob = f.guest("bob");
    auto token = f.services.tokens().issue(ann, "app").value();
    auto sink = [](RealtimeMessage) {};
    // Each of the three refusals spoils one thing in the triple that is accepted below: the token
    // belongs to another account, the last field names another account, or the token is made up.
    EXPECT_EQ(f.rooms.connect({bob, token, bob}, "app", "1.4", sink).error().code, ErrorCode::TokenInvalid);
    EXPECT_EQ(f.rooms.connect({ann, token, bob}, "app", "1.4", sink).error().code, ErrorCode::TokenInvalid);
    EXPECT_EQ(f.rooms.connect({ann, "guess", ann}, "app", "1.4", sink).error().code, ErrorCode::TokenInvalid);
    EXPECT_TRUE(f.rooms.connect({ann, token, ann}, "app", "1.4", sink).ok());
    // One millisecond past the lifetime. The triple that was just accepted now fails as expired,
    // not as invalid, so a client can tell the two apart.
    f.clock->advanceMs(f.services.settings().realtimeTokenLifetimeMs + 1);
    EXPECT_EQ(f.rooms.connect({ann, token, ann}, "app", "1.4", sink).error().code, ErrorCode::TokenExpired);
}

TEST(RoomService, RandomJoinMatchesLobbyPropertiesOnly) {
    RoomFixture f;
    auto& creator = f.connect("creator");
    ASSERT_TRUE(creator.got<rt::ConnectedToMaster>());
    f.rooms.createRoom(creator.id, "", RoomFixture::quick("QuickFourPlayer500", 4));
    ASSERT_TRUE(creator.got<rt::CreatedRoom>());
    auto roomName = creator.last<rt::JoinedRoom>().room.name;
    EXPECT_FALSE(roomName.empty());

    struct Case {
        RoomProperties expected;
        int maxPlayers;
        bool joins;
    };
    // Each refused row differs from the joining one in a single respect. The "bt" row carries the
    // room's exact value and still fails, since that name is not a lobby property. A maxPlayers of
    // 0 accepts any size, as the last row shows by joining a room for four, while 2 rules that
    // room out.
    const Case cases[] = {
        {{{"m", std::string("QuickFourPlayer100")}}, 0, false},  // other stake
        {{{"m", std::string("ClassicFourPlayer500")}}, 0, false},  // other mode
        {{{"bt", std::string("1,2;2.0,2.1")}}, 0, false},         // not a lobby property
        {{{"m", std::string("QuickFourPlayer500")}}, 2, false},   // other size
        {{{"m", std::string("QuickFourPlayer500")}}, 0, true},
    };
    for (const auto& c : cases) {
        auto& joiner = f.connect("joiner");
        f.rooms.joinRandomRoom(joiner.id, c.expected, c.maxPlayers);
        EXPECT_EQ(joiner.got<rt::JoinedRoom>(), c.joins);
        if (c.joins) {
            EXPECT_EQ(joiner.last<rt::JoinedRoom>().room.name, roomName);
            EXPECT_EQ(std::get<int>(joiner.last<rt::JoinedRoom>().room.customProperties.at("fp")), 1);
        } else {
            // A random join that finds nothing is answered with its own failure type, which leaves
            // the client free to create a room next.
            EXPECT_EQ(joiner.last<rt::JoinRandomFailed>().error.code, ErrorCode::NoMatchFound);
        }
    }
}

// The quick match's one step: a join's messages when a room matches (by the random join's rule),
// a create's when none does, and every refusal as a failed create.
TEST(RoomService, JoinRandomOrCreateJoinsAMatchOrMakesTheRoomItDescribes) {
    RoomFixture f;
    const RoomProperties key{{"m", std::string("QuickTwoPlayer100")}};
    auto& first = f.connect("first");
    // No room exists yet, so the key matches nothing and the options describe the room that gets
    // made.
    f.rooms.joinRandomOrCreateRoom(first.id, key, 0, RoomFixture::quick("QuickTwoPlayer100", 2));
    ASSERT_TRUE(first.got<rt::CreatedRoom>());
    const auto made = first.last<rt::JoinedRoom>().room;
    EXPECT_EQ(made.maxPlayers, 2);
    EXPECT_EQ(made.lobbyProperties, (std::vector<std::string>{"m", "v"}));
    EXPECT_EQ(std::get<std::string>(made.customProperties.at("bt")), "1,2;2.0,2.1");

    // The second finds it, keeps the creator's schedule, and its own options go unused.
    auto& second = f.connect("second");
    // Only "bt" differs from the first room's options. If the service created a room from these,
    // or merged them into the existing one, the joiner would see "6;2.2" below.
    auto other = RoomFixture::quick("QuickTwoPlayer100", 2);
    other.customProperties["bt"] = std::string("6;2.2");
    f.rooms.joinRandomOrCreateRoom(second.id, key, 0, other);
    ASSERT_TRUE(second.got<rt::JoinedRoom>());
    EXPECT_FALSE(second.got<rt::CreatedRoom>());
    EXPECT_EQ(second.last<rt::JoinedRoom>().room.name, made.name);
    EXPECT_EQ(second.last<rt::JoinedRoom>().room.playerCount(), 2);
    EXPECT_EQ(std::get<std::string>(second.last<rt::JoinedRoom>().room.customProperties.at("bt")), "1,2;2.0,2.1");

    // Full now: a third opens a room of its own; so does another stake.
    for (const char* stake : {"QuickTwoPlayer100", "QuickTwoPlayer500"}) {
        // The first stake matches the room made above, but both of its seats are taken; the second
        // matches no room at all. Either way the caller gets a created room and no
        // JoinRandomFailed, because the failed search is an inner step.
        auto& later = f.connect(stake);
        f.rooms.joinRandomOrCreateRoom(later.id, {{"m", std::string(stake)}}, 0, RoomFixture::quick(stake, 2));
        ASSERT_TRUE(later.got<rt::CreatedRoom>()) << stake;
        EXPECT_NE(later.last<rt::JoinedRoom>().room.name, made.name);
        EXPECT_FALSE(later.got<rt::JoinRandomFailed>());
    }

    // No room is open for this stake, so the call cannot succeed by joining and has to reach the
    // check of the options.
    auto badOptions = RoomFixture::quick("QuickTwoPlayer200", 2);
    badOptions.maxPlayers = -1;
    struct Case {
        const char* what;
        Peer* who;
        RoomProperties expected;
        RoomOptions options;
        ErrorCode code;
    };
    auto& fresh = f.connect("fresh");
    // The first row's key does have a match, the half-empty room opened in the loop above, yet a
    // player who already sits in a room is refused.
    const Case cases[] = {
        {"already in a room", &first, key, RoomFixture::quick("QuickTwoPlayer100", 2), ErrorCode::AlreadyInRoom},
        {"bad options", &fresh, {{"m", std::string("QuickTwoPlayer200")}}, badOptions, ErrorCode::InvalidRequest},
        {"bad expected name", &fresh, {{"", std::string("x")}}, RoomFixture::quick("x", 2), ErrorCode::InvalidRequest},
    };
    for (const auto& c : cases) {
        // The first peer still holds the JoinedRoom from its own room, which would make the check
        // for no join fail.
        c.who->inbox.clear();
        // The call itself returns ok even when the request is refused; the refusal arrives only as
        // a message.
        EXPECT_TRUE(f.rooms.joinRandomOrCreateRoom(c.who->id, c.expected, 0, c.options).ok()) << c.what;
        ASSERT_TRUE(c.who->got<rt::CreateRoomFailed>()) << c.what;
        EXPECT_EQ(c.who->last<rt::CreateRoomFailed>().error.code, c.code) << c.what;
        EXPECT_FALSE(c.who->got<rt::JoinedRoom>()) << c.what;
    }
    // The first room and the two from the stake loop; none of the refused calls left a room
    // behind.
    EXPECT_EQ(f.rooms.roomCount(), 3u);
}

TEST(RoomService, RandomJoinSkipsClosedFullAndPrivateRooms) {
    RoomFixture f;
    const RoomProperties key{{"m", std::string("QuickTwoPlayer100")}};
    // Three rooms carry the same matching property, and each is ruled out for a different reason:
    // one is closed, one was named by its creator, and one is about to be filled.
    auto& closedOwner = f.connect("a");
    f.rooms.createRoom(closedOwner.id, "", RoomFixture::quick("QuickTwoPlayer100", 2));
    f.rooms.setRoomOpen(closedOwner.id, false);
    auto& privateOwner = f.connect("b");
    f.rooms.createRoom(privateOwner.id, "12345678", RoomFixture::quick("QuickTwoPlayer100", 2));
    auto& fullOwner = f.connect("c");
    f.rooms.createRoom(fullOwner.id, "", RoomFixture::quick("QuickTwoPlayer100", 2));
    auto& filler = f.connect("d");
    // This join does two jobs. Landing in the third room shows that the closed and the named one
    // were passed over, and taking its second seat makes that room full for the next search.
    f.rooms.joinRandomRoom(filler.id, key, 0);
    ASSERT_EQ(filler.last<rt::JoinedRoom>().room.name, fullOwner.last<rt::JoinedRoom>().room.name);

    auto& late = f.connect("e");
    f.rooms.joinRandomRoom(late.id, key, 0);
    EXPECT_TRUE(late.got<rt::JoinRandomFailed>());

    // Reopening brings the closed room back into the match.
    f.rooms.setRoomOpen(closedOwner.id, true);
    // The same connection tries again: a failed random join leaves it outside any room and free to
    // search.
    f.rooms.joinRandomRoom(late.id, key, 0);
    ASSERT_TRUE(late.got<rt::JoinedRoom>());
    EXPECT_EQ(late.last<rt::JoinedRoom>().room.name, closedOwner.last<rt::JoinedRoom>().room.name);
}

TEST(RoomService, NamedRoomsCollideAndJoinByNameExplainsRefusals) {
    RoomFixture f;
    RoomOptions privateRoom;
    // Two seats, so the owner and one guest fill the room and a later join by name meets RoomFull.
    privateRoom.maxPlayers = 2;
    privateRoom.customProperties = {{"pc", 500}};
    privateRoom.lobbyProperties = {"pc"};
    auto& owner = f.connect("owner");
    f.rooms.createRoom(owner.id, "01234567", privateRoom);
    ASSERT_TRUE(owner.got<rt::CreatedRoom>());
    auto& rival = f.connect("rival");
    // A create with a name in use is refused; it does not turn into a join of the existing room.
    f.rooms.createRoom(rival.id, "01234567", privateRoom);
    EXPECT_EQ(rival.last<rt::CreateRoomFailed>().error.code, ErrorCode::RoomNameTaken);
    EXPECT_FALSE(rival.got<rt::JoinedRoom>());

    auto& guest = f.connect("guest");
    f.rooms.joinRoom(guest.id, "01234567");
    ASSERT_TRUE(guest.got<rt::JoinedRoom>());

    struct Case {
        std::string name;
        ErrorCode code;
        const char* message;
    };
    auto& other = f.connect("other");
    // This room has one of its two seats free, so the refusal below can only come from its being
    // closed.
    f.rooms.createRoom(other.id, "closed-room", privateRoom);
    f.rooms.setRoomOpen(other.id, false);
    // The message texts are compared as well as the codes, so changing the wording in the service
    // breaks this test.
    const Case cases[] = {
        {"99999999", ErrorCode::RoomNotFound, "Game does not exist"},
        {"01234567", ErrorCode::RoomFull, "Game full"},
        {"closed-room", ErrorCode::RoomClosed, "Game closed"},
    };
    for (const auto& c : cases) {
        auto& late = f.connect("late");
        f.rooms.joinRoom(late.id, c.name);
        ASSERT_TRUE(late.got<rt::JoinRoomFailed>()) << c.name;
        EXPECT_EQ(late.last<rt::JoinRoomFailed>().error.code, c.code);
        EXPECT_EQ(late.last<rt::JoinRoomFailed>().error.message, c.message);
    }
}

TEST(RoomService, ActorsInJoiningOrderAndMasterIsTheOldestRemaining) {
    RoomFixture f;
    auto& a = f.connect("a");
    auto& b = f.connect("b");
    auto& c = f.connect("c");
    // Default options must admit at least three players for this test to work.
    f.rooms.createRoom(a.id, "room", {});
    f.rooms.joinRoom(b.id, "room");
    f.rooms.joinRoom(c.id, "room");
    EXPECT_EQ(a.last<rt::JoinedRoom>().localActor, 1);
    EXPECT_EQ(b.last<rt::JoinedRoom>().localActor, 2);
    auto seen = c.last<rt::JoinedRoom>();
    EXPECT_EQ(seen.localActor, 3);
    ASSERT_EQ(seen.room.players.size(), 3u);
    EXPECT_EQ(seen.room.players[0].nickName, a.account);  // nick name is the account id
    EXPECT_EQ(seen.room.masterClientActor, 1);
    // The first player hears of the second and the third but not of his own entry.
    EXPECT_EQ(a.all<rt::PlayerEntered>().size(), 2u);

    f.rooms.leaveRoom(a.id);
    EXPECT_EQ(b.last<rt::PlayerLeft>().player.actorNumber, 1);
    EXPECT_EQ(b.last<rt::MasterClientSwitched>().newMaster.actorNumber, 2);
    EXPECT_EQ(c.last<rt::MasterClientSwitched>().newMaster.nickName, b.account);
    // The leaver is back on the master connection, told in that order.
    ASSERT_GE(a.inbox.size(), 2u);
    // Leaving sends two messages to the leaver, and their order counts: first that the room is
    // left, then that the connection can take a new room request.
    EXPECT_TRUE(std::holds_alternative<rt::LeftRoom>(a.inbox[a.inbox.size() - 2]));
    EXPECT_TRUE(std::holds_alternative<rt::ConnectedToMaster>(a.inbox.back()));

    // A player who comes back gets a new number; numbers are never reused.
    f.rooms.joinRoom(a.id, "room");
    // Actors 1 to 3 have been handed out, so the returning player becomes 4 although 1 is no
    // longer in use. He does not get the master role back either; it stays with actor 2.
    EXPECT_EQ(a.last<rt::JoinedRoom>().localActor, 4);
    EXPECT_EQ(a.last<rt::JoinedRoom>().room.masterClientActor, 2);

    // A non-master leaving switches nothing.
    auto switches = c.all<rt::MasterClientSwitched>().size();
    // The count is compared before and after because this peer already holds a switch from the
    // first departure.
    f.rooms.leaveRoom(a.id);
    EXPECT_EQ(c.all<rt::MasterClientSwitched>().size(), switches);
}

TEST(RoomService, EventsReachTheOthersInOrderStampedWithTheSender) {
    RoomFixture f;
    auto& a = f.connect("a");
    auto& b = f.connect("b");
    auto& c = f.connect("c");
    f.rooms.createRoom(a.id, "room", {});
    f.rooms.joinRoom(b.id, "room");
    f.rooms.joinRoom(c.id, "room");
    // The payload changes with each event, running from "1;1" to "6;1" and starting over, so two
    // neighbours that swapped places would show: event 7 must read "2;1".
    for (int i = 0; i < 20; ++i) f.rooms.raiseEvent(b.id, 50, std::to_string(i % 6 + 1) + ";1");
    // An integer and an empty payload follow the strings, to show that the payload's type survives
    // the relay as well as its value.
    f.rooms.raiseEvent(b.id, 172, 1);
    f.rooms.raiseEvent(b.id, 174, std::monostate{});

    // The raiser does not get his own events back.
    EXPECT_FALSE(b.got<rt::Event>());
    for (Peer* p : {&a, &c}) {
        auto events = p->all<rt::Event>();
        // The twenty strings, the integer and the empty payload.
        ASSERT_EQ(events.size(), 22u);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(events[i].event.code, 50);
            EXPECT_EQ(std::get<std::string>(events[i].event.payload), std::to_string(i % 6 + 1) + ";1");
        }
        EXPECT_EQ(std::get<int>(events[20].event.payload), 1);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(events[21].event.payload));
        // The sender was second into the room, hence actor 2. The service adds the number, as
        // raiseEvent takes no sender in its event arguments.
        for (const auto& e : events) EXPECT_EQ(e.event.sender, 2);
    }

    // A code of 256 and a payload of 5000 characters are refused by the returned status, unlike
    // refused joins, which are reported by message.
    EXPECT_FALSE(f.rooms.raiseEvent(b.id, 256, 0).ok());
    EXPECT_FALSE(f.rooms.raiseEvent(b.id, 50, std::string(5000, 'x')).ok());
    auto& outsider = f.connect("outsider");
    EXPECT_EQ(f.rooms.raiseEvent(outsider.id, 50, 0).error().code, ErrorCode::NotInRoom);
}

// The room's stream number of every entry a peer received, in arrival order.
std::vector<std::uint64_t> streamNumbers(const Peer& p) {
    // Collects the numbers in the order they arrived and leaves them unsorted, so the comparisons
    // below also check the order of delivery.
    std::vector<std::uint64_t> out;
    for (const auto& m : p.inbox) {
        std::visit([&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The requires test is made separately for each message type, so types without a seq,
            // such as those about the connection, drop out at compile time and new numbered types
            // are picked up without a change here.
            if constexpr (requires { x.seq; }) {
                // JoinedRoom has a seq too, but it marks how far the snapshot reaches and is not
                // an entry of the stream. Counting it would put a 1 at the front of the first
                // member's list.
                if constexpr (!std::is_same_v<T, rt::JoinedRoom>) out.push_back(x.seq);
            }
        }, m);
    }
    return out;
}

TEST(RoomService, EveryMemberGetsOneNumberedStreamWhateverTheKindOfEntry) {
    RoomFixture f;
    auto& a = f.connect("a");
    auto& b = f.connect("b");
    f.rooms.createRoom(a.id, "room", {});                // 1: a entered, with nobody to hear it
    f.rooms.joinRoom(b.id, "room");                      // 2: b entered
    f.rooms.raiseEvent(a.id, 50, 1);                     // 3
    f.rooms.setRoomProperties(a.id, {{"k", 1}});         // 4
    auto& c = f.connect("c");
    f.rooms.joinRoom(c.id, "room");                      // 5: c entered
    f.rooms.setRoomOpen(a.id, false);                    // 6: the master closes it
    f.rooms.raiseEvent(b.id, 51, 2);                     // 7
    f.rooms.leaveRoom(a.id);                             // 8: a left, 9: b is master

    // A member's snapshot includes the entry of his own arrival, so his stream goes on from the
    // next number: the second member joins at 2 and first hears 3.
    EXPECT_EQ(a.last<rt::JoinedRoom>().seq, 1u);
    EXPECT_EQ(b.last<rt::JoinedRoom>().seq, 2u);
    EXPECT_EQ(c.last<rt::JoinedRoom>().seq, 5u);  // its snapshot already holds k and itself
    // Only raised events skip their author. The first member misses 3, which he raised, but gets 4
    // and 6 for the property change and the closing he made himself. A gap at one's own event is
    // therefore normal. After leaving he gets neither 8 nor 9.
    EXPECT_EQ(streamNumbers(a), (std::vector<std::uint64_t>{2, 4, 5, 6, 7}));  // not its own 3
    EXPECT_EQ(streamNumbers(b), (std::vector<std::uint64_t>{3, 4, 5, 6, 8, 9}));  // not its own 7
    EXPECT_EQ(streamNumbers(c), (std::vector<std::uint64_t>{6, 7, 8, 9}));
    // One departure makes two entries, the leaving and then the switch of master, each with its
    // own number.
    ASSERT_TRUE(c.got<rt::MasterClientSwitched>());
    EXPECT_EQ(c.last<rt::MasterClientSwitched>().newMaster.actorNumber, 2);
}

TEST(RoomService, LobbyListsOnlyVisibleServiceNamedRoomsAndLookupIsExact) {
    RoomFixture f;
    auto& watcher = f.connect("watcher");
    // The watcher enters the lobby before any room exists, so the list checked below must have
    // been sent to him later, as rooms were created.
    f.rooms.joinLobby(watcher.id);
    ASSERT_TRUE(watcher.got<rt::JoinedLobby>());

    auto& quick = f.connect("quick");
    f.rooms.createRoom(quick.id, "", RoomFixture::quick("QuickTwoPlayer100", 2));
    auto& hidden = f.connect("hidden");
    auto hiddenOptions = RoomFixture::quick("QuickTwoPlayer100", 2);
    // This room differs from the listed one only in its visibility flag.
    hiddenOptions.isVisible = false;
    f.rooms.createRoom(hidden.id, "", hiddenOptions);
    auto& owner = f.connect("owner");
    RoomOptions privateRoom;
    privateRoom.maxPlayers = 4;
    privateRoom.customProperties = {{"pc", 250}};
    privateRoom.lobbyProperties = {"pc"};
    // Visibility is left at its default, as for the listed quick room, so it is not that flag
    // which keeps this room off the list.
    f.rooms.createRoom(owner.id, "00123456", privateRoom);

    auto list = watcher.last<rt::RoomList>().rooms;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, quick.last<rt::JoinedRoom>().room.name);
    EXPECT_EQ(list[0].customProperties.count("bt"), 0u);  // only lobby-visible properties
    EXPECT_EQ(list[0].customProperties.count("m"), 1u);

    // A lookup by the full name finds the room that the list leaves out. The caller's request id
    // comes back with the answer, on success and on failure, so that answers can be paired with
    // questions.
    f.rooms.findRoom(watcher.id, 7, "00123456");
    auto found = watcher.last<rt::RoomFound>();
    EXPECT_EQ(found.requestId, 7u);
    EXPECT_EQ(std::get<int>(found.room.customProperties.at("pc")), 250);
    // The real name without its last digit: a partial name must not find the room.
    f.rooms.findRoom(watcher.id, 8, "0012345");
    EXPECT_EQ(watcher.last<rt::RoomLookupFailed>().error.code, ErrorCode::RoomNotFound);
    f.rooms.findRoom(watcher.id, 9, "ROOM");
    EXPECT_EQ(watcher.last<rt::RoomLookupFailed>().requestId, 9u);

    // Closing the listed room (neither open nor visible) takes it off the list.
    f.rooms.setRoomOpen(quick.id, false);
    f.rooms.setRoomVisible(quick.id, false);
    EXPECT_TRUE(watcher.last<rt::RoomList>().rooms.empty());
}

TEST(RoomService, LookupsAreRateLimited) {
    auto settings = ServiceSettings::forTests();
    // The limit has to be set before the fixture is built, because the services receive their
    // settings at construction.
    settings.maxRoomLookupsPerMinute = 3;
    RoomFixture f(settings);
    auto& prober = f.connect("prober");
    for (int i = 0; i < 3; ++i) {
        // None of these names exists, and the failed lookups still use up the allowance; otherwise
        // names could be tried without end.
        f.rooms.findRoom(prober.id, i, std::to_string(10000000 + i));
        EXPECT_EQ(prober.last<rt::RoomLookupFailed>().error.code, ErrorCode::RoomNotFound);
    }
    // The fourth lookup within the minute. The code changes from RoomNotFound to LimitExceeded, so
    // the prober learns nothing about whether the name exists.
    f.rooms.findRoom(prober.id, 3, "10000003");
    EXPECT_EQ(prober.last<rt::RoomLookupFailed>().error.code, ErrorCode::LimitExceeded);
    // Just over a minute later the earlier lookups no longer count, and the usual answer returns.
    f.clock->advanceMs(60'001);
    f.rooms.findRoom(prober.id, 4, "10000004");
    EXPECT_EQ(prober.last<rt::RoomLookupFailed>().error.code, ErrorCode::RoomNotFound);
}

TEST(RoomService, EmptyRoomIsRemovedAndDisconnectLeaves) {
    RoomFixture f;
    auto& a = f.connect("a");
    auto& b = f.connect("b");
    f.rooms.createRoom(a.id, "room", {});
    f.rooms.joinRoom(b.id, "room");
    f.rooms.disconnect(a.id, DisconnectCause::ConnectionLost);
    // A cut member's seat is held for the reconnect grace, then given up.
    EXPECT_FALSE(b.got<rt::PlayerLeft>());
    // Exactly the grace period is enough for the seat to be given up; the test does not go a
    // millisecond past it.
    f.clock->advanceMs(f.services.settings().reconnectGraceMs);
    // The held seat is given up in this call, and only then do the others hear of the departure
    // and the new master.
    f.rooms.expireHeldSeats();
    EXPECT_EQ(b.last<rt::PlayerLeft>().player.nickName, a.account);
    EXPECT_EQ(b.last<rt::MasterClientSwitched>().newMaster.actorNumber, 2);
    EXPECT_FALSE(a.got<rt::Disconnected>());  // nobody left to tell
    EXPECT_EQ(f.rooms.roomCount(), 1u);

    // The last member leaves and the room goes at once, with no grace period, since he left on
    // purpose and was not cut off.
    f.rooms.leaveRoom(b.id);
    EXPECT_EQ(f.rooms.roomCount(), 0u);
    // The name is free again.
    f.rooms.createRoom(b.id, "room", {});
    EXPECT_TRUE(b.got<rt::CreatedRoom>());
}

TEST(RoomService, VersionsDoNotMeet) {
    RoomFixture f;
    // The two peers differ only in version. The room is open, has a free seat and carries the
    // wanted property, so nothing else can explain the failed join.
    auto& old = f.connect("old", "1.3");
    auto& fresh = f.connect("new", "1.4");
    f.rooms.createRoom(old.id, "", RoomFixture::quick("QuickTwoPlayer100", 2));
    f.rooms.joinRandomRoom(fresh.id, {{"m", std::string("QuickTwoPlayer100")}}, 0);
    EXPECT_TRUE(fresh.got<rt::JoinRandomFailed>());
}

TEST(RoomService, PropertyChangesReachEveryMemberAndTheIndex) {
    RoomFixture f;
    auto& a = f.connect("a");
    auto& b = f.connect("b");
    // Three seats, so one is still free when the third peer searches. With two, his first join
    // would fail because the room is full and would prove nothing about the index.
    f.rooms.createRoom(a.id, "", RoomFixture::quick("QuickTwoPlayer100", 3));
    f.rooms.joinRandomRoom(b.id, {{"m", std::string("QuickTwoPlayer100")}}, 0);
    ASSERT_TRUE(b.got<rt::JoinedRoom>());
    ASSERT_TRUE(f.rooms.setRoomProperties(a.id, {{"m", std::string("QuickTwoPlayer200")}}).ok());
    // The member who made the change is told as well, unlike the raiser of an event.
    for (Peer* p : {&a, &b}) {
        EXPECT_EQ(std::get<std::string>(p->last<rt::RoomPropertiesChanged>().changed.at("m")), "QuickTwoPlayer200");
    }
    auto& c = f.connect("c");
    // The old value must stop matching and the new one must start; checking just one of them would
    // miss an index that keeps both.
    f.rooms.joinRandomRoom(c.id, {{"m", std::string("QuickTwoPlayer100")}}, 0);
    EXPECT_TRUE(c.got<rt::JoinRandomFailed>());
    f.rooms.joinRandomRoom(c.id, {{"m", std::string("QuickTwoPlayer200")}}, 0);
    EXPECT_TRUE(c.got<rt::JoinedRoom>());
}

// A sink runs under the service's lock: one that calls back into the service would deadlock
// silently; instead the process stops and says why.
TEST(RoomServiceDeathTest, ASinkThatCallsBackIntoTheServiceStops) {
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which is the sounder choice when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the fixture is built inside it. The text at the end
    // is matched against what the child writes to stderr, so dying for some other reason does not
    // pass.
    EXPECT_DEATH(
        {
            RoomFixture f;
            auto ann = f.guest("ann");
            auto token = f.services.tokens().issue(ann, "app").value();
            ConnectionId id = 0;
            auto connected = f.rooms.connect({ann, token, ann}, "app", "1.4", [&](RealtimeMessage m) {
                // Connecting already sends a message, at a time when id is still 0. Waiting for
                // JoinedLobby makes the sink call back only once id is set, from inside joinLobby.
                if (std::holds_alternative<rt::JoinedLobby>(m)) f.rooms.leaveLobby(id);
            });
            id = connected.value();
            f.rooms.joinLobby(id);
        },
        "a sink may only queue");
}

}  // namespace
}  // namespace ludo::core
