/*
 * Starts guest login, quick matches and private matches through PlayFabManager, without a player
 * at the menus. Mode, type and fee travel in the shared GameManager, so they are filled in before
 * the manager acts on them. Without a manager the start functions return false and change nothing;
 * true means only that the request was made. The registered scenes create that manager and the
 * matchmaking screen.
 */
#include "online/QuickMatchRoad.h"

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/ControlAvatars.h"
#include "online/MatchmakingScreenLayout.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

namespace {

// Tries the player's own panel, then the avatar screen. With neither, a two-player game gets 2
// seats and any other type 4, or 2 when four-player mode is off.
void prepareScreen(GameManager& gm) {
    if (gm.matchPlayerObject) {
        if (auto* mine = gm.matchPlayerObject->getComponent<SetMyData>()) {
            mine->MatchPlayer();
            mine->setBackButton(true);
            return;
        }
    }
    if (auto* screen = gm.controlAvatars.get()) {
        screen->reset();
        return;
    }
    // No screen: the seat count as the screen would set it.
    gm.requiredPlayers =
        gm.type == MyGameType::TwoPlayer ? 2 : (StaticStrings::isFourPlayerModeEnabled ? 4 : 2);
}

}  // namespace

void registerHeadlessRoadScenes(Engine& engine) {
    engine.registerScene("LoginSplash", [](Engine& e) { PlayFabManager::createIn(e); });
    engine.registerScene("MenuScene", [](Engine& e) {
        GameObject& screen = buildMatchmakingScreen(e);
        GameManager& gm = GameManager::Instance();
        gm.matchPlayerObject = screen.handle();
        if (GameObject* back = screen.findChild(matchmaking_layout::BackButton)) gm.backButtonMatchPlayers = back->handle();
    });
}

bool startGuestLogin() {
    PlayFabManager* online = GameManager::Instance().playfabManager.get();
    if (!online) return false;
    online->Login();
    return true;
}

bool startQuickMatch(const QuickMatchChoice& choice) {
    GameManager& gm = GameManager::Instance();
    PlayFabManager* online = gm.playfabManager.get();
    if (!online) return false;
    gm.mode = choice.mode;
    gm.type = choice.type;
    gm.payoutCoins = choice.fee;
    prepareScreen(gm);
    online->JoinRoomAndStartGame();
    return true;
}

bool createPrivateMatch(int fee) {
    GameManager& gm = GameManager::Instance();
    PlayFabManager* online = gm.playfabManager.get();
    if (!online) return false;
    gm.type = MyGameType::Private;
    // Set before CreatePrivateRoom, which copies the fee into the room's options at once.
    gm.payoutCoins = fee;
    online->CreatePrivateRoom();
    prepareScreen(gm);
    return true;
}

bool joinPrivateMatch(const std::string& code, int fee) {
    GameManager& gm = GameManager::Instance();
    PlayFabManager* online = gm.playfabManager.get();
    if (!online) return false;
    // joinPrivateRoom sets the type but not the fee, so the caller's value is stored here.
    gm.payoutCoins = fee;
    online->joinPrivateRoom(code);
    prepareScreen(gm);
    return true;
}

}  // namespace ludo
