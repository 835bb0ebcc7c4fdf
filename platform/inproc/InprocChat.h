// The chat client over the in-process chat service; callbacks are delivered from service().
#pragma once

#include <memory>

#include "platform/ListenerList.h"
#include "platform/Chat.h"
#include "platform/inproc/DeliveryQueue.h"
#include "server/core/Services.h"

namespace ludo::inproc {

class InprocChat final : public IChat {
public:
    InprocChat(std::shared_ptr<core::Services> services, LatencyOptions latency);
    ~InprocChat() override;

    void connect(const ChatAuth& auth, const std::string& applicationId,
                 const std::string& appVersion) override;
    void disconnect() override;
    ChatState state() const override { return state_; }
    bool isConnected() const override { return state_ == ChatState::Connected; }
    const std::string& userId() const override { return userId_; }

    void service() override;

    bool subscribe(const std::vector<std::string>& channels) override;
    bool unsubscribe(const std::vector<std::string>& channels) override;
    bool setOnlineStatus(int status, const std::string& message = {}) override;
    bool addFriends(const std::vector<std::string>& userIds) override;
    bool removeFriends(const std::vector<std::string>& userIds) override;
    bool sendPrivateMessage(const std::string& target, const std::string& message) override;

    void addListener(IChatListener& listener) override;
    void removeListener(IChatListener& listener) override;

private:
    using Queue = DeliveryQueue<ChatMessage>;
    template <class Fn>
    bool command(const char* what, Fn&& fn);
    template <class Fn>
    void notify(Fn&& fn) { listeners_.notify(std::forward<Fn>(fn)); }
    void setState(ChatState state);

    std::shared_ptr<core::Services> services_;
    std::shared_ptr<Queue> queue_;
    core::ConnectionId connection_ = 0;
    ChatState state_ = ChatState::Disconnected;
    std::string userId_;
    ListenerList<IChatListener> listeners_;
};

}  // namespace ludo::inproc
