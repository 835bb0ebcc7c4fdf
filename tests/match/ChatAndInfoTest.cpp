// In-match chat, player information and friend requests across devices, and refusal of chat,
// friend and finish events whose claimed player is not the sender.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "config/EnumPhoton.h"
#include "config/StaticStrings.h"
#include "match/ChatWindowController.h"
#include "match/FriendRequestDialog.h"
#include "match/MatchEvents.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

using namespace ludo;
using namespace ludo::test;

namespace {

// Each test starts from a running match between the players of two devices, whose records differ
// only in the emoji packs they own.
struct Chat : ::testing::Test {
    MatchWorld w{plan()};
    static MatchPlan plan() {
        MatchPlan s;
        // The entry '0' in the owned list means the first pack beyond the one everybody has, so
        // device 0 is offered two packs and device 1 only one.
        s.customize = [](GameManager& gm, int device) {
            // The first device owns emoji pack 1.
            gm.myPlayerData = recordWith(1000, 0, 8, 2, 1, device == 0 ? "'0'" : "", "");
        };
        return s;
    }
    void SetUp() override {
        // Switched off before the start so that turns do not play themselves; a test that needs
        // the turn to pass ends it explicitly.
        for (auto& d : w.devices) d.autoPlay = false;
        w.start();
        w.run(0.5);
    }
    GameGUIController& gui(int d) { return *w.gui(d); }
    // The bubble of the seat where device `from`'s player sits, as device `on` shows it.
    GameObject* bubbleOf(int on, int from) {
        // The player is looked up by id because each device arranges the seats around its own
        // player: the same person has bubble 0 on his own device and bubble 2 on his opponent's.
        auto& g = gui(on);
        return g.playerObjects[g.GetPlayerPosition(w.devices[from].id)]->ChatBubble.get();
    }
    std::string bubbleText(GameObject* bubble) { return bubble->findChild("Text")->getComponent<Text>()->text(); }
    std::string bubblePicture(GameObject* bubble) { return bubble->findChild("Image")->getComponent<Image>()->picture(); }
    ChatWindowController& chat(int d) { return *gui(d).ChatWindowControl; }
};

}  // namespace

TEST_F(Chat, APhraseShowsInTheSendersBubbleOnEveryDevice) {
    {
        Device::Scope s(*w.devices[0].device);
        chat(0).SendMessageEvent(";D");
    }
    // Checked before the world runs again: the sender sees his own phrase at once, without waiting
    // for the event to travel. The other device is given up to a second.
    EXPECT_TRUE(bubbleOf(0, 0)->activeSelf());
    EXPECT_EQ(bubbleText(bubbleOf(0, 0)), ";D");
    EXPECT_EQ(bubbleOf(0, 0), gui(0).PlayersChatBubbles[0].get());
    ASSERT_TRUE(w.runUntil([&] { return bubbleOf(1, 0)->activeSelf(); }, 1));
    EXPECT_EQ(bubbleText(bubbleOf(1, 0)), ";D");
    EXPECT_FALSE(bubbleOf(1, 0)->findChild("Image")->activeSelf());
    // On the receiver the sender sits opposite, and its own bubble stays closed.
    EXPECT_EQ(bubbleOf(1, 0), gui(1).PlayersChatBubbles[2].get());
    EXPECT_FALSE(gui(1).PlayersChatBubbles[0]->activeSelf());
}

TEST_F(Chat, EmojisShowTheirPictureAndAnIndexPastTheTableShowsTheLast) {
    {
        Device::Scope s(*w.devices[1].device);
        chat(1).SendMessageEventEmoji(7);
    }
    EXPECT_EQ(bubblePicture(bubbleOf(1, 1)), "emoji_7");
    ASSERT_TRUE(w.runUntil([&] { return bubbleOf(0, 1)->activeSelf(); }, 1));
    EXPECT_EQ(bubblePicture(bubbleOf(0, 1)), "emoji_7");
    EXPECT_FALSE(bubbleOf(0, 1)->findChild("Text")->activeSelf());
    // Indexes start at 0, so the size of the table is the first index past its end.
    const int past = static_cast<int>(gui(0).emojiSprites.size());
    // Raised directly with device 1's true id, so the sender check has nothing to refuse and only
    // the index is out of range.
    w.raiseFrom(1, code(EnumPhoton::SendChatEmojiMessage), std::to_string(past) + ";" + w.devices[1].id);
    // A fixed time is run instead of waiting for the bubble, which may still be open from the
    // first emoji and would end the wait too early.
    w.run(0.5);
    EXPECT_EQ(bubblePicture(bubbleOf(0, 1)), gui(0).emojiSprites.back());
}

TEST_F(Chat, ForgedClaimsChangeNothing) {
    // Device 1 claims to speak, to finish and to ask for friendship as device 0's player.
    const std::string victim = w.devices[0].id;
    // Clearing the log makes the exact counts below cover the forged events alone.
    w.clearLog();
    w.raiseFrom(1, code(EnumPhoton::SendChatMessage), std::string("Hi;") + victim);
    w.raiseFrom(1, code(EnumPhoton::FinishedGame), victim);
    w.raiseFrom(1, code(EnumPhoton::AddFriend), victim + ";Name;" + w.devices[1].id);
    // Device 0 claims to roll for device 1's player.
    w.raiseFrom(0, code(EnumGame::DiceRoll), std::string("6;") + std::to_string(gui(0).GetPlayerPosition(w.devices[1].id)));
    w.run(1);
    // Turn events wait for their sender's turn: let each player's turn run once.
    for (int turn = 0; turn < 2; ++turn) {
        // The device whose turn it is has to end it, so it is looked up again on each pass. Two
        // passes give both players a turn, and with it a chance for any held turn event to take
        // effect.
        const int d = w.deviceOf(gui(0).currentPlayerIndex);
        {
            Device::Scope s(*w.devices[d].device);
            gui(d).SendFinishTurn();
        }
        w.run(1);
    }
    EXPECT_FALSE(bubbleOf(0, 0)->activeSelf());
    EXPECT_TRUE(gui(0).playersFinished.empty());
    EXPECT_TRUE(gui(1).playersFinished.empty());
    // Neither a finish nor a departure was recorded for the victim, so both players still count as
    // active.
    EXPECT_EQ(gui(0).ActivePlayersInRoom, 2);
    // The log counts matter as much as the unchanged state: without them the test would also pass
    // if the forged events had simply never arrived.
    EXPECT_EQ(w.logCount("Ignored event 175: sender is not"), 1);
    EXPECT_EQ(w.logCount("Ignored event 177: sender is not"), 1);
    // A claim for another player's seat is refused on arrival: its sender does not play it.
    EXPECT_EQ(w.logCount("Ignored event 178: "), 1);
    EXPECT_EQ(w.logCount("Ignored event 50: "), 1);
    EXPECT_EQ(w.logCount("does not play seat"), 2);
}

TEST_F(Chat, TheWindowOffersOwnedEmojiPacksOnly) {
    auto count = [&](int d) {
        return static_cast<int>(chat(d).horizontalEmojiView->childCount());
    };
    const int perPack = chat(0).emojiPerPack;
    ASSERT_GT(perPack, 0);
    // Device 1 owns nothing extra and is offered just the common pack; device 0 gets that pack and
    // the owned one.
    EXPECT_EQ(count(1), perPack);
    EXPECT_EQ(count(0), 2 * perPack);
    // The owned pack's buttons start at the first picture of pack 1.
    Device::Scope s(*w.devices[0].device);
    gui(0).ShowHideChatWindow();
    EXPECT_EQ(gui(0).ChatButton->findChild("Label")->getComponent<Text>()->text(), "X");
    // Children count from 0, so child(perPack) is the first button after the common pack. With a
    // pack of 10, for instance, it would be the eleventh button and show emoji_10.
    ASSERT_TRUE(chat(0).horizontalEmojiView->child(perPack)->getComponent<Button>()->click());
    EXPECT_EQ(bubblePicture(bubbleOf(0, 0)), "emoji_" + std::to_string(perPack));
    // Picking closes the window.
    EXPECT_FALSE(gui(0).ChatWindow->activeSelf());
    EXPECT_EQ(gui(0).ChatButton->findChild("Label")->getComponent<Text>()->text(), "CHAT");
    // The phrases sit in a grid of their own, with one entry for each predefined message.
    EXPECT_EQ(static_cast<int>(chat(0).gridView->childCount()), static_cast<int>(StaticStrings::chatMessages.size()));
}

TEST_F(Chat, TappingAnOpponentShowsHisInformation) {
    const int other = gui(0).GetPlayerPosition(w.devices[1].id);
    Device::Scope s(*w.devices[0].device);
    // Avatar buttons are indexed by seat on the screen, not by player position, so the position
    // has to be converted with seatOf first.
    gui(0).PlayersAvatarsButton[gui(0).seatOf(other)]->click();
    auto& info = *gui(0).PlayerInfoWindow;
    EXPECT_TRUE(info.window->activeSelf());
    EXPECT_EQ(info._userID->text(), w.devices[1].id);
    EXPECT_TRUE(info._userID->gameObject().activeSelf());
    EXPECT_EQ(info.playername->text(), "Name " + w.devices[1].label);
    EXPECT_TRUE(info.addFriendButton->activeSelf());
    EXPECT_FALSE(info.editProfileButton->activeSelf());
    // 2 + 1 wins of 8 games.
    info.FillData("", "X", recordWith(10, 20, 8, 2, 1), "X1");
    EXPECT_EQ(info.WinRateValue->text(), "38%");
    EXPECT_EQ(info.GamesWonValue->text(), "3");
    EXPECT_EQ(info.avatar->picture(), info.defaultAvatar);
    // Without a record there is no games count to divide by: the rate falls back to 0% and the
    // games played to a dash.
    info.FillData("", "X", std::nullopt, "X1");
    EXPECT_EQ(info.WinRateValue->text(), "0%");
    EXPECT_EQ(info.GamesPlayedValue->text(), "-");
    // A player who no longer plays cannot be tapped.
    info.window->setActive(false);
    gui(0).frameOf(other)->Active = false;
    gui(0).ButtonClick(w.devices[1].id);
    EXPECT_FALSE(info.window->activeSelf());
}

TEST_F(Chat, AddingAFriendAsksTheAddedPlayersDevice) {
    Device::Scope s(*w.devices[0].device);
    gui(0).ButtonClick(w.devices[1].id);
    // The button takes no id: it acts on the player whose information was opened by the click
    // before it, so the two calls must keep this order.
    gui(0).AddFriendButtonClick();
    ASSERT_TRUE(w.runUntil([&] { return gui(1).invitiationDialog->window->activeSelf(); }, 2));
    EXPECT_TRUE(gui(0).addedFriendWindow->activeSelf());
    EXPECT_EQ(gui(1).invitiationDialog->message->text(), "Name " + w.devices[0].label + " want to add you to Friends");
    EXPECT_EQ(gui(1).invitiationDialog->senderId, w.devices[0].id);

    // Accepting says so once the backend has answered.
    {
        // This scope nests inside the test-long one for device 0, because the answer has to be
        // given on the device that was asked.
        Device::Scope s1(*w.devices[1].device);
        gui(1).invitiationDialog->accept();
    }
    ASSERT_TRUE(w.runUntil([&] { return gui(1).invitiationDialog->addedFriendWindow->activeSelf(); }, 2));
    EXPECT_FALSE(gui(1).invitiationDialog->window->activeSelf());

    // A friend already is offered no add-friend button.
    w.clearLog();
    auto& info = *gui(0).PlayerInfoWindow;
    info.window->setActive(false);
    gui(0).ButtonClick(w.devices[1].id);
    // The window opens first and the friendship is found out later, so the button is checked only
    // once the log shows the result.
    ASSERT_TRUE(w.runUntil([&] { return w.logCount("Already friends") > 0; }, 2));
    EXPECT_TRUE(info.window->activeSelf());
    EXPECT_FALSE(info.addFriendButton->activeSelf());
}

TEST_F(Chat, LeaveAsksFirstAndStayKeepsTheMatch) {
    Device::Scope s(*w.devices[0].device);
    auto& engine = w.devices[0].device->engine();
    // Gives false when the object is missing, has no Button or refuses the click, so each
    // ASSERT_TRUE also proves that the button can be used at that moment.
    auto press = [&](const char* path) {
        auto* o = engine.find(path, true);
        auto* b = o ? o->getComponent<Button>() : nullptr;
        return b && b->click();
    };
    ASSERT_TRUE(press("Hud/LeaveButton"));
    // Running on for half a second shows that opening the dialog starts no departure by itself:
    // the scene and the room are unchanged.
    w.run(0.5);
    EXPECT_TRUE(gui(0).leaveDialog->activeSelf());
    EXPECT_EQ(engine.activeScene(), "GameScene");
    EXPECT_TRUE(w.devices[0].realtime->isInRoom());
    ASSERT_TRUE(press("LeaveDialog/Window/StayButton"));
    EXPECT_FALSE(gui(0).leaveDialog->activeSelf());
    w.run(0.5);
    EXPECT_TRUE(w.devices[0].realtime->isInRoom());
    ASSERT_TRUE(press("Hud/LeaveButton"));
    ASSERT_TRUE(press("LeaveDialog/Window/LeaveButton"));
    // Leaving has two effects, the menu scene and the departure from the room, and they need not
    // happen in the same frame, so both are awaited together.
    ASSERT_TRUE(w.runUntil([&] { return engine.activeScene() == "MenuScene" && !w.devices[0].realtime->isInRoom(); }, 2));
}

TEST_F(Chat, FriendRequestsForOthersOrSwitchedOffShowNothing) {
    w.clearLog();
    // The sender gives his own id truthfully, so the only reason left to ignore this request is
    // the addressee in the third field.
    w.raiseFrom(0, code(EnumPhoton::AddFriend), w.devices[0].id + ";Name;SOMEONE_ELSE");
    w.run(0.5);
    EXPECT_FALSE(gui(1).invitiationDialog->window->activeSelf());
    // The setting works in reverse: 1 switches friend requests off.
    w.devices[1].device->preferences().setInt(StaticStrings::FriendsRequestesKey, 1);
    w.raiseFrom(0, code(EnumPhoton::AddFriend), w.devices[0].id + ";Name;" + w.devices[1].id);
    w.run(0.5);
    EXPECT_FALSE(gui(1).invitiationDialog->window->activeSelf());
    // Exactly one line, although the log was cleared before both requests: the first is dropped
    // for its addressee without reaching the setting.
    EXPECT_EQ(w.logCount("Invitations OFF"), 1);
}

TEST(ChatWithBots, AddingABotShowsTheConfirmationWithoutAsking) {
    MatchPlan plan;
    plan.humans = {"h"};
    plan.bots = 1;
    MatchWorld w(plan);
    for (auto& d : w.devices) d.autoPlay = false;
    w.start();
    w.clearLog();
    Device::Scope s(*w.devices[0].device);
    auto* g = w.gui(0);
    // The bot has no device of its own, so it is addressed by its id, "_BOT0".
    g->ButtonClick("_BOT0");
    // The window passes the bot off as a player: no bot id on show, nothing to copy.
    auto& info = *g->PlayerInfoWindow;
    EXPECT_TRUE(info.window->activeSelf());
    EXPECT_FALSE(info._userID->gameObject().activeSelf());
    EXPECT_FALSE(info.copyIdButton->activeSelf());
    g->AddFriendButtonClick();
    // Checked without running the world: the confirmation does not wait for any answer, and the
    // missing success line below shows that no friendship was reported as added.
    EXPECT_TRUE(g->addedFriendWindow->activeSelf());
    EXPECT_EQ(w.logCount("Add Friend - It's bot!"), 1);
    EXPECT_EQ(w.logCount("Added friend successfully"), 0);
}
