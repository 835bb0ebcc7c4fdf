// Realtime connection states, quick matchmaking, the room callbacks shared with private rooms,
// opponent records and pictures, and the start of the game scene.
#include <chrono>
#include <ctime>
#include <utility>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/ControlAvatars.h"
#include "online/MatchKey.h"
#include "online/OnlinePorts.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PictureSource.h"

namespace ludo {

namespace {

// Takes the device from connection to game scene: it tracks the master and lobby state, finds or
// creates a quick-match room, fills the opponent slots and starts the match. Requests wait in
// whenInLobby until both connection flags are set. The room callbacks then read the room's
// properties and give each opponent a slot before fetching the record. The opponent arrays in
// GameManager share one slot index, which every reply carries back with it. An opponent is
// announced to the matchmaking screen only after the name and picture have been dealt with.
constexpr const char* StartGameWithBotsTask = "StartGameWithBots";

std::string nowText() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r fills the caller's own structure, unlike localtime, whose shared result another
    // call could overwrite.
    localtime_r(&now, &local);
    // The format yields 19 characters, as in "2000-01-02 03:04:05", so with the closing zero it
    // fits well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Gives null while no matchmaking screen exists, so callers test the result before using it.
ControlAvatars* matchmakingScreen() { return GameManager::Instance().controlAvatars.get(); }

}  // namespace

// Runs the action once both the master connection and the lobby are there, checking every
// 0.05 s for as long as it takes. A newer request under the same name replaces an older one.
void PlayFabManager::whenInLobby(const std::string& taskName, std::function<void()> action) {
    // Done even when the action can run at once; otherwise an older request under this name would
    // still fire later.
    cancelScheduled(taskName);
    if (isInLobby && isInMaster) {
        action();
        return;
    }
    auto me = self();
    scheduleRepeating(taskName, 0.05f, 0.05f, [me, taskName, action] {
        if (!me || !me->isInLobby || !me->isInMaster) return;
        // The repeating check ends before the action runs, so a request the action makes under the
        // same name is not cancelled by this line.
        me->cancelScheduled(taskName);
        action();
    });
}

// Does nothing outside a room. Closing stops further joins and hiding takes the room out of the
// listing; callers use it when the table is full, when bots take over and when the game starts.
void PlayFabManager::closeRoom() {
    if (IRealtime* r = realtime(); r && r->currentRoom()) {
        r->setRoomOpen(false);
        r->setRoomVisible(false);
    }
}

// --- connection states ------------------------------------------------------------------------

void PlayFabManager::onConnectedToMaster() {
    isInMaster = true;
    log("Connected to master");
    // The lobby can be joined only after the master connection stands. Requests held in
    // whenInLobby go on waiting until onJoinedLobby sets the second flag.
    if (IRealtime* r = realtime()) r->joinLobby();
}

void PlayFabManager::onJoinedLobby() {
    log("Joined lobby");
    isInLobby = true;
}

// Both flags fall together, so whenInLobby holds new requests until the master and lobby callbacks
// have come again.
void PlayFabManager::onLeftLobby() { isInLobby = isInMaster = false; }

void PlayFabManager::onDisconnected(DisconnectCause) { switchUser(); }

// --- quick match ------------------------------------------------------------------------------

// Join a random room with this match key or, when there is none, create one seeded with the
// bots' schedule and the first player: one request, which the service answers in one step, so
// two players pressing Start at the same instant meet instead of each opening a room and each
// getting a bot. What comes back are the callbacks of a join or of a create.
void PlayFabManager::JoinRoomAndStartGame() {
    GameManager& gm = GameManager::Instance();
    std::string key = matchKey(gm.mode, gm.type, gm.payoutCoins);
    RoomProperties expected{{"m", key}};
    RoomOptions options;
    options.lobbyProperties = {"m", "v"};
    // The same key is both the search filter and a property of the room that may be created, so
    // the next player with equal mode, type and payout finds that room.
    options.customProperties["m"] = key;
    // Drawn before it is known whether a room will be created. When an existing room is joined,
    // onJoinedRoom takes the schedule from that room's properties instead.
    options.customProperties["bt"] = generateBotMoves();
    // A seat number counted from zero: for 4 players the draw gives 0 to 3. All devices read it
    // from the room, so they agree on who begins.
    options.customProperties["fp"] = engine().random().rangeInclusive(0, gm.requiredPlayers - 1);
    options.maxPlayers = gm.requiredPlayers;
    log("Create Room: " + std::string(toString(gm.mode)) + std::string(toString(gm.type)) +
        std::to_string(gm.payoutCoins));
    auto me = self();
    // The action uses the handle without a test because whenInLobby either runs it directly or has
    // just tested the same handle.
    whenInLobby(JoinOrCreateTask, [me, expected, options] {
        if (IRealtime* r = me->realtime()) r->joinRandomOrCreateRoom(expected, 0, options);
    });
}

void PlayFabManager::onCreatedRoom() {
    log("OnCreatedRoom");
    GameManager& gm = GameManager::Instance();
    roomOwner = gm.roomOwner = true;
    gm.currentPlayersCount = 1;
    IRealtime* r = realtime();
    // The room may be readable only from the joined callback that follows at once.
    roomIdPending_ = true;
    // showRoomId clears the pending flag, so when the name is readable here the joined callback
    // does not show it a second time.
    if (r && r->currentRoom()) showRoomId(r->currentRoom()->name);
}

void PlayFabManager::showRoomId(const std::string& name) {
    roomIdPending_ = false;
    GameManager& gm = GameManager::Instance();
    if (auto* screen = matchmakingScreen()) screen->updateRoomID(name);
    if (gm.type == MyGameType::Private) gm.privateRoomID = name;
    if (!pendingInvitee_.empty()) {
        // Emptied in the same step as it is read, so an invitation goes out at most once. If the
        // match is not private, the waiting invitee is simply dropped.
        std::string id = std::exchange(pendingInvitee_, {});
        // The invitation carries the payout and the room name around a semicolon: payout 500 and
        // room "abc" give "500;abc".
        if (gm.type == MyGameType::Private) challengeFriend(id, std::to_string(gm.payoutCoins) + ";" + name);
    }
}

void PlayFabManager::onCreateRoomFailed(const ServiceError&) {
    log("Failed to create room");
    CreatePrivateRoom();
}

void PlayFabManager::onJoinedRoom() {
    log("OnJoinedRoom");
    GameManager& gm = GameManager::Instance();
    IRealtime* r = realtime();
    const RealtimeRoom* room = r ? r->currentRoom() : nullptr;
    if (!room) return;
    if (roomIdPending_) showRoomId(room->name);
    const auto& props = room->customProperties;
    if (auto bt = props.find("bt"); bt != props.end()) {
        // The property may hold another type than text, so it is tested before use; a wrong type
        // is treated like an unreadable schedule and the earlier one stays.
        if (auto* text = std::get_if<std::string>(&bt->second)) {
            extractBotMoves(*text);
        } else {
            log("Bot moves unreadable, keeping the previous schedule");
        }
    }
    // Set first so that no value from an earlier match survives when the property is missing or
    // cannot be read.
    gm.firstPlayerInGame = 0;
    if (auto fp = props.find("fp"); fp != props.end()) {
        if (auto* n = std::get_if<int>(&fp->second)) {
            // The property is accepted as a number or as text, so both 2 and "2" lead to seat 2.
            gm.firstPlayerInGame = *n;
        } else if (auto parsed = parseDecimalInt(std::get<std::string>(fp->second))) {
            gm.firstPlayerInGame = *parsed;
        }
    }
    log("Players in room " + std::to_string(room->playerCount()));
    gm.currentPlayersCount = 1;
    if (auto* screen = matchmakingScreen()) {
        screen->setCancelButton();
        screen->roomEntered();
    }
    // Alone in the room: this player counts as owner and starts the countdown to the bots. The
    // player who completes the table closes the room instead, so nobody else can enter.
    if (room->playerCount() == 1) {
        gm.roomOwner = true;
        WaitForNewPlayer();
    } else if (room->playerCount() >= gm.requiredPlayers) {
        closeRoom();
    }
    // The creator stops here; opponents reach that device one by one through onPlayerEnteredRoom.
    // The rest seats the people who were in the room before this player.
    if (roomOwner) return;
    // A quick match joined is under way; a private room's guest keeps his way back.
    if (gm.backButtonMatchPlayers && gm.type != MyGameType::Private) gm.backButtonMatchPlayers->setActive(false);
    // No new test of r is needed, since the room found above came from it.
    int own = r->localActorNumber();
    // Copy: record requests may not run into a changed player list.
    std::vector<RealtimePlayer> others;
    for (const auto& player : room->players)
        if (player.actorNumber != own) others.push_back(player);
    for (const auto& player : others) {
        int slot = GetFirstFreeSlot();
        // The id is written before the record is requested, because it is what marks the slot as
        // taken. With two others present, the first gets slot 0 and the second slot 1; without
        // this both would get slot 0.
        gm.opponentsIDs[static_cast<std::size_t>(slot)] = player.nickName;
        requestOpponentRecord(slot, player.nickName);
    }
}

void PlayFabManager::onPlayerEnteredRoom(const RealtimePlayer& player) {
    // A person has arrived, so the running countdown to the bots is stopped.
    cancelScheduled(StartGameWithBotsTask);
    GameManager& gm = GameManager::Instance();
    log("New player joined " + player.nickName);
    log("Players Count: " + std::to_string(gm.currentPlayersCount));
    IRealtime* r = realtime();
    if (r && r->currentRoom() && r->currentRoom()->playerCount() >= gm.requiredPlayers) closeRoom();
    if (auto* screen = matchmakingScreen(); screen && screen->startButtonPrivate)
        screen->startButtonPrivate->setInteractable(true);
    int slot = GetFirstFreeSlot();
    gm.opponentsIDs[static_cast<std::size_t>(slot)] = player.nickName;
    requestOpponentRecord(slot, player.nickName);
}

int PlayFabManager::GetFirstFreeSlot() const {
    const auto& ids = GameManager::Instance().opponentsIDs;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i].empty()) return static_cast<int>(i);
    return 0;
}

void PlayFabManager::requestOpponentRecord(int slot, const std::string& id) {
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    // Slot and id travel with the request, because replies may come back in a different order than
    // the requests were sent.
    b->getUserData(
        id,
        [me, slot, id](const UserData& record) {
            if (me) me->opponentRecordArrived(record, slot, id);
        },
        [](const ServiceError& error) { log("Get user data error: " + error.message); });
}

void PlayFabManager::opponentRecordArrived(const UserData& record, int slot, const std::string& id) {
    auto logged = record.find("LoggedType");
    if (logged == record.end()) {
        log("ERROR");
        return;
    }
    GameManager& gm = GameManager::Instance();
    auto name = record.find(std::string(MyPlayerData::PlayerName));
    // A Facebook opponent may lack a stored name, since getOpponentData supplies a fallback; for
    // other login types a missing name ends the handling here.
    if (logged->second.value != "Facebook") {
        if (name == record.end()) {
            log("ERROR");
            return;
        }
        gm.opponentsNames[static_cast<std::size_t>(slot)] = name->second.value;
    }
    auto avatar = record.find(std::string(MyPlayerData::AvatarIndexKey));
    bool fbAvatar = avatar != record.end() && avatar->second.value == "fb";
    int avatarIndex = 0;
    // A picture number that is missing or not readable as a number becomes 0, the first entry.
    if (!fbAvatar && avatar != record.end()) avatarIndex = parseDecimalInt(avatar->second.value).value_or(0);
    getOpponentData(record, slot, fbAvatar, avatarIndex, id);
}

void PlayFabManager::getOpponentData(const UserData& data, int index, bool fbAvatar,
                                     int avatarIndex, const std::string& id) {
    GameManager& gm = GameManager::Instance();
    auto slot = static_cast<std::size_t>(index);
    auto name = data.find(std::string(MyPlayerData::PlayerName));
    gm.opponentsNames[slot] = name != data.end() ? name->second.value : "Guest857643";
    auto url = data.find("PlayerAvatarUrl");
    // Both the address and the "fb" mark are needed. With the mark but no address, the opponent
    // gets the table picture for index 0.
    if (url != data.end() && fbAvatar) {
        loadImageOpponent(url->second.value, index, id);
        // loadImageOpponent announces the player itself once the download has ended, so falling
        // through would announce the same opponent twice.
        return;
    }
    log("GET OPPONENT DATA: " + std::to_string(avatarIndex));
    gm.opponentsAvatars[slot] =
        AvatarPictureTable{avatarSprites}.pictureFor(std::to_string(avatarIndex));
    if (auto* screen = matchmakingScreen()) screen->PlayerJoined(index, id);
}

void PlayFabManager::loadImageOpponent(const std::string& url, int index, const std::string& id) {
    auto me = self();
    // Without a picture the opponent still counts: a failed download must not stall the table.
    auto seat = [me, index, id](std::shared_ptr<const Picture> picture) {
        if (!me) return;
        GameManager& gm = GameManager::Instance();
        if (picture) {
            std::string name = "opponent:" + id;
            me->engine().pictures().put(name, std::move(picture));
            // The slot holds the name under which the picture was registered, not the picture. The
            // id keeps the names of different opponents apart: "A1" is stored as "opponent:A1".
            gm.opponentsAvatars[static_cast<std::size_t>(index)] = name;
        } else {
            log("Opponent picture not loaded");
        }
        if (auto* screen = matchmakingScreen()) screen->PlayerJoined(index, id);
    };
    if (auto* pictures = device().service<PictureSource>())
        pictures->fetch(url, seat);
    else
        seat(nullptr);
}

// --- starting ---------------------------------------------------------------------------------

void PlayFabManager::WaitForNewPlayer() {
    IRealtime* r = realtime();
    const GameManager& gm = GameManager::Instance();
    if (!r || !r->isMasterClient() || gm.type == MyGameType::Private) return;
    // A master change during the match must not fill seats with bots: the table is set.
    if (gm.gameSceneStarted) return;
    log("START INVOKE");
    // Cancelling first restarts the full wait, so repeated calls leave a single countdown running.
    cancelScheduled(StartGameWithBotsTask);
    auto me = self();
    schedule(StartGameWithBotsTask, StaticStrings::WaitTimeUntilStartWithBots, [me] {
        if (me) me->StartGameWithBots();
    });
}

void PlayFabManager::StartGame() {
    closeRoom();
    cancelScheduled(StartGameWithBotsTask);
    auto me = self();
    schedule("startGameScene", 3.0f, [me] {
        if (me) me->startGameScene();
    });
}

void PlayFabManager::startGameScene() {
    GameManager& gm = GameManager::Instance();
    bool isPrivate = gm.type == MyGameType::Private;
    IRealtime* r = realtime();
    // Players may have left during the 3 seconds since StartGame, so the count is checked again. A
    // private match starts with whoever is there; a quick match that is short goes back to
    // waiting, on the master's device.
    if (gm.currentPlayersCount >= gm.requiredPlayers || isPrivate) {
        LoadGameScene();
        if (r) r->raiseEvent(code(isPrivate ? EnumPhoton::BeginPrivateGame : EnumPhoton::StartGame), {});
    } else if (r && r->isMasterClient()) {
        WaitForNewPlayer();
    }
}

void PlayFabManager::LoadGameScene() {
    GameManager& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    // The scene can be asked for twice, by this device's own start and by another player's start
    // event; only the first request loads it.
    if (gm.gameSceneStarted) return;
    engine().loadScene(gm.GameScene);
    gm.gameSceneStarted = true;
}

void PlayFabManager::OnEvent(int eventcode, const EventPayload&, int senderid) {
    // Keeps the lowest byte, so a code that arrives as a negative signed byte still matches: -56
    // becomes 200.
    int c = eventcode & 0xFF;
    log("Received event: " + std::to_string(c) + " Sender ID: " + std::to_string(senderid));
    switch (c) {
        case code(EnumPhoton::BeginPrivateGame):
        case code(EnumPhoton::StartGame):
            LoadGameScene();
            break;
        case code(EnumPhoton::StartWithBots): {
            IRealtime* r = realtime();
            // The sender is already seating bots in AddBots, which raised this event. The other
            // devices go through LoadBots, where a device that is not master seats its bots
            // without the 3-second delay.
            if (!r || senderid != r->localActorNumber()) LoadBots();
            break;
        }
        case code(EnumPhoton::ReadyToPlay):
            GameManager::Instance().readyPlayersCount += 1;
            GameManager::Instance().readyActorNumbers.push_back(senderid);
            break;
        default:
            break;
    }
}

// --- room changes -----------------------------------------------------------------------------

void PlayFabManager::onMasterClientSwitched(const RealtimePlayer& newMaster) {
    GameManager& gm = GameManager::Instance();
    IRealtime* r = realtime();
    // A private room ends when its master changes, and each remaining player leaves. In a quick
    // match the new master takes over the countdown, because only the master's device runs it.
    if (auto* screen = matchmakingScreen(); screen && gm.type == MyGameType::Private) {
        if (r) r->leaveRoom();
        screen->ShowJoinFailed("Room closed");
    } else if (r && newMaster.nickName == r->nickName()) {
        log("Im new master client");
        WaitForNewPlayer();
    }
}

void PlayFabManager::onPlayerLeftRoom(const RealtimePlayer& player) {
    GameManager& gm = GameManager::Instance();
    gm.invitationID.clear();
    auto* screen = matchmakingScreen();
    if (!screen) return;
    log("PLAYER DISCONNECTED " + player.nickName);
    IRealtime* r = realtime();
    int remaining = r && r->currentRoom() ? r->currentRoom()->playerCount() : 0;
    if (screen->startButtonPrivate) screen->startButtonPrivate->setInteractable(remaining >= 2);
    int slot = -1;
    // An empty id marks a free slot, so a player without a nickname must not be compared or a free
    // slot would match. If nobody matches, -1 is passed on.
    for (std::size_t i = 0; i < gm.opponentsIDs.size() && slot < 0; ++i)
        if (!player.nickName.empty() && gm.opponentsIDs[i] == player.nickName) slot = static_cast<int>(i);
    screen->PlayerDisconnected(slot);
}

void PlayFabManager::onJoinRoomFailed(const ServiceError& error) {
    log("Failed to join room");
    GameManager& gm = GameManager::Instance();
    // A private room was chosen by the player, so the failure is shown. A quick match has no
    // particular room to insist on and simply searches again.
    if (gm.type == MyGameType::Private) {
        if (auto* screen = matchmakingScreen()) screen->ShowJoinFailed(error.message);
        return;
    }
    if (auto* signIn = OnlinePorts::current().signIn.get()) {
        signIn->startRandomGame();
    } else {
        JoinRoomAndStartGame();
    }
}

void PlayFabManager::onLeftRoom() {
    log("OnLeftRoom called");
    pendingInvitee_.clear();
    // A bot still on its way to a seat of the room just left would sit at the next search's
    // table, which then never starts.
    stopBotSeating();
    cancelScheduled(StartGameWithBotsTask);
    GameManager& gm = GameManager::Instance();
    // Both owner flags are cleared; if the member stayed set, onJoinedRoom would return early in
    // the next room and skip seating the players already there.
    roomOwner = gm.roomOwner = false;
    gm.resetAllData();
}

void PlayFabManager::onRoomPropertiesUpdate(const RoomProperties& changed) {
    log("Custom properties changed: " + nowText());
    // With checked dice the service replaces the creator's bot dice with its own draw when the
    // match starts, so every device plays the bots from the schedule nobody chose.
    if (auto bt = changed.find("bt"); bt != changed.end())
        if (auto* text = std::get_if<std::string>(&bt->second)) extractBotMoves(*text);
}

}  // namespace ludo
