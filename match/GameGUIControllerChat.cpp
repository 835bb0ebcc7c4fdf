// Match controller: chat bubbles, player information and friend requests.
#include <string>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "match/ChatWindowController.h"
#include "match/FriendRequestDialog.h"
#include "match/GameGUIController.h"
#include "match/MatchEvents.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "platform/Backend.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

// Serves both chat codes: the payload is parsed into a sender and either a text or an emoji index,
// and the bubble goes to the seat whose id is that sender. A payload that does not parse is logged
// and dropped, and a sender with no seat in playerObjects shows nothing.
void GameGUIController::handleChat(const RealtimeEvent& event, bool emoji) {
    std::string sender, text;
    int index = 0;
    if (emoji) {
        auto e = events::parseChatEmoji(event.payload);
        if (!e) {
            log("Ignored event 176: bad payload");
            return;
        }
        sender = e->senderId;
        index = e->emojiIndex;
    } else {
        auto m = events::parseChatMessage(event.payload);
        if (!m) {
            log("Ignored event 175: bad payload");
            return;
        }
        sender = m->senderId;
        text = m->message;
    }
    // The payload names its own sender, so the name is held against the nick of the actor that
    // really sent the event. Without this a peer could put words over another player's seat.
    if (senderNick(event.sender) != sender) {
        log("Ignored event " + std::to_string(event.code) + ": sender is not " + sender);
        return;
    }
    for (auto& p : playerObjects) {
        if (p->id != sender) continue;
        if (emoji) {
            // The index comes from a peer and may not fit this device's emojiSprites. A negative
            // result passes an empty picture name instead of indexing the list.
            const int i = events::clampEmojiIndex(index, static_cast<int>(emojiSprites.size()));
            showBubblePicture(p->ChatBubble.get(), p->ChatBubbleText.get(), p->ChatbubbleImage.get(),
                              i < 0 ? std::string() : emojiSprites[i]);
        } else {
            showBubbleText(p->ChatBubble.get(), p->ChatBubbleText.get(), p->ChatbubbleImage.get(), text);
        }
    }
}

void GameGUIController::handleAddFriend(const RealtimeEvent& event) {
    // Any stored value but 0 turns requests off, before the payload is even parsed.
    if (device().preferences().getInt(StaticStrings::FriendsRequestesKey) != 0) {
        log("Invitations OFF");
        return;
    }
    auto req = events::parseAddFriend(event.payload);
    if (!req) {
        log("Ignored event 177: bad payload");
        return;
    }
    if (senderNick(event.sender) != req->senderId) {
        log("Ignored event 177: sender is not " + req->senderId);
        return;
    }
    // The request is meant for one player; on anyone else's device it ends here without a log
    // line.
    if (req->addedId != myId) return;
    if (invitiationDialog) invitiationDialog->showFriendRequest(req->senderId, req->senderName);
}

// myId travels in the payload because handleChat compares it with the sender's nick on arrival.
void GameGUIController::sendChatMessage(const std::string& text) {
    if (GameManager::Instance().offlineMode) return;
    raise(code(EnumPhoton::SendChatMessage), events::encode(events::ChatMessage{text, myId}));
}

// Only the index is sent and each receiver looks it up in its own emojiSprites, so the list must
// have the same order on every device.
void GameGUIController::sendChatEmoji(int index) {
    if (GameManager::Instance().offlineMode) return;
    raise(code(EnumPhoton::SendChatEmojiMessage), events::encode(events::ChatEmoji{index, myId}));
}

void GameGUIController::ShowHideChatWindow() {
    if (!ChatWindow) return;
    const bool open = ChatWindow->activeSelf();
    ChatWindow->setActive(!open);
    // open is the state before the toggle: a window that was open is now closed, so the button
    // offers CHAT again.
    if (ChatWindowControl) ChatWindowControl->setButtonLabel(open ? "CHAT" : "X");
}

void GameGUIController::ButtonClick(const std::string& id) {
    int index = GetPlayerPosition(id);
    if (index < 0) index = 0;
    // Set before offerFriendship, whose late answer is checked against it; AddFriendButtonClick
    // also takes its target from here.
    CurrentPlayerID = id;
    if (!isPlaying(index)) return;
    if (!PlayerInfoWindow || index >= static_cast<int>(playerObjects.size())) return;
    const auto& p = *playerObjects[index];
    PlayerInfoWindow->ShowPlayerInfo(p.avatar, p.name, p.data, p.id);
    offerFriendship(p.id);
}

// Only ever hides the button. For a bot, a player not in the friends list or a failed request it
// is left as it was.
void GameGUIController::offerFriendship(const std::string& id) {
    auto hideButton = [](PlayerInfoController* info) {
        if (info && info->addFriendButton) info->addFriendButton->setActive(false);
    };
    if (GameManager::Instance().offlineMode) {
        hideButton(PlayerInfoWindow.get());
        return;
    }
    auto* backend = device().service<IBackend>();
    if (!backend || PlayerObject::isBotId(id)) return;
    Handle<GameGUIController> self(this);
    backend->getFriendsList(
        [self, id, hideButton](const std::vector<FriendInfo>& friends) {
            // The answer may come after another avatar was clicked. If A's list arrives while B is
            // shown, it is dropped, so B's button is not hidden on A's account.
            if (!self || self->CurrentPlayerID != id) return;
            for (const auto& f : friends) {
                if (f.accountId != id) continue;
                log("Already friends");
                hideButton(self->PlayerInfoWindow.get());
                return;
            }
        },
        [](const ServiceError& e) { log("Playfab Error: " + e.message); });
}

void GameGUIController::AddFriendButtonClick() {
    if (CurrentPlayerID.find("_BOT") != std::string::npos) {
        log("Add Friend - It's bot!");
        if (addedFriendWindow) addedFriendWindow->setActive(true);
        return;
    }
    auto* backend = device().service<IBackend>();
    if (!backend) return;
    Handle<GameGUIController> self(this);
    // Copied now, since CurrentPlayerID can change before the reply and the event must name the
    // player who was added.
    const std::string added = CurrentPlayerID;
    backend->addFriend(
        added,
        [self, added] {
            if (!self) return;
            auto& gm = GameManager::Instance();
            // Peers are told only once the backend has accepted. The local nick goes first, as the
            // receiver checks it against the sender.
            if (!gm.offlineMode)
                self->raise(code(EnumPhoton::AddFriend),
                            events::encode(events::AddFriend{self->localNick(), gm.nameMy, added}));
            if (self->addedFriendWindow) self->addedFriendWindow->setActive(true);
            log("Added friend successfully");
        },
        [self](const ServiceError& e) {
            if (!self) return;
            if (self->addedFriendWindow) self->addedFriendWindow->setActive(true);
            log("Error adding friend: " + std::string(errorCodeName(e.code)));
        });
}

}  // namespace ludo
