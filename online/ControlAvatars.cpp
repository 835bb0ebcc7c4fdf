// The matchmaking screen's behaviour.
#include "online/ControlAvatars.h"

#include <algorithm>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Null while no manager is registered, so callers test the result before using it.
PlayFabManager* manager() { return GameManager::Instance().playfabManager.get(); }

}  // namespace

// Both sides of a private room have the type Private, so the type alone can't tell them apart;
// JoinedByID marks the one who came in by code. Both values must be set before reset() runs,
// because the layout of the screen follows from them.
bool ControlAvatars::privateCreator() {
    const GameManager& gm = GameManager::Instance();
    return gm.type == MyGameType::Private && !gm.JoinedByID;
}

void ControlAvatars::start() { GameManager::Instance().controlAvatars = Handle<ControlAvatars>(this); }

// Puts the whole screen into its state for a new search. It reads type, JoinedByID and nameMy, so
// the caller sets those first. The count of seated players is left as it stands.
void ControlAvatars::reset() {
    GameManager& gm = GameManager::Instance();
    // Published here as well: the screen may be prepared before its first frame has run.
    gm.controlAvatars = Handle<ControlAvatars>(this);
    IRealtime* realtime = device().service<IRealtime>();
    bool creator = privateCreator();
    // Only the creator of a private room starts it by hand; quick matches start when full.
    if (startButtonPrivate) {
        startButtonPrivate->setInteractable(false);
        startButtonPrivate->gameObject().setActive(creator);
    }
    // The timeout applied is the StaticStrings value; the logged wording is fixed text and does
    // not follow it.
    if (creator) {
        log("Timeout infinity");
        if (realtime) realtime->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    } else {
        log("Timeout 0.2s");
        if (realtime) realtime->setBackgroundTimeout(StaticStrings::photonDisconnectTimeout);
    }
    // Decides when the table counts as full for both showStatus and PlayerJoined. TwoPlayer is 2
    // whatever the flag says; other types, private rooms included, get 4 with four-player mode on
    // and 2 with it off.
    if (gm.type == MyGameType::TwoPlayer) {
        gm.requiredPlayers = 2;
    } else {
        gm.requiredPlayers = StaticStrings::isFourPlayerModeEnabled ? 4 : 2;
    }
    if (myName) myName->setText(gm.nameMy);
    setShown(RoomIDObject, creator);
    // Replaces the code of an earlier room until updateRoomID delivers the new one.
    if (creator && RoomIDText) RoomIDText->setText("Fetching...");
    setShown(CancelButton, false);
    // A timer left from an earlier search would otherwise fire during this one.
    cancelScheduled("longWait");
    hideLongTimeMessage();
    // A private room has its own Cancel (shown once the room is joined); the quick match's
    // would be a second one beside it.
    setShown(cancelGameButton, gm.type != MyGameType::Private);
    for (std::size_t i = 0; i < 3; ++i) {
        setShown(InviteToJoinButtons[i], creator);
        setShown(OppoAvatar[i], false);
    }
    // Has to follow the loop above, which shows all three invite buttons to a creator. With
    // four-player mode off only slot 0 stays in use.
    if (!StaticStrings::isFourPlayerModeEnabled) {
        for (std::size_t i = 1; i < 3; ++i) {
            setShown(OppoAvatar[i], false);
            setShown(InviteToJoinButtons[i], false);
        }
    }
    setShown(matchPlayersCanvas, true);
    if (gm.requiredPlayers == 2) {
        setShown(OppoProgressBar[1], false);
        setShown(OppoProgressBar[2], false);
    } else {
        // A four-player search after a two-player one needs its indicators back.
        for (auto& bar : OppoProgressBar) setShown(bar, true);
    }
    // Comes last because the title depends on requiredPlayers, which was chosen above.
    showStatus();
}

void ControlAvatars::showStatus() {
    const GameManager& gm = GameManager::Instance();
    // Without the test for zero, an unset table would read as full, since 0 >= 0. With four
    // required, a count of 3 still shows the searching title and 4 shows the starting one.
    const bool full = gm.requiredPlayers > 0 && gm.currentPlayersCount >= gm.requiredPlayers;
    if (statusTitle) statusTitle->setText(full ? StartingTitle : SearchingTitle);
}

void ControlAvatars::setCancelButton() {
    if (GameManager::Instance().type == MyGameType::Private) setShown(CancelButton, true);
}

void ControlAvatars::updateRoomID(const std::string& id) {
    // The code is stored even when the screen has no text for it.
    GameManager::Instance().privateRoomID = id;
    if (RoomIDText) RoomIDText->setText(id);
}

// Seats an opponent whose data is already in the GameManager arrays at this index. Each client
// updates its own count and screen; the last part, which waits on or starts the match, runs on the
// master client only.
void ControlAvatars::PlayerJoined(int index, const std::string& id) {
    GameManager& gm = GameManager::Instance();
    log("PLAYJOINED");
    gm.currentPlayersCount += 1;
    // The player left before its data arrived: the count stays raised, balancing the decrement
    // its departure already made.
    if (std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), id) == gm.opponentsIDs.end()) return;
    // There are three opponent slots, and a negative index would turn into a huge one in the cast
    // below.
    if (index < 0 || index > 2) return;
    auto slot = static_cast<std::size_t>(index);
    if (playerJoin) playerJoin->play();
    cancelScheduled("longWait");
    hideLongTimeMessage();
    setShown(InviteToJoinButtons[slot], false);
    setShown(OppoAvatar[slot], true);
    if (!gm.opponentsAvatars[slot].empty() && OppoAvatarImage[slot])
        OppoAvatarImage[slot]->setPicture(gm.opponentsAvatars[slot]);
    if (OppoName[slot]) OppoName[slot]->setText(gm.opponentsNames[slot]);
    showStatus();
    log("Current players count: " + std::to_string(gm.currentPlayersCount));
    IRealtime* realtime = device().service<IRealtime>();
    PlayFabManager* online = manager();
    // One client alone must drive the match, otherwise every seated player would start it.
    if (!realtime || !realtime->isMasterClient() || !online) return;
    // With four required, an arrival that raises the count from 2 to 3 waits again, and the one
    // that raises it to 4 starts the game.
    if (gm.currentPlayersCount < gm.requiredPlayers) {
        online->WaitForNewPlayer();
        log("INVOKE PLAYJOINED");
    } else {
        online->StartGame();
    }
}

// Undoes PlayerJoined for one slot. The count drops even for an index outside 0 to 2, which has no
// slot to clear.
void ControlAvatars::PlayerDisconnected(int index) {
    GameManager& gm = GameManager::Instance();
    if (playerLeft) playerLeft->play();
    gm.currentPlayersCount -= 1;
    if (index < 0 || index > 2) {
        log("Current players count: " + std::to_string(gm.currentPlayersCount));
        return;
    }
    auto slot = static_cast<std::size_t>(index);
    // With the id gone, a PlayerJoined that arrives late for this player no longer finds it and
    // returns before seating anyone.
    gm.opponentsIDs[slot].clear();
    gm.opponentsNames[slot].clear();
    gm.opponentsAvatars[slot].clear();
    if (privateCreator()) setShown(InviteToJoinButtons[slot], true);
    setShown(OppoAvatar[slot], false);
    if (OppoName[slot]) OppoName[slot]->setText("");
    showStatus();
    log("Current players count: " + std::to_string(gm.currentPlayersCount));
}

// The error text is not shown; the window carries a fixed message.
void ControlAvatars::ShowJoinFailed(const std::string&) { setShown(FailedToJoinRoomWindow, true); }

void ControlAvatars::CancelWaitingForPlayer() {
    // A search still waiting for the lobby must not join a room after the player left.
    if (PlayFabManager* online = manager()) {
        // Pending tasks are cancelled before the room is left, so none of them can open or join
        // another one afterwards.
        online->cancelScheduled(PlayFabManager::JoinOrCreateTask);
        online->cancelScheduled("createRoom");
    }
    if (IRealtime* realtime = device().service<IRealtime>()) realtime->leaveRoom();
    // Back to the menu, whichever side of a private room the player was on: a screen left up
    // would show a dead code and invite buttons.
    setShown(matchPlayersCanvas, false);
}

// Gives up a quick search only if nobody has joined three seconds later. Hiding the button at once
// prevents a second press during that delay.
void ControlAvatars::cancelMatching() {
    setShown(cancelGameButton, false);
    auto me = Handle<ControlAvatars>(this);
    schedule("cancelMatching", 3.0f, [me] {
        if (!me) return;
        IRealtime* realtime = me->device().service<IRealtime>();
        const RealtimeRoom* room = realtime ? realtime->currentRoom() : nullptr;
        // The room's count includes the own player: 2 in the room gives 1 other, and the search
        // goes on; 1 gives 0, and the screen closes. No room also counts as 0.
        int others = room ? room->playerCount() - 1 : 0;
        log("Length: " + std::to_string(others));
        if (others > 0) return;
        if (realtime) {
            realtime->leaveRoom();
            realtime->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
        }
        setShown(me->matchPlayersCanvas, false);
        log("Timeout 2");
        if (PlayFabManager* online = manager()) online->imReady = false;
    });
}

void ControlAvatars::StartGamePrivate() {
    if (PlayFabManager* online = manager()) online->StartGame();
}

void ControlAvatars::CopyText() {
    if (auto* clipboard = device().service<IClipboard>(); clipboard && RoomIDText)
        clipboard->setText(RoomIDText->text());
}

// The result is the first message, a space and the code, then a blank line, then the second
// message, a space and the store address ending in the package name.
std::string ControlAvatars::shareText(const std::string& roomCode) {
    return StaticStrings::SharePrivateLinkMessage + " " + roomCode + "\n\n" +
           StaticStrings::SharePrivateLinkMessage2 + " " + StorePageAddress +
           StaticStrings::AndroidPackageName;
}

void ControlAvatars::ShareCode() {
    if (auto* sheet = device().service<IShareSheet>())
        sheet->share(shareText(RoomIDText ? RoomIDText->text() : std::string()), std::nullopt);
}

void ControlAvatars::showLongTimeMessage() {
    // Does nothing while the screen is closed, so the message is not left switched on for the next
    // time it opens.
    if (gameObject().activeInHierarchy()) setShown(longTimeMessage, true);
}

void ControlAvatars::hideLongTimeMessage() { setShown(longTimeMessage, false); }

void ControlAvatars::roomEntered() {
    // Cancelled before the private-room return as well, so a timer from an earlier quick room
    // can't run on in a private one.
    cancelScheduled("longWait");
    hideLongTimeMessage();
    if (GameManager::Instance().type == MyGameType::Private) return;
    auto me = Handle<ControlAvatars>(this);
    schedule("longWait", LongWaitSeconds, [me] {
        if (!me) return;
        // Everything is checked again when the timer fires, because the room may have been left or
        // an opponent seated in the meantime.
        IRealtime* realtime = me->device().service<IRealtime>();
        const RealtimeRoom* room = realtime ? realtime->currentRoom() : nullptr;
        if (room && GameManager::Instance().currentPlayersCount <= 1) me->showLongTimeMessage();
    });
}

void ControlAvatars::applicationPauseChanged(Device& device, bool paused) {
    // The connection is told first and without needing a screen; only the flush below depends on
    // one being registered.
    if (auto* realtime = device.service<IRealtime>()) realtime->setApplicationPaused(paused);
    // Opened before the instance lookup, so that the lookup and the screen's handler both run in
    // this device's scope.
    Device::Scope scope(device);
    if (auto* screen = GameManager::Instance().controlAvatars.get()) screen->OnApplicationPause(paused);
}

void ControlAvatars::OnApplicationPause(bool paused) {
    if (IRealtime* realtime = device().service<IRealtime>()) realtime->flush();
    log(paused ? "Application pause" : "Application resume");
}

}  // namespace ludo
