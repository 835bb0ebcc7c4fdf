// Table buttons: fee check and start.
#include "menu/SelectedTabluButtonClicked.h"

#include <string>

#include "config/GameManager.h"
#include "menu/InitMenuScript.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

// Turns a tap on a table button into a match. start binds the button to startGame, which checks
// the balance against the fee, writes fee and game type into GameManager, and then either loads
// the game scene (offline) or hands over to the menu's quick game. GameManager must be filled in
// before that last step, as the next screen works from it. The click listener holds a handle and
// tests it, so a tap after the component is gone does nothing.
void SelectedTabluButtonClicked::start() {
    log("start");
    if (auto* button = gameObject().getComponent<Button>()) {
        button->removeAllClickListeners();
        Handle<SelectedTabluButtonClicked> me(this);
        button->addClickListener([me] {
            if (me) me->startGame();
        });
    }
}

void SelectedTabluButtonClicked::startGame() {
    GameManager& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    gm.requiredPlayers = tableNumber;
    auto coins = gm.myPlayerData.coinsFor("Table start");
    if (!coins) return;
    int balance = *coins;
    log("Fee: " + std::to_string(fee) + "  Coins: " + std::to_string(balance));
    if (balance < fee) {
        InitMenuScript::showNotEnoughCoins(InitMenuScript::ShortOf::TableFee);
        return;
    }
    if (gm.offlineMode) {
        gm.payoutCoins = fee;
        // A second tap while the scene is loading must not prepare and load the match again.
        // Tables above 2 count as four-player: table 4 prepares 4 seats, table 2 prepares 2.
        if (!gm.gameSceneStarted) {
            gm.type = tableNumber > 2 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
            if (auto* online = gm.playfabManager.get()) online->prepareOfflineMatch(tableNumber > 2 ? 4 : 2);
            engine().loadScene(gm.GameScene);
            gm.gameSceneStarted = true;
        }
        return;
    }
    gm.tableNumber = tableNumber;
    gm.payoutCoins = fee;
    // The matchmaking screen takes the seat count from the game type; a table of four must not
    // search for a two-player (or a leftover private) room.
    gm.type = tableNumber > 2 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
    if (auto* menu = gm.initMenuScript.get()) {
        menu->startQuickGame();
    }
}

}  // namespace ludo
