// Private rooms from the menu: creating one, joining it by its typed code, and invitations.
#include <gtest/gtest.h>

#include "tests/support/menu/MenuWorld.h"
#include "config/StaticStrings.h"
#include "menu/PhotonChatListener.h"
#include "online/OnlinePorts.h"
#include "base/Log.h"
#include "platform/Realtime.h"

namespace ludo::menutest {
namespace {

// Puts two or three players into one MenuWorld, so that a room made on one device can be joined
// from another. The host's room comes from createRoom or directly from playfabManager; the others
// reach it by typing its code into the dialog that openCodeDialog opens, or through
// challengeFriend, whose text is the stake, a semicolon and the code. The room's name is that
// code, so tests compare names to tell which room a player is in. Room changes and messages take
// world time and are awaited with runUntil.
const std::string kPanel = "MenuScene/GameConfiguration/Panel/";
const std::string kCode = "MenuScene/EnterCodeDialog/Panel/";

// Every device has its own realtime service, so being in a room is asked for each player
// separately.
IRealtime& realtime(Player& p) { return *p.device->service<IRealtime>(); }

// The player opens the private-room screen and creates a room; returns its code.
std::string createRoom(MenuWorld& world, Player& host) {
    // These are EXPECTs because googletest's ASSERT macros need a function that returns void, and
    // this one returns the code.
    EXPECT_TRUE(host.press("MenuScene/MenuCanvas/PrivateRoomButton"));
    world.advance(0.3);
    EXPECT_TRUE(host.press(kPanel + "StartButton"));
    // The code is not there right after the press; its eight characters are the sign that the room
    // exists.
    EXPECT_TRUE(world.runUntil([&] { return host.gm().privateRoomID.size() == 8; }, 5));
    return host.gm().privateRoomID;
}

void openCodeDialog(MenuWorld& world, Player& p) {
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/PrivateRoomButton"));
    world.advance(0.3);
    // This part is visible only when the shared configuration screen was opened for a private
    // room.
    ASSERT_TRUE(p.shown(kPanel + "PrivateRoomJoin"));
    ASSERT_TRUE(p.press(kPanel + "PrivateRoomJoin/JoinByCodeButton"));
    world.advance(0.3);
    ASSERT_TRUE(p.shown("MenuScene/EnterCodeDialog"));
}

TEST(JoinByCode, TheJoinButtonWaitsForEightDigits) {
    MenuWorld world;
    Player& p = world.guestInMenu("typist");
    openCodeDialog(world, p);
    struct Case {
        const char* code;
        bool joinable;
    };
    // The order matters: going from eight digits back to seven shows that the button locks again,
    // and not merely that it starts out locked.
    for (Case c : {Case{"1234567", false}, Case{"12345678", true}, Case{"1234567", false}, Case{"", false}}) {
        p.type(kCode + "CodeInput", c.code);
        EXPECT_EQ(p.press(kCode + "JoinButton"), c.joinable) << c.code;
        // The hint is the exact opposite of the button: it shows whenever the code cannot be used,
        // the empty one included.
        EXPECT_EQ(p.shown(kCode + "TooShort"), !c.joinable) << c.code;
    }
}

TEST(JoinByCode, JoinsTheRoomWithExactlyThatCode) {
    MenuWorld world;
    LogCapture log;
    Player& host = world.guestInMenu("host");
    Player& guest = world.guestInMenu("guest");
    std::string code = createRoom(world, host);
    ASSERT_EQ(code.size(), 8u);

    openCodeDialog(world, guest);
    // A code nobody has.
    std::string wrong = code;
    // Only the last digit changes, 3 to 4 for example, and 9 wraps to 0. The result still has
    // eight digits, so the button accepts it and the refusal comes from the search.
    wrong[7] = wrong[7] == '9' ? '0' : static_cast<char>(wrong[7] + 1);
    guest.type(kCode + "CodeInput", wrong);
    ASSERT_TRUE(guest.press(kCode + "JoinButton"));
    ASSERT_TRUE(world.runUntil([&] { return guest.shown("MenuScene/RoomNotFoundDialog"); }, 3));
    EXPECT_FALSE(realtime(guest).isInRoom());
    ASSERT_TRUE(guest.press("MenuScene/RoomNotFoundDialog/Panel/OkButton"));

    // The code dialog stayed open under the message, so the right code is typed without opening it
    // again.
    guest.type(kCode + "CodeInput", code);
    ASSERT_TRUE(guest.press(kCode + "JoinButton"));
    ASSERT_TRUE(world.runUntil([&] { return realtime(guest).isInRoom(); }, 3));
    EXPECT_EQ(realtime(guest).currentRoom()->name, code);
    EXPECT_TRUE(log.contains("Joined by id!"));
    EXPECT_TRUE(guest.shown("MenuScene/MatchPlayers"));
    // The host has to learn of the guest before starting; the guest being in the room does not yet
    // mean the host has counted two.
    ASSERT_TRUE(world.runUntil([&] { return host.gm().currentPlayersCount == 2; }, 3));

    // The host starts the match; both devices load the game scene.
    ASSERT_TRUE(host.press("MenuScene/MatchPlayers/StartButtonPrivate"));
    ASSERT_TRUE(world.runUntil([&] { return host.scene() == "GameScene" && guest.scene() == "GameScene"; }, 10));
}

TEST(JoinByCode, ARoomWhoseFeeIsAboveTheBalanceIsNotJoined) {
    MenuWorld world;
    Player& host = world.guestInMenu("richhost");
    Player& guest = world.guestInMenu("poorguest");
    {
        auto s = host.scope();
        // A fee of 9000 is above the host's own 5000 too, so the room is made through the manager
        // and not through the screen's fee check.
        host.gm().payoutCoins = 9000;
        host.gm().type = MyGameType::Private;
        host.gm().playfabManager->CreatePrivateRoom();
    }
    ASSERT_TRUE(world.runUntil([&] { return realtime(host).isInRoom(); }, 5));
    // The name of the room serves as the code to type.
    std::string code = realtime(host).currentRoom()->name;

    openCodeDialog(world, guest);
    guest.type(kCode + "CodeInput", code);
    ASSERT_TRUE(guest.press(kCode + "JoinButton"));
    ASSERT_TRUE(world.runUntil([&] { return guest.shown("MenuScene/NotEnoughCoinsDialog"); }, 3));
    // A further second would reveal a join that follows the message late.
    world.advance(1);
    EXPECT_FALSE(realtime(guest).isInRoom());
    // The guest never chose 9000: the value came from the host's room and was then compared with
    // the guest's 5000.
    EXPECT_EQ(guest.gm().payoutCoins, 9000);
}

TEST(Invitation, AnAcceptedInvitationLeavesTheWaitingRoomAndJoinsTheFriend) {
    MenuWorld world;
    Player& host = world.guestInMenu("inviter");
    Player& friendly = world.guestInMenu("invited");
    std::string code = createRoom(world, host);

    // The invited player is waiting for a quick match when the invitation arrives.
    ASSERT_TRUE(friendly.press("MenuScene/MenuCanvas/TwoPlayerButton"));
    world.advance(0.3);
    ASSERT_TRUE(friendly.press(kPanel + "StartButton"));
    ASSERT_TRUE(world.runUntil([&] { return realtime(friendly).isInRoom(); }, 3));
    {
        auto s = host.scope();
        // A stake of 0 and the room's code, separated by a semicolon.
        host.gm().playfabManager->challengeFriend(friendly.gm().playfabManager->PlayFabId, "0;" + code);
    }
    ASSERT_TRUE(world.runUntil([&] { return friendly.shown("MenuScene/InvitationDialog/Window"); }, 3));
    EXPECT_EQ(friendly.text("MenuScene/InvitationDialog/Window/Text"), host.gm().nameMy + " invite you to private room.");
    ASSERT_TRUE(friendly.press("MenuScene/InvitationDialog/Window/AcceptButton"));
    // The first half also guards the second, as there is no current room to read between leaving
    // one and joining the other. The name matters because the player was already in a room before
    // accepting.
    ASSERT_TRUE(world.runUntil([&] { return realtime(friendly).isInRoom() && realtime(friendly).currentRoom()->name == code; }, 5));
    world.advance(1);
    EXPECT_FALSE(friendly.shown("MenuScene/InvitationDialog/Window"));
    EXPECT_EQ(realtime(friendly).currentRoom()->name, code) << "the join happens once";
}

TEST(Invitation, InvitationsSwitchedOffShowNothing) {
    MenuWorld world;
    LogCapture log;
    Player& host = world.guestInMenu("inviter2");
    Player& shy = world.guestInMenu("shy");
    // The value 1 under this key switches invitations off; it is set before the host sends one.
    shy.device->preferences().setInt(StaticStrings::PrivateRoomKey, 1);
    std::string code = createRoom(world, host);
    {
        auto s = host.scope();
        host.gm().playfabManager->challengeFriend(shy.gm().playfabManager->PlayFabId, "0;" + code);
    }
    // Waiting for the log line proves that the invitation arrived and was turned away. Without it,
    // the missing window could just mean the message was still under way.
    ASSERT_TRUE(world.runUntil([&] { return log.contains("Invitations OFF"); }, 3));
    world.advance(0.5);
    EXPECT_FALSE(shy.shown("MenuScene/InvitationDialog/Window"));
    EXPECT_FALSE(realtime(shy).isInRoom());
}

TEST(Invitation, OnlyAnAcceptedInvitationChangesTheTableAndItsFee) {
    MenuWorld world;
    Player& host = world.guestInMenu("host3");
    Player& waiting = world.guestInMenu("waiting");
    Player& other = world.guestInMenu("other");
    std::string code = createRoom(world, host);

    // A quick table of 1000 coins: the invitation's stake of 0 must not become its fee.
    ASSERT_TRUE(waiting.press("MenuScene/MenuCanvas/OfflineButton"));
    world.advance(0.1);
    ASSERT_TRUE(waiting.press("MenuScene/TablesCanvas/Table3"));
    ASSERT_TRUE(world.runUntil([&] { return realtime(waiting).isInRoom(); }, 3));
    // The name is remembered so that staying at the same table can be told from leaving it and
    // joining another.
    const std::string table = realtime(waiting).currentRoom()->name;
    {
        auto s = host.scope();
        host.gm().playfabManager->challengeFriend(waiting.gm().playfabManager->PlayFabId, "0;" + code);
    }
    ASSERT_TRUE(world.runUntil([&] { return waiting.shown("MenuScene/InvitationDialog/Window"); }, 3));
    // The window shows the invitation's stake of 0 while gm() keeps the table's 1000: an open
    // invitation must not write into the current game.
    EXPECT_EQ(waiting.text("MenuScene/InvitationDialog/Window/Fee"), "0");
    EXPECT_EQ(waiting.gm().payoutCoins, 1000);
    ASSERT_TRUE(waiting.press("MenuScene/InvitationDialog/Window/RejectButton"));
    world.advance(0.5);
    EXPECT_EQ(waiting.gm().type, MyGameType::TwoPlayer);
    EXPECT_EQ(waiting.gm().payoutCoins, 1000);
    EXPECT_EQ(realtime(waiting).currentRoom()->name, table);

    // A person joins the table: the match starts, charging the table's fee.
    ASSERT_TRUE(other.press("MenuScene/MenuCanvas/OfflineButton"));
    world.advance(0.1);
    // The same table with the same fee leads the second player into the room where the first is
    // waiting.
    ASSERT_TRUE(other.press("MenuScene/TablesCanvas/Table3"));
    ASSERT_TRUE(world.runUntil([&] { return waiting.scene() == "GameScene" && other.scene() == "GameScene"; }, 10));
    world.advance(1);
    // 4000 is left. Had the invitation's stake replaced the fee, the balance would still be 5000.
    EXPECT_EQ(waiting.coins(), 5000 - 1000);
}

TEST(PrivateRoom, CancelReturnsBothTheCreatorAndTheGuestToTheMenu) {
    MenuWorld world;
    Player& host = world.guestInMenu("host4");
    Player& guest = world.guestInMenu("guest4");
    std::string code = createRoom(world, host);
    openCodeDialog(world, guest);
    guest.type(kCode + "CodeInput", code);
    ASSERT_TRUE(guest.press(kCode + "JoinButton"));
    // Both views are awaited, the guest's connection and the host's count, so the cancelling
    // starts from a room that both know to be full.
    ASSERT_TRUE(world.runUntil([&] { return realtime(guest).isInRoom() && host.gm().currentPlayersCount == 2; }, 5));
    EXPECT_TRUE(guest.shown("MenuScene/MatchPlayers/BackButton"));

    // The guest leaves first while the host stays, then the host cancels alone, so each exit is
    // checked by itself.
    ASSERT_TRUE(guest.press("MenuScene/MatchPlayers/CancelButton"));
    ASSERT_TRUE(world.runUntil([&] { return !realtime(guest).isInRoom(); }, 3));
    EXPECT_FALSE(guest.shown("MenuScene/MatchPlayers"));
    EXPECT_TRUE(guest.shown("MenuScene/MenuCanvas"));

    ASSERT_TRUE(host.press("MenuScene/MatchPlayers/CancelButton"));
    ASSERT_TRUE(world.runUntil([&] { return !realtime(host).isInRoom(); }, 3));
    EXPECT_FALSE(host.shown("MenuScene/MatchPlayers"));
    EXPECT_TRUE(host.shown("MenuScene/MenuCanvas"));
}

}  // namespace
}  // namespace ludo::menutest
