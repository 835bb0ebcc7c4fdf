// Rule variant, entry fee and the start of a match or private room.
#include "menu/GameConfigrationController.h"

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "menu/InitMenuScript.h"
#include "online/OnlinePorts.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "menu/FacebookManager.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "platform/engine/Toggle.h"

namespace ludo {

namespace {

// Turns the player's choices on the configuration screen into a match. Enabling the screen
// attaches the toggle listeners and resets the choices; the toggles then write the mode and the
// fee buttons the entry fee into GameManager. startGame checks the coins against that fee and
// branches on the game type, which must be set before the screen is shown. Disabling detaches the
// listeners and resets the display.
void matchPlayer() {
    GameManager& gm = GameManager::Instance();
    if (!gm.matchPlayerObject) return;
    if (auto* me = gm.matchPlayerObject->getComponent<SetMyData>()) me->MatchPlayer();
}

}  // namespace

void GameConfigrationController::onEnable() {
    GameManager& gm = GameManager::Instance();
    Handle<GameConfigrationController> me(this);
    for (std::size_t i = 0; i < Toggles.size(); ++i) {
        if (!Toggles[i]) continue;
        // The modes repeat when there are more toggles than modes: toggle 3 gets modes[0],
        // Classic.
        MyGameMode mode = modes[i % modes.size()];
        Toggles[i]->addValueChangedListener([me, mode](bool on) {
            if (me) me->ChangeGameMode(on, mode);
        });
    }
    currentBidIndex = 0;
    UpdateBid(true);
    if (!Toggles.empty() && Toggles[0]) Toggles[0]->setIsOn(true);
    // Set directly, because the first toggle may be absent or already on and then has no change to
    // report.
    gm.mode = MyGameMode::Classic;
    if (TitleText) {
        switch (gm.type) {
            case MyGameType::TwoPlayer: TitleText->setText("Two Players"); break;
            case MyGameType::FourPlayer: TitleText->setText("Four Players"); break;
            case MyGameType::Private:
                TitleText->setText("Private Room");
                if (privateRoomJoin) privateRoomJoin->setActive(true);
                break;
        }
    }
}

void GameConfigrationController::onDisable() {
    // The listeners go first: resetting the toggles below would otherwise run ChangeGameMode and
    // replace the chosen mode with Classic. Leaving them attached would also add a second set at
    // the next onEnable.
    for (auto& toggle : Toggles)
        if (toggle) toggle->removeAllValueChangedListeners();
    if (privateRoomJoin) privateRoomJoin->setActive(false);
    currentBidIndex = 0;
    // Passing false resets the text and buttons but keeps payoutCoins, so a fee chosen at index 2
    // still applies after the screen is hidden.
    UpdateBid(false);
    for (std::size_t i = 0; i < Toggles.size(); ++i)
        if (Toggles[i]) Toggles[i]->setIsOn(i == 0);
}

void GameConfigrationController::IncreaseBid() {
    if (currentBidIndex < static_cast<int>(StaticStrings::bidValues.size()) - 1) {
        ++currentBidIndex;
        UpdateBid(true);
    }
}

void GameConfigrationController::DecreaseBid() {
    if (currentBidIndex - 1 >= 0) {
        --currentBidIndex;
        UpdateBid(true);
    }
}

// Expects currentBidIndex to be a valid position in both fee lists, which the bounds in
// IncreaseBid and DecreaseBid keep up.
void GameConfigrationController::UpdateBid(bool changeBidInGM) {
    auto index = static_cast<std::size_t>(currentBidIndex);
    if (bidText) bidText->setText(StaticStrings::bidValuesStrings[index]);
    if (changeBidInGM) GameManager::Instance().payoutCoins = StaticStrings::bidValues[index];
    if (MinusButton) MinusButton->setInteractable(currentBidIndex != 0);
    if (PlusButton)
        PlusButton->setInteractable(currentBidIndex != static_cast<int>(StaticStrings::bidValues.size()) - 1);
}

void GameConfigrationController::ChangeGameMode(bool isActive, MyGameMode mode) {
    // A toggle going off is ignored, so the mode comes from the one going on, whichever reports
    // first.
    if (isActive) GameManager::Instance().mode = mode;
}

void GameConfigrationController::setCreatedProvateRoom() { GameManager::Instance().JoinedByID = false; }

void GameConfigrationController::startGame() {
    GameManager& gm = GameManager::Instance();
    auto coins = gm.myPlayerData.coinsFor("Game start");
    if (!coins) return;
    // An exact amount is enough: with a fee of 500, 500 coins pass and 499 bring up the dialog.
    if (*coins < gm.payoutCoins) {
        InitMenuScript::showNotEnoughCoins(InitMenuScript::ShortOf::TableFee);
        return;
    }
    if (gm.type == MyGameType::Private) {
        if (gm.JoinedByID) {
            log("Joined by id!");
            matchPlayer();
        } else {
            log("Joined and created");
            if (auto* online = gm.playfabManager.get()) online->CreatePrivateRoom();
            matchPlayer();
        }
        return;
    }
    if (auto* signIn = OnlinePorts::current().signIn.get()) {
        signIn->startRandomGame();
    } else {
        startQuickGameNow();
    }
}

void GameConfigrationController::HideThisScreen() { InitMenuScript::hideWindow(gameObject().handle()); }

}  // namespace ludo
