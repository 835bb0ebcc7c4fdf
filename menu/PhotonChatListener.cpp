// Answering a private-room invitation.
#include "menu/PhotonChatListener.h"

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "menu/FacebookManager.h"
#include "menu/InitMenuScript.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "base/Log.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Carries one private-room invitation from its arrival to the join of the friend's room.
// showInvitationDialog keeps the room name and stake in the listener, hideDialog copies the stake
// into GameManager once the answer is "accepted", and JoinRoom checks the balance and joins. A
// player who is already in a room takes a detour: that room is left first, and onConnectedToMaster
// finishes the join from the kept values. The flags leftRoom and Joined tie the two halves
// together.
void matchPlayer() {
    GameManager& gm = GameManager::Instance();
    if (!gm.matchPlayerObject) return;
    if (auto* me = gm.matchPlayerObject->getComponent<SetMyData>()) me->MatchPlayer();
}

}  // namespace

void PhotonChatListener::onCreated() {
    if (IRealtime* realtime = device().service<IRealtime>()) {
        realtime->addListener(*this);
        listening_ = true;
    }
    // Registered at once: an invitation may arrive before the first frame of the menu.
    OnlinePorts::current().invitationDialog.set(this);
}

void PhotonChatListener::start() {
    GameManager::Instance().invitationDialog = gameObject().handle();
    OnlinePorts::current().invitationDialog.set(this);
    if (!animator && window) animator = Handle<Animator>(window->getComponent<Animator>());
}

void PhotonChatListener::onDestroy() {
    // listening_ is true only after onCreated found a realtime service, so a listener that was
    // never added is not removed.
    if (!listening_) return;
    if (IRealtime* realtime = device().service<IRealtime>()) realtime->removeListener(*this);
    listening_ = false;
}

void PhotonChatListener::play(const char* clip) {
    if (!animator && window) animator = Handle<Animator>(window->getComponent<Animator>());
    if (animator) {
        animator->gameObject().setActive(true);
        animator->gameObject().setAsLastSibling();
        animator->play(clip);
    }
}

void PhotonChatListener::showInvitationDialog(int, const std::string& name, const std::string& id,
                                              const std::string& room, int) {
    // The key holds the inverse of the settings switch: any value but 0 drops the invitation
    // before the fields change. With nothing stored it reads as 0 and the dialog shows.
    if (device().preferences().getInt(StaticStrings::PrivateRoomKey, 0) != 0) {
        log("Invitations OFF");
        return;
    }
    // Both flags start over with each invitation; a Joined left true by an earlier one would keep
    // onConnectedToMaster from joining this room.
    leftRoom = false;
    Joined = false;
    // The online manager hands the stake over as the invitation's text field.
    stake = parseDecimalInt(id).value_or(0);
    if (payoutCoinsText) payoutCoinsText->setText(std::to_string(stake));
    setShown(rejectButton, true);
    setShown(acceptButton, true);
    setShown(okButton, false);
    senderID = id;
    roomName = room;
    type = "invited";
    if (text) text->setText(name + " invite you to private room.");
    play("InvitationDialogShow");
}

void PhotonChatListener::hideDialog(const std::string& a) {
    GameManager& gm = GameManager::Instance();
    // Only an accepted invitation changes the match being set up; a rejected one leaves the
    // player's table, type and fee as they were.
    if (a == "accepted") {
        gm.type = MyGameType::Private;
        gm.JoinedByID = true;
        gm.payoutCoins = stake;
        IRealtime* realtime = device().service<IRealtime>();
        if (realtime && realtime->isInRoom()) {
            // Set before leaving, so that onConnectedToMaster can tell this departure from an
            // ordinary connection and knows a join is still owed.
            leftRoom = true;
            realtime->leaveRoom();
        } else {
            JoinRoom(a);
        }
    }
    play("InvitationDialogHide");
}

void PhotonChatListener::JoinRoom(const std::string& a) {
    if (a != "accepted") return;
    log("Trying to join room: " + roomName);
    GameManager& gm = GameManager::Instance();
    auto coins = gm.myPlayerData.coinsFor("Invitation join");
    if (!coins) return;
    // gm.payoutCoins must already hold the stake, which hideDialog and onConnectedToMaster both
    // see to. With a stake of 500, a balance of 500 passes and 499 is turned away before the join
    // is requested.
    if (*coins < gm.payoutCoins) {
        InitMenuScript::showNotEnoughCoins(InitMenuScript::ShortOf::TableFee);
        return;
    }
    if (IRealtime* realtime = device().service<IRealtime>()) realtime->joinRoom(roomName);
    // An accepted invitation ends up here, since both routes to this method set Private and
    // JoinedByID first.
    if (gm.type == MyGameType::Private && gm.JoinedByID) {
        log("Joined by id!");
        matchPlayer();
    } else if (gm.type == MyGameType::Private) {
        log("Joined and created");
        if (auto* online = gm.playfabManager.get()) online->CreatePrivateRoom();
        matchPlayer();
    } else if (auto* signIn = OnlinePorts::current().signIn.get()) {
        signIn->startRandomGame();
    } else {
        startQuickGameNow();
    }
}

void PhotonChatListener::onConnectedToMaster() {
    // Each master connection arrives here, but only one that follows leaving a room for an
    // invitation joins. Joined is set after the attempt whatever its outcome, so later connections
    // don't repeat it.
    if (!Joined && leftRoom) {
        // Leaving the room cleared the shared state (fee, type); the accepted invitation's own
        // values still hold.
        GameManager& gm = GameManager::Instance();
        gm.type = MyGameType::Private;
        gm.JoinedByID = true;
        gm.payoutCoins = stake;
        JoinRoom("accepted");
        Joined = true;
    }
}

}  // namespace ludo
