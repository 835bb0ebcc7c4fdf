// The chat client as both transports share it: the one state machine that turns what the
// service says (ChatMessage) into the connection state and the listener calls, and the one
// place where the game's requests become commands. A transport only connects, moves commands
// to the service and hands back what arrives, in order.
#pragma once

#include <string>

#include "platform/Chat.h"
#include "platform/ListenerList.h"
#include "protocol/ChatMessages.h"

namespace ludo {

class ChatClient : public IChat {
public:
    ChatState state() const override { return state_; }
    bool isConnected() const override { return state_ == ChatState::Connected; }
    const std::string& userId() const override { return userId_; }

    bool subscribe(const std::vector<std::string>& channels) override;
    bool unsubscribe(const std::vector<std::string>& channels) override;
    bool setOnlineStatus(int status, const std::string& message = {}) override;
    bool addFriends(const std::vector<std::string>& userIds) override;
    bool removeFriends(const std::vector<std::string>& userIds) override;
    bool sendPrivateMessage(const std::string& target, const std::string& message) override;

    void addListener(IChatListener& listener) override { listeners_.add(listener); }
    void removeListener(IChatListener& listener) override { listeners_.remove(listener); }

protected:
    virtual bool canSend() const = 0;
    // Moves one command to the service; false when it was refused at once.
    virtual bool send(const std::string& what, ChatCommand command) = 0;

    // Applies one message from the service, in arrival order.
    void receive(ChatMessage& message);
    void connecting(const ChatAuth& auth);
    void setState(ChatState state);

private:
    bool command(const std::string& what, ChatCommand command);
    template <class Fn>
    void notify(Fn&& fn) { listeners_.notify(std::forward<Fn>(fn)); }

    ChatState state_ = ChatState::Disconnected;
    std::string userId_;
    ListenerList<IChatListener> listeners_;
};

}  // namespace ludo
