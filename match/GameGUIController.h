// The match controller of the game scene: turns what matchmaking left in the shared state into a
// running match (player order, seats, prizes, the start wait), runs the turn cycle and the turn
// timers, handles departures, records finishes and prizes, and shows chat bubbles and player
// information. It hears the match events 172, 175 to 178 and the room's departure callbacks.
//
// Every device runs the whole match; a device acts on a peer's event only when the realtime
// service says it came from the device entitled to send it (see OnEvent).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/PlayerObject.h"
#include "match/SeatingRules.h"
#include "match/TurnOrderedEvents.h"
#include "platform/Realtime.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "rules/IGameGUIController.h"

namespace ludo {

class AudioSource;
class Button;
class ChatWindowController;
class LudoGameController;
class FriendRequestDialog;
class GameDiceController;
class DiceVerifyWindow;
class GameFinishWindowController;
class GameObject;
class Image;
class PlayerAvatarController;
class PlayerInfoController;
class Text;
class UpdatePlayerTimer;

// One seat's list of scene objects (its pawns, or the pictures coloured with its colour).
struct MultiDimensionalGameObject {
    std::vector<Handle<GameObject>> objectsArray;
};

class GameGUIController : public Component, public IGameGUIController, public IRealtimeListener {
public:
    static constexpr const char* ObjectName = "GameGUI";
    // Seconds the start waits for a seated person's device to announce itself.
    static constexpr float ReadyTimeout = 30.0f;

    // --- match state ---------------------------------------------------------------------
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    std::vector<std::string> PlayersIDs;
    std::vector<std::string> names;
    std::vector<std::string> avatars;
    std::string myId;
    int myIndex = 0;
    int currentPlayerIndex = 0;
    int ActivePlayersInRoom = 0;
    int requiredToStart = 0;
    bool AllPlayersReady = false;
    int firstPlacePrize = 0;
    int secondPlacePrize = 0;
    std::vector<std::shared_ptr<PlayerObject>> playersFinished;
    bool iFinished = false;
    bool FinishWindowActive = false;
    std::vector<std::string> emojiSprites;
    bool SecondPlayerOnDiagonal = true;
    seating::Colour colorRed = seating::colorRed;
    seating::Colour colorBlue = seating::colorBlue;
    seating::Colour colorYellow = seating::colorYellow;
    seating::Colour colorGreen = seating::colorGreen;
    std::string CurrentPlayerID;
    // The board orientation drawn at setup (0..3); cosmetic, differs between devices.
    int orientation = 0;

    // --- scene, per seat 0..3 --------------------------------------------------------------
    Handle<GameObject> reconnectingNotice;  // this device is taking its seat back
    std::array<Handle<GameObject>, 4> Players;  // avatar frames (PlayerAvatarController)
    std::array<Handle<GameObject>, 4> PlayersTimers;
    std::array<Handle<GameObject>, 4> PlayersChatBubbles;
    std::array<Handle<GameObject>, 4> PlayersChatBubblesText;
    std::array<Handle<GameObject>, 4> PlayersChatBubblesImage;
    std::array<Handle<GameDiceController>, 4> PlayersDices;
    std::array<MultiDimensionalGameObject, 4> PlayersPawns;
    std::array<Handle<GameObject>, 4> HomeLockObjects;
    std::array<Handle<Button>, 4> PlayersAvatarsButton;
    std::array<Handle<Image>, 4> diceBackgrounds;
    std::array<std::vector<Handle<Image>>, 4> seatSquares;  // start square and home column, by seat
    std::array<MultiDimensionalGameObject, 4> playersPawnsColors;
    std::array<MultiDimensionalGameObject, 4> playersPawnsMultiple;
    // Shape marks that follow the seat's colour (the seat frame's badge; pawns carry their own).
    std::array<MultiDimensionalGameObject, 4> seatShapes;
    std::vector<Handle<GameObject>> ActivePlayers;

    // --- scene, single objects -------------------------------------------------------------
    Handle<GameObject> ludoBoard;
    Handle<GameObject> firstPrizeObject;
    Handle<GameObject> SecondPrizeObject;
    Handle<Text> firstPrizeText;
    Handle<Text> secondPrizeText;
    Handle<AudioSource> oppoTurnSource;
    Handle<AudioSource> myTurnSource;
    Handle<AudioSource> WinSound;
    Handle<GameFinishWindowController> GameFinishWindow;
    Handle<DiceVerifyWindow> diceVerifyWindow;
    Handle<GameObject> TIPButtonObject;
    Handle<GameObject> TIPObject;
    Handle<GameObject> ChatWindow;
    Handle<ChatWindowController> ChatWindowControl;
    Handle<GameObject> ChatButton;
    Handle<PlayerInfoController> PlayerInfoWindow;
    Handle<GameObject> addedFriendWindow;
    Handle<FriendRequestDialog> invitiationDialog;

    // --- lifecycle -------------------------------------------------------------------------
    void onCreated() override;
    void start() override;  // the match setup
    void update() override;  // releases held events whose turn has come
    void onDestroy() override;

    // --- events ----------------------------------------------------------------------------
    void OnEvent(const RealtimeEvent& event);

    // --- turn cycle ------------------------------------------------------------------------
    void SetTurn();
    void SetMyTurn();
    void SetOpponentTurn();
    void BotTurn();
    void setCurrentPlayerIndex(int current);
    int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
    void SendFinishTurn() override;
    void BotDelay();
    void StartTimer();
    void PauseTimers() override;
    void restartTimer() override;
    void StopTimers();
    void playMyTurnSound() override;

    // --- departures ------------------------------------------------------------------------
    void onPlayerLeftRoom(const RealtimePlayer& player) override;
    void onPlayerEnteredRoom(const RealtimePlayer& player) override;
    void onPlayerReconnecting(const RealtimePlayer& player) override;
    void onPlayerReconnected(const RealtimePlayer& player) override;
    void onReconnecting() override;
    void onReconnected() override;
    // Who plays a seat while its player's connection is cut (see GameGUIControllerHeldSeats).
    bool playsSeatHere(int playerIndex, bool localSeat) const override;
    int turnsBegun() const override { return turnsBegun_; }
    bool seatPlayedHere(int playerIndex) const;
    // The die a seat's turn timer rolls when time runs low, if this device plays that seat.
    GameDiceController* dieToPlay(const UpdatePlayerTimer& timer) const;
    void setPlayerDisconnected(int i);
    void LeaveGame(bool finishWindow);
    // The LEAVE button: while the local player still plays, leaving forfeits his fee, so the
    // confirmation (leaveDialog) asks first; otherwise it is LeaveGame(false) at once.
    void askLeaveGame();
    Handle<GameObject> leaveDialog;

    // --- finish ----------------------------------------------------------------------------
    void FinishedGame() override;
    void SetFinishGame(const std::string& id, bool me);
    // `announce`: this device played the finishing turn and tells the others.
    void SetFinishGame(const std::string& id, bool me, bool announce);
    int GetPlayerPosition(const std::string& id) const;
    void CheckPlayersIfShouldFinishGame();
    bool CheckIfOtherPlayerIsBot();
    void AddBotToListOfWinners();
    void StopAndFinishGame();
    void ShowGameFinishWindow();
    void TIPButton();
    void ShareScreenShot();
    // Opens the verify view of this match's dice: the service's draws, or a word that they were
    // drawn on this device (offline) or not checked (a device in the room does not know them).
    void ShowDiceCheck();

    // --- chat and player information -------------------------------------------------------
    void ShowHideChatWindow();
    void ButtonClick(const std::string& id);
    void AddFriendButtonClick();
    // Sends a phrase / an emoji to the others (nothing in offline mode or outside a room).
    void sendChatMessage(const std::string& text);
    void sendChatEmoji(int index);

    // The rules controller's subscription to the board events, which reach it through this
    // controller in turn order.
    void setRulesEventHandler(std::function<void(const RealtimeEvent&)> handler) {
        rulesHandler_ = std::move(handler);
    }

    // --- queries for tests and tools -------------------------------------------------------
    // Told of every turn start, before anything of the new turn runs: every device sees the
    // same board at that point, which is what tools compare.
    std::function<void(int player)> turnStartObserver;
    PlayerAvatarController* frameOf(int playerIndex) const;
    int seatOf(int playerIndex) const;
    bool isPlaying(int playerIndex) const;
    const std::vector<int>& seats() const { return seatOf_; }
    // Whose device plays the seat at this device's point of the turn cycle (a person's id).
    std::string seatPlayer(int playerIndex) const {
        return playerIndex >= 0 && playerIndex < static_cast<int>(seatPlayerNow_.size()) ? seatPlayerNow_[playerIndex] : "";
    }

private:
    void setupMatch();
    void buildPlayerList();
    void seatPlayers();
    void applyOrientation(int f);
    void chargeTable();
    void showPrizes();
    void markPlayersAlreadyGone();
    void waitForPlayersToStart();
    // A person seated in the room whose device never announced itself after ReadyTimeout
    // seconds holds everyone: he is treated as departed.
    void dropPlayersNeverReady();
    // The player info offers no add-friend for a friend already (or in an offline match).
    void offerFriendship(const std::string& id);
    void payPrize(int place);

    void installOrderedEvents();
    bool mayRelease(int player, const TurnOrderedEvents::Item& item) const;
    void release(int player, const TurnOrderedEvents::Item& item);
    void dispatchNow(const RealtimeEvent& event);
    // Whether another person's device (besides this one and `except`) is still in the room.
    bool othersInRoom(int except) const;
    void departed(const std::string& nick);
    void handleNextPlayerTurn(const RealtimeEvent& event);
    void handleChat(const RealtimeEvent& event, bool emoji);
    void handleAddFriend(const RealtimeEvent& event);
    void handleFinishedGame(const RealtimeEvent& event);
    // The nick name of the actor that sent an event, as the room has told us; empty if unknown.
    std::string senderNick(int actor);
    void learnRoomMembers();

    // Runs an action once the board is at rest: a peer's turn end, finish or departure then
    // lands after the moves that came before it, whatever the walks' pace on this device.
    void afterBoard(std::function<void()> action);

    IRealtime* realtime() const;
    bool inRoom() const;
    void raise(int code, EventPayload payload);
    UpdatePlayerTimer* timerOf(int playerIndex) const;
    std::string localNick() const;

    // Seats of players whose connection is cut (GameGUIControllerHeldSeats.cpp).
    void initSeatPlayers();
    // The seat a turn event speaks for, or -1 when its payload does not say.
    int seatOfTurnEvent(const RealtimeEvent& event) const;
    // Whether the seat's player of the moment sent it; a stand-in's event is then relabelled as
    // the seat's own, so the handlers judge it like his.
    bool acceptTurnEvent(int seat, RealtimeEvent& event);
    void seatTakenOver(const std::string& nick, bool departed);
    void changeSeatPlayer(int seat, const std::string& player);
    void handleSeatReturned(const RealtimeEvent& event);
    void releaseSeatChange(int seat, const std::string& player);
    void pushDeparture(int index);
    // A departed player's seat played by a stand-in: true when the stand-in places the
    // departure (this device tells the others, or waits for the stand-in to).
    bool seatLeavesWithStandIn(int index);
    void handleSeatDeparted(const RealtimeEvent& event);
    void handBackSeats();
    int standInFor(int seat, const std::string& cutNick) const;
    int actorOf(const std::string& nick);
    bool turnRuns(int seat) const;

    Handle<LudoGameController> rules_;
    // Per player: who plays the seat as the room's stream has it (events are judged by it
    // when they arrive), and who plays it at this device's point of the turn cycle (which
    // decides what this device does); both change in stream order, the second in turn order.
    std::vector<std::string> seatPlayer_;
    std::vector<std::string> seatPlayerNow_;
    std::vector<bool> reachable_;  // in the room with a live connection, as the stream has it
    std::vector<bool> gone_;       // left the room, as the stream has it
    bool cut_ = false;             // this device's own connection is cut: it plays nothing
    int standInRelease_ = -1;      // the seat whose stand-in's roll or move is being released
    bool lostTurnEvents_ = false;  // turn events of ours the service did not get before the cut
    std::unique_ptr<TurnOrderedEvents> ordered_;
    std::function<void(const RealtimeEvent&)> rulesHandler_;
    // Per player: turns started here, and the turn in which his turn end was released.
    std::vector<int> turnsStarted_;
    int turnsBegun_ = 0;  // every turn of the match, whoever's
    std::vector<int> turnEndedAt_;
    std::vector<int> seatOf_;
    std::map<int, std::string> actorNicks_;
    int eventHandlerId_ = 0;
    bool listening_ = false;
    bool setupDone_ = false;
    bool readyTimeoutArmed_ = false;
};

}  // namespace ludo
