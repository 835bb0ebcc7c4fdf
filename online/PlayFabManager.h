// The one online manager of a device: the backend account and login, the realtime connection
// and matchmaking, bot fill-in, private rooms and invitations, the chat connection and friends,
// and the coin and item updates of the local record. It lives on the scene object
// "PlayFabManager", is created with the login scene and kept across every later scene load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/MyPlayerData.h"
#include "platform/Backend.h"
#include "platform/Chat.h"
#include "platform/Realtime.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace ludo {

class Engine;
class GameObject;
class InputField;
class Text;

class PlayFabManager : public Component, public IRealtimeListener, public IChatListener {
public:
    static constexpr const char* ObjectName = "PlayFabManager";
    static constexpr const char* GameVersion = "1.4";
    static constexpr const char* InvitationsChannel = "invitationsChannel";
    // The quick match's pending join-or-create while the lobby is not there yet.
    static constexpr const char* JoinOrCreateTask = "joinOrCreateRoom";

    // Creates the manager's scene object in the engine (what the login scene's layout does).
    static PlayFabManager& createIn(Engine& engine);

    // --- state ---------------------------------------------------------------------------------
    std::vector<std::string> avatarSprites;  // the avatar picture table (picture names)
    std::string PlayFabId;
    std::string authToken;  // realtime token, also used for chat; never logged
    std::string _playfabUserId;
    bool roomOwner = false;
    IChat* chatClient = nullptr;  // the device's chat connection, once connecting
    bool isInMaster = false;
    bool isInLobby = false;
    bool imReady = false;

    // Login dialog references, set by the login screen.
    Handle<InputField> loginEmail;
    Handle<InputField> loginPassword;
    Handle<GameObject> loginInvalidEmailorPassword;
    Handle<GameObject> loginCanvas;
    Handle<InputField> regiterEmail;
    Handle<InputField> registerPassword;
    Handle<InputField> registerNickname;
    Handle<Text> registerInvalidInput;
    Handle<GameObject> registerCanvas;
    Handle<InputField> resetPasswordEmail;
    Handle<Text> resetPasswordInformationText;
    Handle<InputField> resetCode;
    Handle<InputField> resetNewPassword;

    // The social sign-in's access token, handed in by the sign-in helper before it calls
    // LoginWithFacebook or LinkFacebookAccount. Never logged.
    void setSocialAccessToken(std::string token) { socialAccessToken_ = std::move(token); }

    // --- lifecycle -----------------------------------------------------------------------------
    void onCreated() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // --- accounts and login --------------------------------------------------------------------
    void Login();
    void LoginWithEmailAccount();
    void RegisterNewAccountWithID();
    void resetPassword();
    // Sets the new password with the code of the recovery mail (the reset dialog's second half).
    void redeemResetCode();
    void LoginWithFacebook();
    void LinkFacebookAccount();
    void CheckIfFirstTitleLogin(const std::string& id, bool fb);
    void setInitNewAccountData(bool fb);
    void GetPhotonToken();
    void getPlayerDataRequest();
    void switchUser();
    void destroy();

    // --- realtime and quick matchmaking --------------------------------------------------------
    void JoinRoomAndStartGame();
    void WaitForNewPlayer();
    void StartGame();
    void startGameScene();
    void LoadGameScene();
    int GetFirstFreeSlot() const;
    void getOpponentData(const UserData& data, int index, bool fbAvatar, int avatarIndex,
                         const std::string& id);
    void loadImageOpponent(const std::string& url, int index, const std::string& id);
    // An opponent's record has arrived for the slot taken when it was requested.
    void opponentRecordArrived(const UserData& record, int slot, const std::string& id);
    void OnEvent(int eventcode, const EventPayload& content, int senderid);

    // --- bots ----------------------------------------------------------------------------------
    std::string generateBotMoves();
    void extractBotMoves(std::string_view data);
    void StartGameWithBots();
    void LoadBots();
    void AddBots();
    Routine AddBot(int i);
    // Seats an offline match of `players`: bots in every free seat, a bot schedule and a first
    // player drawn on this device. No room is involved.
    void prepareOfflineMatch(int players);

    // --- private rooms and invitations ---------------------------------------------------------
    void CreatePrivateRoom();
    void challengeFriend(const std::string& id, const std::string& message);
    // Invites a friend into this player's private room; with none open, the room is created
    // first at the current stake and the invitation leaves once its code is known.
    void inviteFriend(const std::string& id);
    // Joining a private room by its code (the code dialog or an accepted invitation).
    void joinPrivateRoom(const std::string& code);
    // The stake of a private room, looked up by its exact code (codes are never listed).
    void findPrivateRoomStake(const std::string& code, std::function<void(int stake)> onFound,
                              std::function<void(const ServiceError&)> onError);

    // --- chat and friends ----------------------------------------------------------------------
    void connectToChat();
    void GetPlayfabFriends();

    // --- coins and bought items ----------------------------------------------------------------
    void addCoinsRequest(int count);
    void updateBoughtChats(int index);
    void UpdateBoughtEmojis(int index);

    // Seconds until the next chat reconnection after n consecutive failures (0 for the first).
    static float chatReconnectDelay(int failures);

    // --- realtime callbacks --------------------------------------------------------------------
    void onConnectedToMaster() override;
    void onJoinedLobby() override;
    void onLeftLobby() override;
    void onCreatedRoom() override;
    void onCreateRoomFailed(const ServiceError& error) override;
    void onJoinedRoom() override;
    void onJoinRoomFailed(const ServiceError& error) override;
    void onPlayerEnteredRoom(const RealtimePlayer& player) override;
    void onPlayerLeftRoom(const RealtimePlayer& player) override;
    void onMasterClientSwitched(const RealtimePlayer& newMaster) override;
    void onLeftRoom() override;
    void onRoomPropertiesUpdate(const RoomProperties& changed) override;
    void onDisconnected(DisconnectCause cause) override;

    // --- chat callbacks ------------------------------------------------------------------------
    void onConnected() override;
    void onDisconnected() override;
    void onSubscribed(const std::vector<std::string>& channels,
                      const std::vector<bool>& results) override;
    void onStatusUpdate(const std::string& user, int status, bool gotMessage,
                        const std::string& message) override;
    void onPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channelName) override;

private:
    IBackend* backend() const;
    IRealtime* realtime() const;
    Handle<PlayFabManager> self() { return Handle<PlayFabManager>(this); }

    void whenInLobby(const std::string& taskName, std::function<void()> action);
    void closeRoom();
    void updateTitleDisplayName();
    void afterLogin(const LoginResult& result);
    void showConnectionLost();
    void requestOpponentRecord(int slot, const std::string& id);
    void startWaitForMenu();
    void showRoomId(const std::string& name);

    std::string socialAccessToken_;
    int eventHandlerId_ = 0;
    bool realtimeListening_ = false;
    bool chatListening_ = false;
    int chatFailures_ = 0;
    bool roomIdPending_ = false;
    // The bot seatings under way in the current room; stopped when the room is left.
    std::vector<RoutineId> botSeatings_;
    // A friend to invite once the private room being created has its code.
    std::string pendingInvitee_;
    void stopBotSeating();
};

}  // namespace ludo
