// The one shared record of the running game on a device: the chosen table, mode and fee, the
// opponents found by matchmaking, the bot schedule, the match's players and current player, the
// rules' turn flags, and references to long-lived controllers and windows. Subsystems hand data
// to each other across scene changes through it. It points at objects of every folder, so it
// only forward-declares them and holds weak handles, which read as empty once their scene is
// unloaded; owners set them again when their object is created.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/IMiniGame.h"
#include "config/MyGameType.h"
#include "config/MyPlayerData.h"
#include "config/PlayerObject.h"
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PortRef.h"

namespace ludo {

class IChat;
class GameObject;
class Text;
class InitMenuScript;
class PlayFabManager;
class FacebookManager;
class FacebookFriendsMenu;
class ControlAvatars;
class ConnectionLostController;

class GameManager {
public:
    // The current device's record, created on first use.
    static GameManager& Instance() { return Device::current().single<GameManager>(); }

    // Back to the state between matches: only the fields below, in this order; the bot lists,
    // the player list, mode, type and fee keep their values.
    void resetAllData();

    // Matchmaking and match choice.
    int requiredPlayers = 4;
    MyGameType type = MyGameType::TwoPlayer;
    MyGameMode mode = MyGameMode::Classic;
    int payoutCoins = 15000000;
    int tableNumber = 0;
    std::string privateRoomID;
    bool JoinedByID = false;
    std::string invitationID;
    bool roomOwner = false;
    bool offlineMode = false;
    int firstPlayerInGame = 0;
    int currentPlayersCount = 0;
    int readyPlayersCount = 1;
    // Actor numbers of the room members whose ReadyToPlay has arrived, counted with
    // readyPlayersCount: the match tells from them who never loaded it.
    std::vector<int> readyActorNumbers;
    std::vector<std::string> opponentsIDs = emptySlots();
    std::vector<std::string> opponentsNames = emptySlots();
    // Picture names, like every image of the game.
    std::vector<std::string> opponentsAvatars = emptySlots();
    std::vector<int> botDiceValues;
    std::vector<float> botDelays;
    float playerTime = 20.0f;
    bool gameSceneStarted = false;
    std::string GameScene = "SoccerScene";

    // Match state of the game scene.
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    std::shared_ptr<PlayerObject> currentPlayer;
    // The player of a player index, or nothing for an index outside the list.
    std::shared_ptr<PlayerObject> playerAt(int index) const;
    bool currentPlayerIsBot() const { return currentPlayer && currentPlayer->isBot; }
    int myPlayerIndex = 0;
    // The rules controller of the running match; empty once the game scene is gone.
    PortRef<IMiniGame> miniGame;
    bool diceShot = false;
    bool needToKillOpponentToEnterHome = false;

    // Local player and account.
    MyPlayerData myPlayerData;
    std::string nameMy;
    std::string avatarMy;
    std::string avatarMyUrl;
    std::string facebookAvatar;
    bool logged = false;
    std::vector<std::string> friendsIDForStatus;
    std::vector<std::vector<std::string>> friendsStatuses;
    // The device's chat connection; the device owns it and outlives every reader.
    IChat* chatClient = nullptr;

    // Long-lived controllers and windows, set by their owners when created.
    Handle<InitMenuScript> initMenuScript;
    Handle<PlayFabManager> playfabManager;
    Handle<FacebookManager> facebookManager;
    Handle<FacebookFriendsMenu> facebookFriendsMenu;
    Handle<ControlAvatars> controlAvatars;
    Handle<ConnectionLostController> connectionLost;
    Handle<GameObject> myAvatarGameObject;
    Handle<GameObject> myNameGameObject;
    Handle<GameObject> matchPlayerObject;
    Handle<GameObject> backButtonMatchPlayers;
    Handle<GameObject> MatchPlayersCanvas;
    Handle<GameObject> tablesCanvas;
    Handle<Text> coinsTextMenu;
    Handle<Text> coinsTextShop;
    Handle<GameObject> FacebookLinkButton;
    Handle<GameObject> dialog;
    Handle<GameObject> invitationDialog;
    Handle<GameObject> friendButtonMenu;
    Handle<GameObject> smallMenu;

    static std::vector<std::string> emptySlots() { return std::vector<std::string>(3); }
};

}  // namespace ludo
