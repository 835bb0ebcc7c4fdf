// The in-process chat client.
#include "platform/inproc/InprocChat.h"

#include <algorithm>

#include "base/Log.h"

namespace ludo::inproc {

InprocChat::InprocChat(std::shared_ptr<core::Services> services, LatencyOptions latency)
    : services_(std::move(services)), queue_(std::make_shared<Queue>(std::move(latency))) {}

InprocChat::~InprocChat() {
    if (connection_ != 0) services_->chat().disconnect(connection_, false);
}


void InprocChat::setState(ChatState state) {
    if (state_ == state) return;
    state_ = state;
    notify([state](IChatListener& l) { l.onChatStateChange(state); });
}

void InprocChat::connect(const ChatAuth& auth, const std::string& applicationId,
                         const std::string& appVersion) {
    if (connection_ != 0) {
        log("Chat connect ignored: already connected");
        return;
    }
    std::weak_ptr<Queue> weak = queue_;
    auto result = services_->chat().connect(auth, applicationId, appVersion,
                                            [weak](ChatMessage message) {
                                                if (auto q = weak.lock()) q->push(std::move(message));
                                            });
    userId_ = auth.userId.empty() ? auth.userName : auth.userId;
    setState(ChatState::Connecting);
    if (!result) {
        log("Chat authentication failed: " + result.error().message);
        queue_->push(chat::Disconnected{});
        return;
    }
    connection_ = result.value();
}

void InprocChat::disconnect() {
    if (connection_ == 0) return;
    services_->chat().disconnect(connection_, true);
    connection_ = 0;
    setState(ChatState::Disconnecting);
}

template <class Fn>
bool InprocChat::command(const char* what, Fn&& fn) {
    if (connection_ == 0) {
        log(std::string("Chat ") + what + " ignored: not connected");
        return false;
    }
    Status status = fn(services_->chat());
    if (!status) {
        log(std::string("Chat ") + what + " refused: " + status.error().message);
        return false;
    }
    return true;
}

bool InprocChat::subscribe(const std::vector<std::string>& channels) {
    return command("subscribe", [&](core::ChatService& c) { return c.subscribe(connection_, channels); });
}

bool InprocChat::unsubscribe(const std::vector<std::string>& channels) {
    return command("unsubscribe", [&](core::ChatService& c) { return c.unsubscribe(connection_, channels); });
}

bool InprocChat::setOnlineStatus(int status, const std::string& message) {
    return command("set status",
                   [&](core::ChatService& c) { return c.setOnlineStatus(connection_, status, message); });
}

bool InprocChat::addFriends(const std::vector<std::string>& userIds) {
    return command("add friends", [&](core::ChatService& c) { return c.addFriends(connection_, userIds); });
}

bool InprocChat::removeFriends(const std::vector<std::string>& userIds) {
    return command("remove friends",
                   [&](core::ChatService& c) { return c.removeFriends(connection_, userIds); });
}

bool InprocChat::sendPrivateMessage(const std::string& target, const std::string& message) {
    return command("private message",
                   [&](core::ChatService& c) { return c.sendPrivateMessage(connection_, target, message); });
}

void InprocChat::addListener(IChatListener& listener) { listeners_.add(listener); }

void InprocChat::removeListener(IChatListener& listener) { listeners_.remove(listener); }

void InprocChat::service() {
    for (auto& message : queue_->takeDue()) {
        std::visit(
            [this](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, chat::Connected>) {
                    setState(ChatState::Connected);
                    notify([](IChatListener& l) { l.onConnected(); });
                } else if constexpr (std::is_same_v<T, chat::Subscribed>) {
                    notify([&](IChatListener& l) { l.onSubscribed(m.channels, m.results); });
                } else if constexpr (std::is_same_v<T, chat::Unsubscribed>) {
                    notify([&](IChatListener& l) { l.onUnsubscribed(m.channels); });
                } else if constexpr (std::is_same_v<T, chat::StatusUpdate>) {
                    notify([&](IChatListener& l) {
                        l.onStatusUpdate(m.user, m.status, m.gotMessage, m.message);
                    });
                } else if constexpr (std::is_same_v<T, chat::PrivateMessage>) {
                    notify([&](IChatListener& l) {
                        l.onPrivateMessage(m.sender, m.message, m.channelName);
                    });
                } else if constexpr (std::is_same_v<T, chat::Disconnected>) {
                    setState(ChatState::Disconnected);
                    notify([](IChatListener& l) { l.onDisconnected(); });
                }
            },
            message);
    }
}

}  // namespace ludo::inproc
