// The chat client over WebSocket (/v1/chat): own status, followed friends' statuses and
// private messages. Callbacks run from service() / poll(), between frames.
#pragma once

#include <boost/asio/io_context.hpp>

#include <memory>

#include "platform/ListenerList.h"
#include "platform/Chat.h"
#include "platform/DeviceServices.h"
#include "platform/net/NetOptions.h"
#include "platform/net/WsClient.h"

namespace ludo::net {

class NetChat final : public IChat {
public:
    explicit NetChat(NetOptions options);
    ~NetChat() override;

    void connect(const ChatAuth& auth, const std::string& applicationId, const std::string& appVersion) override;
    void disconnect() override;
    ChatState state() const override { return state_; }
    bool isConnected() const override { return state_ == ChatState::Connected; }
    const std::string& userId() const override { return userId_; }

    void service() override;
    void poll() override { service(); }

    bool subscribe(const std::vector<std::string>& channels) override;
    bool unsubscribe(const std::vector<std::string>& channels) override;
    bool setOnlineStatus(int status, const std::string& message = {}) override;
    bool addFriends(const std::vector<std::string>& userIds) override;
    bool removeFriends(const std::vector<std::string>& userIds) override;
    bool sendPrivateMessage(const std::string& target, const std::string& message) override;

    void addListener(IChatListener& listener) override;
    void removeListener(IChatListener& listener) override;

private:
    bool send(const char* what, std::string text);
    void onMessage(const std::string& text);
    void onClosed(const WsCloseInfo& info);
    void setState(ChatState state);
    template <class Fn>
    void notify(Fn&& fn) { listeners_.notify(std::forward<Fn>(fn)); }

    NetOptions options_;
    boost::asio::io_context ioc_{1};
    std::unique_ptr<WsClient> ws_;
    ChatState state_ = ChatState::Disconnected;
    std::string userId_;
    ListenerList<IChatListener> listeners_;
};

}  // namespace ludo::net
