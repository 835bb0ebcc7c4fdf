// Private rooms and invitations, the chat connection with its listener callbacks, the friend
// list, and the coin and item updates of the local record.
#include <algorithm>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/Invitation.h"
#include "online/OnlinePorts.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

namespace {
// Scheduling and cancelling go by this name, so both chat callbacks must use the same one for a
// single retry to be pending at most.
constexpr const char* ReconnectChatTask = "reconnectChat";
}

// --- private rooms ----------------------------------------------------------------------------

void PlayFabManager::CreatePrivateRoom() {
    GameManager& gm = GameManager::Instance();
    // Marks this player as the room's creator; inviteFriend reuses a private room only while this
    // flag is false.
    gm.JoinedByID = false;
    RoomOptions options;
    options.maxPlayers = 4;
    // The stake travels with the room under "pc" as an int. findPrivateRoomStake reads the same
    // key and accepts no other type, so both places must change together.
    options.lobbyProperties = {"pc"};
    options.customProperties["pc"] = gm.payoutCoins;
    std::string code;
    Random& random = engine().random();
    // Eight digits are drawn one at a time and kept as text, because a code may start with zeros:
    // "00420913" would lose two digits as a number.
    for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + random.rangeInclusive(0, 9));
    log("Private room name: " + code);
    // A creation asked for before the lobby is reached would fail and come straight back here;
    // wait for the lobby as the quick match does.
    auto me = self();
    // The code and options are captured by value since this may run after the function has
    // returned. The stake is therefore the one set at the time of the call, even if payoutCoins
    // changes during the wait.
    whenInLobby("createRoom", [me, code, options] {
        if (IRealtime* r = me->realtime()) r->createRoom(code, options);
    });
}

// Joins by code as a guest. The type and the flag are set before the request, and with JoinedByID
// true a later inviteFriend does not take this room for the player's own but opens a new one.
void PlayFabManager::joinPrivateRoom(const std::string& code) {
    GameManager& gm = GameManager::Instance();
    gm.type = MyGameType::Private;
    gm.JoinedByID = true;
    if (IRealtime* r = realtime()) r->joinRoom(code);
}

void PlayFabManager::findPrivateRoomStake(const std::string& code,
                                          std::function<void(int stake)> onFound,
                                          std::function<void(const ServiceError&)> onError) {
    IRealtime* r = realtime();
    if (!r) return;
    r->findRoom(
        code,
        [onFound, onError](const RoomInfo& room) {
            auto pc = room.customProperties.find("pc");
            // get_if yields null when the property holds another type than int, so a missing stake
            // and a mistyped one both take the error branch.
            const int* stake = pc == room.customProperties.end() ? nullptr : std::get_if<int>(&pc->second);
            if (stake) {
                onFound(*stake);
            } else if (onError) {
                onError(serviceError(ErrorCode::RoomNotFound, "Room has no stake"));
            }
        },
        std::move(onError));
}

void PlayFabManager::challengeFriend(const std::string& id, const std::string& message) {
    GameManager& gm = GameManager::Instance();
    if (chatClient) chatClient->sendPrivateMessage(id, invitationText(gm.nameMy, message));
    gm.invitationID = id;
    log("Send invitation to: " + id);
}

// Sends the invitation at once when the player already sits in a private room of his own;
// otherwise it starts a new room and keeps the friend's id for later. With a stake of 500 in room
// "04718236" the message handed to challengeFriend is "500;04718236".
void PlayFabManager::inviteFriend(const std::string& id) {
    GameManager& gm = GameManager::Instance();
    IRealtime* r = realtime();
    // The name comparison matters because privateRoomID may be left from an earlier room; inviting
    // with it would send the friend somewhere the player is not. The null test on r comes first,
    // as the later terms use it.
    const bool inOwnPrivateRoom = r && r->isInRoom() && gm.type == MyGameType::Private && !gm.JoinedByID &&
                                  !gm.privateRoomID.empty() && r->currentRoom() &&
                                  r->currentRoom()->name == gm.privateRoomID;
    if (inOwnPrivateRoom) {
        challengeFriend(id, std::to_string(gm.payoutCoins) + ";" + gm.privateRoomID);
        return;
    }
    // An invitation without a room would lead nowhere: open one as its creator does.
    log("No private room yet, creating one for the invitation");
    // There is no room code to send yet, so the id is kept here. Another invitation that also
    // reaches this point replaces it.
    pendingInvitee_ = id;
    // The friends screen offers no stake of its own: the room gets the first fee of the fee
    // list, where the private-room screen starts too (the shared state may hold any old value).
    gm.payoutCoins = StaticStrings::bidValues[0];
    // Type and fee must be in place before CreatePrivateRoom, which copies the fee into the room
    // options immediately. Clearing the old id keeps it from being matched against the new room.
    gm.type = MyGameType::Private;
    gm.privateRoomID.clear();
    CreatePrivateRoom();
    if (gm.matchPlayerObject)
        if (auto* mine = gm.matchPlayerObject->getComponent<SetMyData>()) mine->MatchPlayer();
}

void PlayFabManager::onPrivateMessage(const std::string& sender, const std::string& message,
                                      const std::string&) {
    GameManager& gm = GameManager::Instance();
    // A message that carries the player's own id as sender never opens the dialog, even when its
    // text is an invitation.
    if (sender != PlayFabId && looksLikeInvitation(message)) {
        // Text can look like an invitation and still fail to parse; it is then logged, and neither
        // the dialog nor the stored inviter is touched.
        if (auto invitation = parseInvitation(message)) {
            gm.invitationID = sender;
            // The stake is the table fee only once the invitation is accepted (the dialog
            // carries it until then): a table the player is waiting at keeps its own fee.
            if (auto* dialog = OnlinePorts::current().invitationDialog.get())
                dialog->showInvitationDialog(0, invitation->name, invitation->stakeText,
                                             invitation->room, 0);
        } else {
            log("Invitation unreadable, ignored");
        }
    }
    if (!gm.invitationID.empty() && gm.invitationID == sender) gm.invitationID.clear();
}

// --- chat -------------------------------------------------------------------------------------

float PlayFabManager::chatReconnectDelay(int failures) {
    // Zero failures means reconnect now, without a timer; onDisconnected tests for exactly this.
    if (failures <= 0) return 0.0f;
    // One failure gives 1 s, then 2, 4, 8 and 16. Six failures reach 32, which the final min cuts
    // to 30. The loop stops once 30 is passed, so a huge failure count neither overflows the delay
    // nor costs time.
    float delay = 1.0f;
    for (int i = 1; i < failures && delay < 30.0f; ++i) delay *= 2.0f;
    return std::min(delay, 30.0f);
}

// Serves both the first connection and every retry, so it has to be repeatable. Without a chat
// service it leaves chatClient as it was.
void PlayFabManager::connectToChat() {
    IChat* chat = device().service<IChat>();
    if (!chat) {
        log("No chat service on this device");
        return;
    }
    chatClient = chat;
    GameManager::Instance().chatClient = chat;
    // The listener is added on the first call only, as a second registration could deliver each
    // event twice. It comes before connect so that no early callback is missed.
    if (!chatListening_) {
        chat->addListener(*this);
        chatListening_ = true;
    }
    chat->connect(ChatAuth{PlayFabId, PlayFabId, authToken}, StaticStrings::PhotonChatID, GameVersion);
}

// A successful connection resets the failure count, so the next drop is again answered at once. A
// retry still waiting is cancelled, or it would connect again over the live connection. The online
// status follows only in onSubscribed, after the channel is joined.
void PlayFabManager::onConnected() {
    chatFailures_ = 0;
    cancelScheduled(ReconnectChatTask);
    if (chatClient) chatClient->subscribe({InvitationsChannel});
}

void PlayFabManager::onSubscribed(const std::vector<std::string>&, const std::vector<bool>&) {
    log("Subscribed to CHAT - set online status!");
    if (chatClient) chatClient->setOnlineStatus(ChatUserStatus::Online);
}

void PlayFabManager::onDisconnected() {
    log("Chat disconnected - Reconnect");
    // The first reconnection is immediate; a service that keeps refusing is retried less and
    // less often (doubling up to 30 s) instead of on every frame.
    float delay = chatReconnectDelay(chatFailures_);
    // The delay was taken from the count before this increment: the first drop sees 0 and
    // reconnects at once, the second in a row sees 1 and waits 1 s. Raising it before
    // connectToChat also means that a refusal reported from inside that call finds 1 and goes to
    // the timer instead of recursing without end.
    ++chatFailures_;
    if (delay <= 0.0f) {
        connectToChat();
        return;
    }
    auto me = self();
    // Drops a retry that is still waiting, so repeated disconnects do not pile up timers.
    cancelScheduled(ReconnectChatTask);
    schedule(ReconnectChatTask, delay, [me] {
        if (me) me->connectToChat();
    });
}

void PlayFabManager::onStatusUpdate(const std::string& user, int status, bool,
                                    const std::string&) {
    log("STATUS UPDATE CHAT!");
    log("Status change for: " + user + " to: " + std::to_string(status));
    GameManager& gm = GameManager::Instance();
    // Each row holds a user id followed by the status as text. Empty rows are skipped before their
    // first element is read.
    auto it = std::find_if(gm.friendsStatuses.begin(), gm.friendsStatuses.end(),
                           [&](const std::vector<std::string>& pair) { return !pair.empty() && pair[0] == user; });
    if (it != gm.friendsStatuses.end()) {
        // A row holding only the id has no second element yet; resizing makes the write below
        // valid.
        it->resize(2);
        (*it)[1] = std::to_string(status);
    } else {
        gm.friendsStatuses.push_back({user, std::to_string(status)});
    }
    if (auto* friends = OnlinePorts::current().friendsScreen.get()) friends->updateFriendStatus(status, user);
}

// Loads the list first, then asks for each friend's record separately. The screen gets its rows
// with blank names, and each name is filled in by position when its record arrives.
void PlayFabManager::GetPlayfabFriends() {
    log("IND");
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->getFriendsList(
        [me](const std::vector<FriendInfo>& friends) {
            if (!me) return;
            log(std::to_string(friends.size()));
            GameManager& gm = GameManager::Instance();
            std::vector<std::string> ids, names, facebookIds, followed;
            // Uses the ids stored by the previous load, so it must run before that list is
            // overwritten below; otherwise former friends would stay followed.
            if (me->chatClient && !gm.friendsIDForStatus.empty()) me->chatClient->removeFriends(gm.friendsIDForStatus);
            IBackend* backend = me->backend();
            for (std::size_t k = 0; k < friends.size(); ++k) {
                const FriendInfo& f = friends[k];
                ids.push_back(f.accountId);
                log("Title: " + f.titleDisplayName);
                if (backend) {
                    int index = static_cast<int>(k);
                    // The record is the friend's own, named by his account id: a display name is
                    // chosen by its owner and must never pick whose record is shown.
                    std::string id = f.accountId;
                    backend->getUserData(
                        id,
                        [index, id](const UserData& record) {
                            // A record without a player name is passed on as an empty name, not
                            // treated as an error.
                            auto it = record.find(std::string(MyPlayerData::PlayerName));
                            std::string name = it == record.end() ? std::string() : it->second.value;
                            log("Added " + name);
                            if (auto* screen = OnlinePorts::current().friendsScreen.get())
                                screen->updateName(index, name, id);
                        },
                        [](const ServiceError& error) { log("Data updated error " + error.message); });
                }
                // The blank keeps names as long as ids, so position k means the same friend in
                // both and in updateName.
                names.emplace_back();
                followed.push_back(f.accountId);
            }
            // Stored even when empty, so the next load does not try to remove ids that were
            // already dropped.
            gm.friendsIDForStatus = followed;
            if (me->chatClient && !followed.empty()) me->chatClient->addFriends(followed);
            if (auto* screen = OnlinePorts::current().friendsScreen.get()) {
                screen->addPlayFabFriends(ids, names, facebookIds);
                screen->showFriends();
            }
        },
        [](const ServiceError& error) { log(error.message); });
}

// --- coins and bought items -------------------------------------------------------------------

void PlayFabManager::addCoinsRequest(int count) {
    MyPlayerData& record = GameManager::Instance().myPlayerData;
    try {
        // The count is a change, not a new balance: 1000 coins and a count of -250 store "750". A
        // PlayerDataError on the way is logged and does not reach the caller.
        int balance = record.GetCoins() + count;
        record.UpdateUserData({{std::string(MyPlayerData::CoinsKey), std::to_string(balance)}});
    } catch (const PlayerDataError& error) {
        log(std::string("Coins not updated: ") + error.what());
    }
}

void PlayFabManager::updateBoughtChats(int index) {
    MyPlayerData& record = GameManager::Instance().myPlayerData;
    try {
        // The new element is appended to the owned list read from the record, because the update
        // writes the whole value and earlier purchases would be lost otherwise.
        record.UpdateUserData({{std::string(MyPlayerData::ChatsKey),
                                record.GetChats() + MyPlayerData::ownedItemElement(index)}});
    } catch (const PlayerDataError& error) {
        log(std::string("Chats not updated: ") + error.what());
    }
}

void PlayFabManager::UpdateBoughtEmojis(int index) {
    MyPlayerData& record = GameManager::Instance().myPlayerData;
    try {
        // Same scheme as for chats, under the emoji key; the two lists are kept apart.
        record.UpdateUserData({{std::string(MyPlayerData::EmojiKey),
                                record.GetEmoji() + MyPlayerData::ownedItemElement(index)}});
    } catch (const PlayerDataError& error) {
        log(std::string("Emoji not updated: ") + error.what());
    }
}

}  // namespace ludo
