// The built board: shared square objects, pawns and dice wired to the rules controller, and a
// local roll through the real roll animation to a highlighted choice.
#include <gtest/gtest.h>

#include "config/GameManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/headless/HeadlessDevice.h"
#include "rules/BoardBuilder.h"
#include "rules/BoardSnapshot.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "RulesFixture.h"

namespace ludo {
namespace {

// Members are built from the top down and torn down in reverse: the scope opens on a finished
// device and closes before that device goes. The board and the gui pointer refer to objects of
// this device, so they must not be used beyond the life of this struct.
struct Built {
    headless::HeadlessDevice device{headless::HeadlessOptions{"built", 3, 1.0f / 60, {}}};
    Device::Scope scope{device};
    testing::RecordingGui* gui = nullptr;
    BuiltBoard board;

    explicit Built(std::vector<std::string> ids) {
        auto& guiObject = device.engine().createObject("GameGui");
        gui = &guiObject.addComponent<testing::RecordingGui>();
        // The GUI object is made first because the board is handed its handle while it is being
        // built.
        board = buildBoard(device.engine(), standardBoardLayout(), nullptr, guiObject.handle());
        auto& gm = GameManager::Instance();
        // The position in ids is the seat: player i gets die i and the pawns of row i. There must
        // be at least one id, since the first becomes the current player, and no more than the
        // board has seats.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto player = PlayerObject::create(ids[i], ids[i], "");
            player->dice = board.dice[i];
            for (auto& p : board.pawns[i]) player->pawns.push_back(p);
            gm.playerObjects.push_back(player);
        }
        gm.currentPlayer = gm.playerObjects[0];
        // Lets the new components go through their first frame, start included, before a test
        // looks at them.
        device.frame();
    }
};

TEST(BoardBuilder, BuildsASharedBoardWiredToTheRules) {
    Built b({"me", "_BOT0", "you", "_BOT1"});
    auto& engine = b.device.engine();
    ASSERT_NE(engine.find(kRulesObject), nullptr);
    EXPECT_EQ(engine.find(kRulesObject)->getComponent<LudoGameController>(), b.board.controller.get());
    // The cast makes both sides pointers to the same interface before they are compared.
    EXPECT_EQ(GameManager::Instance().miniGame.get(), static_cast<IMiniGame*>(b.board.controller.get()));
    // Square 13 of seat 0's route is seat 1's start square: one object in both routes.
    EXPECT_EQ(b.board.pawns[0][0]->path[13].get(), b.board.pawns[1][2]->path[0].get());
    // The routes do not stay shared: at index 56 each of these two seats has a square object of
    // its own.
    EXPECT_NE(b.board.pawns[0][0]->path[56].get(), b.board.pawns[1][0]->path[56].get());
    EXPECT_TRUE(b.board.pawns[2][0]->path[8]->isProtectedPlace);
    // Markers hide their own pictures; pawns know their base slot and controller.
    EXPECT_FALSE(b.board.squares[0]->gameObject().getComponent<Image>()->enabled());
    EXPECT_EQ(b.board.pawns[3][1]->initPosition, anchoredFromLayout(standardBoardLayout().baseSlots[3][1]));
    EXPECT_EQ(b.board.pawns[3][1]->ludoController.get(), b.board.controller.get());
    EXPECT_TRUE(b.board.dice[0]->isMyDice);
    EXPECT_FALSE(b.board.dice[1]->isMyDice);
}

// A reader that keeps one snapshot for every turn must get the same reading as a fresh one,
// whatever the snapshot held before (more players, pawns on squares, finished counts).
TEST(BoardSnapshot, ATakenSnapshotReadsAsAFreshOne) {
    Built b({"me", "you"});
    // Moves one pawn off its base, so the two readings are compared on more than an untouched
    // board.
    b.board.pawns[1][2]->currentPosition = 3;
    BoardSnapshot used;
    // Four entries against two players on the board: the reader has to shrink the list, not just
    // overwrite its beginning.
    used.players.resize(4);
    for (auto& p : used.players) {
        p.finishedPawns = 2;
        p.canEnterHome = true;
        for (auto& pawn : p.pawns) {
            // Leftovers that do not belong to this board. A field that the reader filled only in
            // some cases would keep its old value and make the two descriptions differ.
            pawn.position = 40;
            pawn.joined = pawn.mainInJoint = pawn.highlighted = true;
            pawn.square = {{3, 1}, {2, 0}};
        }
    }
    takeBoardSnapshot(used);
    EXPECT_EQ(used.describe(), takeBoardSnapshot().describe());
    EXPECT_EQ(used.players.size(), 2u);
}

TEST(BoardBuilder, LocalRollAnimatesThenOffersTheChoice) {
    Built b({"me", "you"});
    auto& die = *b.board.dice[0];
    b.board.controller->setMyTurn();
    EXPECT_TRUE(die.button->click());
    EXPECT_TRUE(die.diceAnim->activeSelf());
    EXPECT_FALSE(die.diceValueObject->activeSelf());
    // The result is settled at the click, before the animation has run. It is kept here to compare
    // with the picture shown at the end.
    const int rolled = die.steps;
    // The extra 0.1 s is six frames at 1/60 s, so rounding cannot leave the animation one frame
    // short.
    b.device.advance(kRollAnimationLength + 0.1);
    EXPECT_FALSE(die.diceAnim->activeSelf());
    EXPECT_EQ(die.diceValueObject->getComponent<Image>()->picture(), "dice_" + std::to_string(rolled));
    const auto snap = takeBoardSnapshot();
    // All the pawns are still on their base, and only a six brings one out. Either every pawn of
    // the player is highlighted or none is.
    for (const auto& pawn : snap.players[0].pawns) EXPECT_EQ(pawn.highlighted, rolled == 6);
    // Without a six there is no move to offer, and the turn finishes by itself after a short pause
    // that 1.1 s covers. After a six the controller waits for a choice, so nothing is checked.
    if (rolled != 6) {
        b.device.advance(1.1);
        EXPECT_EQ(b.gui->finishTurns, 1);
    }
}

TEST(GameDiceController, FacesFollowTheValue) {
    Built b({"me", "you"});
    auto& die = *b.board.dice[1];
    // The two ends of the die: the picture is at index v - 1, so 1 must read index 0 and 6 index
    // 5, and a shift by one would show at either end.
    for (int v : {1, 6}) {
        die.RollDiceStart(v);
        b.device.advance(kRollAnimationLength + 0.1);
        EXPECT_EQ(die.diceValueObject->getComponent<Image>()->picture(), die.diceValueSprites[v - 1]);
    }
    EXPECT_EQ(die.diceValueSprites[5], "dice_6");
}

TEST(GameDiceController, EnablingABotsDieStartsItsRoll) {
    Built b({"me", "_BOT0"});
    auto& gm = GameManager::Instance();
    // Must be in place before the die is enabled, because the bot's roll starts within that call.
    // Each value has a delay at the same index.
    gm.botDiceValues = {1, 2, 3};
    gm.botDelays = {2.0f, 2.0f, 2.0f};
    gm.currentPlayer = gm.playerObjects[1];
    auto& die = *b.board.dice[1];
    die.EnableShot();
    // One prepared value has been used. No time is advanced in this test, so the checks see the
    // state right after the call.
    EXPECT_EQ(b.board.controller->botCounter, 1);
    EXPECT_FALSE(die.arrowObject->activeSelf());
    EXPECT_FALSE(die.button->interactable());
    // The die cannot be pressed, yet the object that marks it so stays hidden: on a bot's turn it
    // must not look disabled.
    EXPECT_FALSE(die.notInteractable->activeSelf());
    EXPECT_EQ(b.gui->turnSounds, 0);
}

}  // namespace
}  // namespace ludo
