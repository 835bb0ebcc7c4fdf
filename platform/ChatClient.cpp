// The chat client's state machine.
#include "platform/ChatClient.h"

#include "base/Log.h"

namespace ludo {

// The user name stands in when the login carries no user id. The id is set before the state
// changes, so a listener that reads userId() from onChatStateChange sees the new one.
void ChatClient::connecting(const ChatAuth& auth) {
    userId_ = auth.userId.empty() ? auth.userName : auth.userId;
    setState(ChatState::Connecting);
}

// Setting the same state again calls no listener. The new state is stored before the call, so
// state() and isConnected() already agree with it inside the callback.
void ChatClient::setState(ChatState state) {
    if (state_ == state) return;
    state_ = state;
    notify([state](IChatListener& l) { l.onChatStateChange(state); });
}

// Every request of the game passes through here. The transport's canSend() decides, not state_,
// and a request made too early is dropped rather than queued, so the caller must repeat it after
// connecting.
bool ChatClient::command(const std::string& what, ChatCommand command) {
    if (!canSend()) {
        log("Chat " + what + " ignored: not connected");
        return false;
    }
    return send(what, std::move(command));
}

bool ChatClient::subscribe(const std::vector<std::string>& channels) {
    return command("subscribe", chatc::Subscribe{channels});
}
bool ChatClient::unsubscribe(const std::vector<std::string>& channels) {
    return command("unsubscribe", chatc::Unsubscribe{channels});
}
bool ChatClient::setOnlineStatus(int status, const std::string& message) {
    return command("set status", chatc::SetStatus{status, message});
}
bool ChatClient::addFriends(const std::vector<std::string>& userIds) {
    return command("add friends", chatc::AddFriends{userIds});
}
bool ChatClient::removeFriends(const std::vector<std::string>& userIds) {
    return command("remove friends", chatc::RemoveFriends{userIds});
}
bool ChatClient::sendPrivateMessage(const std::string& target, const std::string& message) {
    return command("private message", chatc::PrivateMessage{target, message});
}

// The branch is picked at compile time for each message type; a type without a branch is passed
// over silently.
void ChatClient::receive(ChatMessage& message) {
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, chat::Connected>) {
                // The state moves first, so listeners get onChatStateChange and then onConnected,
                // with isConnected() already true in both.
                setState(ChatState::Connected);
                notify([](IChatListener& l) { l.onConnected(); });
            } else if constexpr (std::is_same_v<T, chat::Subscribed>) {
                notify([&](IChatListener& l) { l.onSubscribed(m.channels, m.results); });
            } else if constexpr (std::is_same_v<T, chat::Unsubscribed>) {
                notify([&](IChatListener& l) { l.onUnsubscribed(m.channels); });
            } else if constexpr (std::is_same_v<T, chat::StatusUpdate>) {
                notify([&](IChatListener& l) { l.onStatusUpdate(m.user, m.status, m.gotMessage, m.message); });
            } else if constexpr (std::is_same_v<T, chat::PrivateMessage>) {
                notify([&](IChatListener& l) { l.onPrivateMessage(m.sender, m.message, m.channelName); });
            } else if constexpr (std::is_same_v<T, chat::Disconnected>) {
                // onDisconnected runs even if the state was Disconnected already; only the state
                // change call is left out then.
                setState(ChatState::Disconnected);
                notify([](IChatListener& l) { l.onDisconnected(); });
            } else if constexpr (std::is_same_v<T, chat::Refused>) {
                // A refusal reaches the log only: the state stays and no listener hears of it.
                log("Chat request refused: " + m.error.message);
            }
        },
        message);
}

}  // namespace ludo
