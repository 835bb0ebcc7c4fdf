// A chat client over WebSocket: hello authenticates with the realtime token, then commands for
// subscriptions, own status, followed friends and private messages.
#pragma once

#include <optional>

#include "server/core/Sinks.h"
#include "server/net/Wire.h"
#include "server/net/ServiceSession.h"

namespace ludo::server {

struct ServerContext;

class ChatSession final : public ServiceSession {
public:
    ChatSession(Socket&& socket, ServerContext& context,
                std::unique_ptr<ConnectionLimiter::Slot> slot);

private:
    void onOpen() override;
    void onClosed() override;
    void onShutdown() override;
    bool authenticated() const override { return connection_.has_value(); }
    void hello(const wire::Json& msg) override;
    void command(const std::string& type, const wire::Json& msg) override;
    void deliver(ChatMessage message);

    ServerContext& context_;
    std::optional<core::ConnectionId> connection_;
};

}  // namespace ludo::server
