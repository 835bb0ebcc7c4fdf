// The main menu: name change and its hidden coins key, signing out, the table and configuration
// screens' fee checks and choices, and a quick match against bots started from the menu.
#include <gtest/gtest.h>

#include "tests/support/menu/MenuWorld.h"
#include "config/StaticStrings.h"
#include "menu/BackNavigation.h"
#include "menu/InitMenuScript.h"
#include "menu/GameConfigrationController.h"
#include "base/Log.h"
#include "platform/engine/Toggle.h"

namespace ludo::menutest {
namespace {

// Drives simulated players through the menu by scene path: guestInMenu puts a player into the
// menu, then a test alternates presses with world time and reads back texts, visibility and the
// fields of gm(). The constants are path prefixes to which a child's name is appended. A press
// reports whether it took effect, so needed presses are asserted and refused ones expected to be
// false. Direct calls into the game, such as loadScene or startGame, are made under that player's
// scope(). Effects that pass through the backend, a room or an animation need advance or runUntil
// before they are checked.
const std::string kBar = "MenuScene/MenuCanvas/TopBar/";
const std::string kName = "MenuScene/ChangeNameDialog/Panel/";
const std::string kConfig = "MenuScene/GameConfiguration";
const std::string kConfigPanel = "MenuScene/GameConfiguration/Panel/";

TEST(MenuScene, TheHiddenCoinsKeyGrantsCoinsAndKeepsTheName) {
    MenuWorld world;
    Player& p = world.guestInMenu("rich");
    const std::string name = p.gm().nameMy;
    ASSERT_TRUE(p.press(kBar + "ChangeNameButton"));
    // The key goes through the same field and button as a real name, so the dialog has to tell it
    // apart before it renames anyone.
    p.type(kName + "NameInput", StaticStrings::addCoinsHackString);
    ASSERT_TRUE(p.press(kName + "ConfirmNameButton"));
    world.advance(1);
    // A new guest holds 5000 coins, and the key adds 1000000 to that instead of replacing it:
    // 1005000, shown on the bar in groups of three digits.
    EXPECT_EQ(p.coins(), 5000 + 1000000);
    EXPECT_EQ(p.text(kBar + "CoinsText"), "1 005 000");
    EXPECT_EQ(p.gm().nameMy, name);
    EXPECT_EQ(p.text(kBar + "PlayerName"), name);
    EXPECT_FALSE(p.shown("MenuScene/ChangeNameDialog"));
}

// The refused and the accepted name share one open dialog: the empty name leaves it on screen with
// its hint, so the second name is typed without pressing ChangeNameButton again.
TEST(MenuScene, RenamingShowsTheNewNameAndAnEmptyOneIsRefused) {
    MenuWorld world;
    Player& p = world.guestInMenu("renamer");
    ASSERT_TRUE(p.press(kBar + "ChangeNameButton"));
    p.type(kName + "NameInput", "");
    ASSERT_TRUE(p.press(kName + "ConfirmNameButton"));
    EXPECT_TRUE(p.shown(kName + "TooShort"));
    EXPECT_TRUE(p.shown("MenuScene/ChangeNameDialog"));

    // One character is the shortest name that is not empty, so this pins the limit exactly: length
    // 0 is refused, length 1 is taken.
    p.type(kName + "NameInput", "Z");
    ASSERT_TRUE(p.press(kName + "ConfirmNameButton"));
    ASSERT_TRUE(world.runUntil([&] { return p.text(kBar + "PlayerName") == "Z"; }, 3));
    world.advance(0.5);
    EXPECT_EQ(p.gm().nameMy, "Z");
    // The device keeps its own copy of a guest's name besides the account's record, and both have
    // to follow the change.
    EXPECT_EQ(p.device->preferences().getString("GuestPlayerName"), "Z");
    EXPECT_FALSE(p.shown("MenuScene/ChangeNameDialog"));
    // Another device reads the new name from the record.
    Player& q = world.guestInMenu("reader");
    // Declared outside the block because the reply's callback writes to it by reference, possibly
    // after the block has ended.
    std::string read;
    {
        // The request must run as the second device, so the scope is q's, while the record asked
        // for is p's.
        auto s = q.scope();
        q.device->service<IBackend>()->getUserData(
            p.gm().playfabManager->PlayFabId, [&](const UserData& d) { read = d.at("PlayerName").value; }, {});
    }
    // An empty text stands for "no answer yet", which works because the expected name is not
    // empty.
    ASSERT_TRUE(world.runUntil([&] { return !read.empty(); }, 2));
    EXPECT_EQ(read, "Z");
}

TEST(MenuScene, SigningOutForgetsTheDeviceAndShowsTheLoginChoices) {
    MenuWorld world;
    Player& p = world.guestInMenu("leaver");
    ASSERT_TRUE(p.press(kBar + "SignOutButton"));
    // A guest confirms first: the account cannot be reached again.
    world.advance(0.5);
    ASSERT_TRUE(p.press("MenuScene/SignOutDialog/Panel/ConfirmSignOutButton"));
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "LoginSplash"; }, 2));
    world.advance(0.5);
    // LoggedType is the entry that holds "Guest" while a guest is signed in; signing out has to
    // remove it, not just change the scene.
    EXPECT_FALSE(p.device->preferences().hasKey("LoggedType"));
    EXPECT_TRUE(p.shown("LoginScene/LoginCanvas"));
    EXPECT_EQ(p.device->recorders().notifications->clears, 1);
    // The guest button works again, into a new account.
    std::string before = p.gm().playfabManager ? p.gm().playfabManager->PlayFabId : "";
    ASSERT_TRUE(p.press("LoginScene/LoginCanvas/GuestLoginButton"));
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "MenuScene"; }, 10));
    EXPECT_NE(p.gm().playfabManager->PlayFabId, before);
}

TEST(TableSelection, AFeeAboveTheBalanceIsRefusedAndOneEqualToItStarts) {
    MenuWorld world;
    Player& p = world.guestInMenu("poor");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/OfflineButton"));
    ASSERT_TRUE(p.shown("MenuScene/TablesCanvas"));
    world.advance(0.1);
    // Table 5 asks 10000 of a balance of 5000.
    ASSERT_TRUE(p.press("MenuScene/TablesCanvas/Table5"));
    EXPECT_TRUE(p.shown("MenuScene/NotEnoughCoinsDialog"));
    // The shop opens this same dialog with words about a pack, so being shown is not enough: the
    // message must be the one for a table.
    EXPECT_NE(p.text("MenuScene/NotEnoughCoinsDialog/Panel/Message").find("entry fee"), std::string::npos);
    EXPECT_FALSE(p.shown("MenuScene/MatchPlayers"));
    // Six more seconds show that the refusal is final, with no room joined and no scene loaded
    // late.
    world.advance(6);
    EXPECT_EQ(p.scene(), "MenuScene");
    EXPECT_FALSE(p.device->service<IRealtime>()->isInRoom());

    // The configuration screen: a balance exactly equal to the fee is enough, one coin less is not.
    ASSERT_TRUE(p.press("MenuScene/NotEnoughCoinsDialog/Panel/OkButton"));
    ASSERT_TRUE(p.press("MenuScene/TablesCanvas/BackButton"));
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TwoPlayerButton"));
    // The controller is called directly so that the fee can be set to the exact coin, whatever
    // steps the selector offers.
    auto* config = p.find(kConfig)->getComponent<GameConfigrationController>();
    {
        auto s = p.scope();
        // With a balance of 5000 the fee becomes 5001, one coin too much.
        p.gm().payoutCoins = p.coins() + 1;
        config->startGame();
    }
    EXPECT_TRUE(p.shown("MenuScene/NotEnoughCoinsDialog"));
    EXPECT_FALSE(p.shown("MenuScene/MatchPlayers"));
    {
        auto s = p.scope();
        // Now the fee is 5000 against 5000, which must pass: only a fee greater than the balance
        // is refused.
        p.gm().payoutCoins = p.coins();
        config->startGame();
    }
    EXPECT_TRUE(p.shown("MenuScene/MatchPlayers"));
}

TEST(TableSelection, ATableOfFourSearchesAFourPlayerRoomWhateverTheLastScreenWas) {
    MenuWorld world;
    Player& p = world.guestInMenu("four");
    // The private-room screen was open last.
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/PrivateRoomButton"));
    // The screen is closed without starting anything, so any choice it made on opening is still in
    // gm() and the table press has to overwrite it.
    ASSERT_TRUE(p.press("MenuScene/GameConfiguration/Panel/CloseButton"));
    world.advance(0.5);
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/OfflineButton"));
    world.advance(0.1);
    ASSERT_TRUE(p.press("MenuScene/TablesCanvas/Table4"));
    EXPECT_EQ(p.gm().type, MyGameType::FourPlayer);
    // The wanted number of players and the room's own limit, checked below, must agree, or a match
    // would wait for a seat the room does not have.
    EXPECT_EQ(p.gm().requiredPlayers, 4);
    EXPECT_EQ(p.gm().payoutCoins, 1000);
    ASSERT_TRUE(world.runUntil([&] { return p.device->service<IRealtime>()->isInRoom(); }, 3));
    EXPECT_EQ(p.device->service<IRealtime>()->currentRoom()->maxPlayers, 4);
    EXPECT_FALSE(p.shown("MenuScene/MatchPlayers/RoomID")) << "no private code for a quick table";
}

TEST(TableSelection, TheFeeSelectorAndTheRuleTogglesStartOverEachTimeTheScreenOpens) {
    MenuWorld world;
    Player& p = world.guestInMenu("chooser");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/FourPlayerButton"));
    world.advance(0.5);
    ASSERT_TRUE(p.shown(kConfig));
    EXPECT_EQ(p.text(kConfigPanel + "Title"), "Four Players");
    EXPECT_EQ(p.text(kConfigPanel + "BidText"), "0");
    // Both lambdas look the button up again on each call, so they give its state at that moment
    // and not the one at the opening.
    auto minus = [&] { return p.find(kConfigPanel + "MinusButton")->getComponent<Button>()->interactable(); };
    auto plus = [&] { return p.find(kConfigPanel + "PlusButton")->getComponent<Button>()->interactable(); };
    EXPECT_FALSE(minus());
    EXPECT_TRUE(plus());
    auto* config = p.find(kConfig)->getComponent<GameConfigrationController>();
    // The index starts at 0, where minus is off. Seven presses bring it to 7, the last step, where
    // plus goes off and a further press is refused.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(p.press(kConfigPanel + "PlusButton"));
    EXPECT_EQ(config->currentBidIndex, 7);
    EXPECT_FALSE(plus());
    EXPECT_TRUE(minus());
    EXPECT_FALSE(p.press(kConfigPanel + "PlusButton"));

    struct Case {
        const char* toggle;
        MyGameMode mode;
    };
    // Classic comes last, so its press is a real change away from Master and not a press on the
    // rule the screen opens with.
    for (Case c : {Case{"QuickToggle", MyGameMode::Quick}, Case{"MasterToggle", MyGameMode::Master},
                   Case{"ClassicToggle", MyGameMode::Classic}}) {
        ASSERT_TRUE(p.find(kConfigPanel + c.toggle)->getComponent<Toggle>()->press());
        world.advance(0.1);
        EXPECT_EQ(p.gm().mode, c.mode) << c.toggle;
    }
    // Master is left chosen on purpose for the part below: had the screen been closed on Classic,
    // the check for a reset after reopening would pass without any reset.
    ASSERT_TRUE(p.find(kConfigPanel + "MasterToggle")->getComponent<Toggle>()->press());
    world.advance(0.1);
    EXPECT_FALSE(p.find(kConfigPanel + "ClassicToggle")->getComponent<Toggle>()->isOn()) << "one rule at a time";

    ASSERT_TRUE(p.press(kConfigPanel + "CloseButton"));
    EXPECT_TRUE(p.shown(kConfig)) << "the window animates out before it goes";
    world.advance(1);
    EXPECT_FALSE(p.shown(kConfig));
    // Closing must not write a rule into gm(); the return to Classic belongs to the next opening,
    // checked after TwoPlayerButton.
    EXPECT_EQ(p.gm().mode, MyGameMode::Master) << "hiding alone chooses nothing";
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TwoPlayerButton"));
    world.advance(0.5);
    EXPECT_EQ(p.gm().mode, MyGameMode::Classic);
    // The index goes from 7 back to 0. The controller found earlier still serves, since the window
    // was hidden and shown again within the same scene.
    EXPECT_EQ(config->currentBidIndex, 0);
    EXPECT_TRUE(p.find(kConfigPanel + "ClassicToggle")->getComponent<Toggle>()->isOn());
    EXPECT_FALSE(p.find(kConfigPanel + "MasterToggle")->getComponent<Toggle>()->isOn());
    EXPECT_EQ(p.text(kConfigPanel + "Title"), "Two Players");
    // Joining by code belongs to the private variant of this shared screen, so the two-player
    // variant has to hide it.
    EXPECT_FALSE(p.shown(kConfigPanel + "PrivateRoomJoin"));
}

TEST(QuickMatch, FromTheMenuAgainstBotsReachesTheGameScene) {
    MenuWorld world;
    // Capturing starts before the match so that the line about adding bots, logged on the way to
    // the game scene, is caught.
    LogCapture log;
    Player& p = world.guestInMenu("solo");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TwoPlayerButton"));
    world.advance(0.5);
    ASSERT_TRUE(p.find(kConfigPanel + "QuickToggle")->getComponent<Toggle>()->press());
    ASSERT_TRUE(p.press(kConfigPanel + "StartButton"));
    EXPECT_TRUE(p.shown("MenuScene/MatchPlayers"));
    EXPECT_TRUE(p.shown("MenuScene/MatchPlayers/BackButton"));
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "GameScene"; }, 15));
    EXPECT_EQ(p.gm().mode, MyGameMode::Quick);
    EXPECT_EQ(p.gm().requiredPlayers, 2);
    // No second player exists in this world, and the log line confirms that the free seat was
    // filled by closing the room and adding bots.
    EXPECT_TRUE(log.contains("Close room - add bots"));
    // The match runs: the game scene's controller seats the local player and a bot.
    world.advance(5);
    EXPECT_EQ(p.scene(), "GameScene");
}

TEST(Menu, LoadingTheMenuAgainKeepsOneDialogObject) {
    MenuWorld world;
    Player& p = world.guestInMenu("twice");
    {
        auto s = p.scope();
        // The menu is loaded while it is already the current scene, which would leave a second
        // dialog object if each load simply added one.
        p.device->engine().loadScene("MenuScene");
    }
    world.advance(0.5);
    // Exactly one: the second load may neither duplicate the object nor lose it.
    EXPECT_EQ(p.device->engine().findAll("DialogGUI", true).size(), 1u);
}

}  // namespace
}  // namespace ludo::menutest

namespace ludo::menutest {
namespace {

// Showing the prompt also moves the counter on by one, from 8 to 9 or from 16 to 17. Without that
// step, each return to the menu before the next game would find 8 again and ask once more. A rated
// game at 24 shows nothing and stays at 24.
TEST(MenuScene, TheRatePromptComesEveryEighthGameUntilRated) {
    struct Case {
        int played;
        int rated;
        bool shown;
        int playedAfter;
    };
    MenuWorld world;
    Player& p = world.guestInMenu("rater");
    EXPECT_FALSE(p.shown("MenuScene/RateWindow")) << "a new device reads 1 game";
    for (Case c : {Case{8, 0, true, 9}, Case{9, 0, false, 9}, Case{16, 0, true, 17}, Case{24, 1, false, 24}}) {
        // Both values are written before the scene loads, because the menu decides about the
        // prompt while it opens.
        p.device->preferences().setInt("GamesPlayed", c.played);
        p.device->preferences().setInt("GameRated", c.rated);
        {
            auto s = p.scope();
            p.device->engine().loadScene("MenuScene");
        }
        world.advance(0.5);
        EXPECT_EQ(p.shown("MenuScene/RateWindow"), c.shown) << c.played;
        // The count changes only in the cases where the prompt was shown; 9 and the rated 24 stay
        // as they were.
        EXPECT_EQ(p.device->preferences().getInt("GamesPlayed"), c.playedAfter) << c.played;
    }
    // Rating opens the store page and stops the prompt for good.
    p.device->preferences().setInt("GamesPlayed", 32);
    // The last case left the game marked as rated, which would suppress the prompt at 32, a
    // multiple of eight, so the mark is taken back first.
    p.device->preferences().setInt("GameRated", 0);
    {
        auto s = p.scope();
        p.device->engine().loadScene("MenuScene");
    }
    world.advance(0.5);
    ASSERT_TRUE(p.press("MenuScene/RateWindow/Panel/RateButton"));
    EXPECT_EQ(p.device->preferences().getInt("GameRated"), 1);
    ASSERT_EQ(p.device->recorders().addresses->opened.size(), 1u);
    EXPECT_NE(p.device->recorders().addresses->opened[0].find(StaticStrings::AndroidPackageName), std::string::npos);
}

TEST(MenuScene, LinkingTheAccountSaysTheSocialSignInIsNotAvailable) {
    MenuWorld world;
    Player& p = world.guestInMenu("linker");
    EXPECT_EQ(p.text("MenuScene/MenuCanvas/FacebookLinkButton/Reward"), "+ 15000");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/FacebookLinkButton"));
    EXPECT_TRUE(p.shown("MenuScene/SocialUnavailableDialog"));
    world.advance(1);
    EXPECT_EQ(p.device->preferences().getString("LoggedType"), "Guest");
    // The button advertises 15000 coins, but nothing was linked, so the balance stays at the
    // guest's 5000.
    EXPECT_EQ(p.coins(), 5000);
}

TEST(MenuScene, OfflinePlayLoadsTheGameOnceAndTheBackActionEndsOfflineMode) {
    MenuWorld world;
    Player& p = world.guestInMenu("offline");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/PlayOfflineButton"));
    EXPECT_TRUE(p.gm().offlineMode);
    EXPECT_TRUE(p.gm().roomOwner);
    EXPECT_FALSE(p.shown("MenuScene/TablesCanvas/ZerEvovButton"));
    ASSERT_TRUE(p.press("MenuScene/TablesCanvas/BackButton"));
    EXPECT_FALSE(p.gm().offlineMode);
    // Going back undoes offlineMode alone; roomOwner stays set.
    EXPECT_TRUE(p.gm().roomOwner);
    EXPECT_TRUE(p.shown("MenuScene/MenuCanvas"));

    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/PlayOfflineButton"));
    world.advance(0.1);
    // Capturing begins only now, so the count at the end covers just the two presses on the table.
    LogCapture log;
    ASSERT_TRUE(p.press("MenuScene/TablesCanvas/Table3"));
    // The second press arrives before the game scene has loaded. It is still accepted, and the
    // game must be reached all the same.
    ASSERT_TRUE(p.press("MenuScene/TablesCanvas/Table3"));
    EXPECT_EQ(p.gm().payoutCoins, 1000);
    EXPECT_EQ(p.gm().requiredPlayers, 2);
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "GameScene"; }, 1));
    // Both presses go through the fee check, and each logs its line, hence 2.
    EXPECT_EQ(log.count("Fee: 1000  Coins: 5000"), 2);
}

}  // namespace
}  // namespace ludo::menutest

namespace ludo::menutest {
namespace {

TEST(MenuScene, TheBackKeyClosesTheTopmostWindowFirst) {
    MenuWorld world;
    Player& p = world.guestInMenu("backer");
    Engine& e = p.device->engine();
    // goBack returns true when it closed something and false when nothing was left to close.
    auto back = [&] {
        auto s = p.scope();
        return goBack(e);
    };
    EXPECT_FALSE(back()) << "nothing open";
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/OfflineButton"));
    {
        auto s = p.scope();
        // The dialog is opened by hand over the tables, which gives two layers: the first back
        // takes the dialog, the second the tables, and the third finds nothing.
        InitMenuScript::showWindow(p.gm().dialog);
    }
    EXPECT_TRUE(back());
    world.advance(0.5);
    EXPECT_FALSE(p.shown("MenuScene/NotEnoughCoinsDialog"));
    EXPECT_TRUE(p.shown("MenuScene/TablesCanvas"));
    EXPECT_TRUE(back());
    EXPECT_FALSE(p.shown("MenuScene/TablesCanvas"));
    EXPECT_TRUE(p.shown("MenuScene/MenuCanvas"));
    EXPECT_FALSE(back());
}

}  // namespace
}  // namespace ludo::menutest

#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"

namespace ludo::menutest {
namespace {

// Plays the local player's turns as a player would: presses the die when it is offered and the
// first highlighted pawn when a choice is asked.
void playLocalTurns(Player& p) {
    // The scope lasts for the whole function, because the clicks below run game code on this
    // player's device.
    auto s = p.scope();
    auto* g = findGameGUIController(p.device->engine());
    // Before the seats exist and after the finish there is nothing to do, which lets a runUntil
    // condition call this helper on each check.
    if (!g || g->playerObjects.empty() || g->FinishWindowActive) return;
    auto& me = *g->playerObjects[static_cast<std::size_t>(g->myIndex)];
    // The die comes first and ends the call: at most one action is taken per call, and a pawn
    // choice that follows the roll is handled by a later one.
    if (me.dice && me.dice->button && me.dice->button->interactable()) {
        me.dice->button->click();
        return;
    }
    // A highlighted pawn whose button refuses the click is passed over for the next; the first
    // accepted click ends the turn's choice.
    for (auto& pawn : me.pawns)
        if (pawn && pawn->isHighlighted())
            if (auto* b = pawn->gameObject().getComponent<Button>(); b && b->click()) return;
}

TEST(MenuScene, PlayNowStartsAClassicMatchForTwoAtTheLowestTable) {
    MenuWorld world;
    Player& p = world.guestInMenu("eager");
    {
        auto s = p.scope();
        // Whatever the last screen chose.
        p.gm().mode = MyGameMode::Quick;
        // The mode, type and fee set here all differ from the values expected below, so each check
        // proves that the button overwrote them.
        p.gm().type = MyGameType::FourPlayer;
        p.gm().payoutCoins = 1000;
    }
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/QuickGameButton"));
    // The button goes straight to the search and skips the configuration screen.
    EXPECT_FALSE(p.shown(kConfig));
    EXPECT_TRUE(p.shown("MenuScene/MatchPlayers"));
    EXPECT_EQ(p.gm().mode, MyGameMode::Classic);
    EXPECT_EQ(p.gm().type, MyGameType::TwoPlayer);
    EXPECT_EQ(p.gm().payoutCoins, 0);
    EXPECT_EQ(p.gm().requiredPlayers, 2);
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "GameScene"; }, 15));
}

TEST(MenuScene, AGuestIsAskedBeforeSigningOutAndMayStay) {
    MenuWorld world;
    Player& p = world.guestInMenu("careful");
    const std::string account = p.gm().playfabManager->PlayFabId;
    ASSERT_TRUE(p.press(kBar + "SignOutButton"));
    world.advance(0.5);
    EXPECT_TRUE(p.shown("MenuScene/SignOutDialog"));
    EXPECT_EQ(p.scene(), "MenuScene");
    ASSERT_TRUE(p.press("MenuScene/SignOutDialog/Panel/CancelButton"));
    world.advance(0.5);
    EXPECT_FALSE(p.shown("MenuScene/SignOutDialog"));
    // Opening the question must not already forget the device: after Cancel both the login entry
    // and the account are unchanged.
    EXPECT_EQ(p.device->preferences().getString("LoggedType"), "Guest");
    EXPECT_EQ(p.gm().playfabManager->PlayFabId, account);
}

TEST(MenuScene, OfflinePlayIsAWholeMatchAgainstBotsThatCostsAndCountsNothing) {
    struct Case {
        const char* table;
        std::size_t players;
    };
    for (const Case c : {Case{"Table3", 2}, Case{"Table4", 4}}) {
        // A world of its own for each table keeps the first match's record, settings and log out
        // of the second.
        MenuWorld world;
        Player& p = world.guestInMenu(std::string("offline") + c.table);
        const std::vector<std::string_view> keys = {MyPlayerData::CoinsKey, MyPlayerData::GamesPlayedKey,
                                                    MyPlayerData::TwoPlayerWinsKey, MyPlayerData::FourPlayerWinsKey,
                                                    MyPlayerData::TotalEarningsKey};
        // Values are kept as optionals, so a key that did not exist before and is written during
        // the match also counts as a difference.
        auto record = [&] {
            std::vector<std::optional<std::string>> values;
            for (auto key : keys) values.push_back(p.gm().myPlayerData.value(key));
            return values;
        };
        const auto before = record();
        {
            auto s = p.scope();
            p.gm().mode = MyGameMode::Quick;  // the first pawn home places its player
        }
        LogCapture log;
        ASSERT_TRUE(p.press("MenuScene/MenuCanvas/PlayOfflineButton"));
        world.advance(0.1);
        ASSERT_TRUE(p.press(std::string("MenuScene/TablesCanvas/") + c.table));
        ASSERT_TRUE(world.runUntil([&] { return p.scene() == "GameScene"; }, 2));
        world.advance(1);
        auto* g = findGameGUIController(p.device->engine());
        ASSERT_TRUE(g);
        // Asserted, not just expected, because the loop below indexes this many seats.
        ASSERT_EQ(g->playerObjects.size(), c.players) << c.table;
        // One rule covers every seat: the local player is not a bot and all the others are.
        for (std::size_t i = 0; i < c.players; ++i)
            EXPECT_EQ(g->playerObjects[i]->isBot, g->playerObjects[i]->id != g->myId) << c.table;
        EXPECT_TRUE(g->AllPlayersReady) << c.table;
        EXPECT_FALSE(g->FinishWindowActive) << c.table;
        // The start wait ends at once instead of polling for ever.
        world.advance(3);
        // A table logs only its own number of players, so the sum of both counts stands for
        // whichever table is being played.
        EXPECT_LE(log.count("Waiting for players 2 - 2") + log.count("Waiting for players 4 - 4"), 1) << c.table;
        // The condition also plays: it takes the local player's pending action before it looks for
        // the finish, since no one else presses the die or a pawn for that player.
        ASSERT_TRUE(world.runUntil([&] {
            playLocalTurns(p);
            return g->FinishWindowActive;
        }, 3000)) << c.table;
        EXPECT_FALSE(g->playersFinished.empty()) << c.table;
        // Nothing witnesses an offline match: no fee, no prize, no statistic.
        EXPECT_EQ(record(), before) << c.table;
    }
}

}  // namespace
}  // namespace ludo::menutest
