// The chat client over WebSocket (/v1/chat): commands go out through the codec, what the server
// sends is decoded and handed to the shared chat state machine, all from service() / poll(),
// between frames.
#pragma once

#include <boost/asio/io_context.hpp>

#include <memory>

#include "platform/ChatClient.h"
#include "platform/net/NetOptions.h"
#include "platform/net/WsClient.h"

namespace ludo::net {

class NetChat final : public ChatClient {
public:
    explicit NetChat(NetOptions options);
    ~NetChat() override;

    void connect(const ChatAuth& auth, const std::string& applicationId, const std::string& appVersion) override;
    void disconnect() override;
    void service() override;
    void poll() override { service(); }

private:
    bool canSend() const override { return ws_ && state() == ChatState::Connected; }
    bool send(const std::string& what, ChatCommand command) override;
    void onMessage(const std::string& text);
    void onClosed(const WsCloseInfo& info);

    NetOptions options_;
    boost::asio::io_context ioc_{1};
    std::unique_ptr<WsClient> ws_;
};

}  // namespace ludo::net
