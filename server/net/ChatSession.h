// A chat client over WebSocket: hello authenticates with the realtime token, then commands for
// subscriptions, own status, followed friends and private messages.
#pragma once

#include <optional>

#include "server/core/ChatMessages.h"
#include "server/net/Wire.h"
#include "server/net/WsSession.h"

namespace ludo::server {

struct ServerContext;

class ChatSession final : public WsSession {
public:
    ChatSession(Socket&& socket, ServerContext& context,
                std::unique_ptr<ConnectionLimiter::Slot> slot);

private:
    void onMessage(std::string_view text) override;
    void onOpen() override;
    void onClosed() override;
    void onShutdown() override;
    void hello(const wire::Json& msg);
    void command(const std::string& type, const wire::Json& msg);
    void deliver(core::ChatMessage message);
    void refuse(ErrorCode code, std::string_view message, std::string_view re);

    ServerContext& context_;
    std::optional<core::ConnectionId> connection_;
    int strikes_ = 0;
};

}  // namespace ludo::server
