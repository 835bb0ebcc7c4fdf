// A realtime client over WebSocket: the first message authenticates (hello with user name and
// token), every later one is a command for the room service, events included. What the service
// tells this connection (its room's stream among it) comes back through its sink, in order, and
// is sent as JSON in that order; the session decides nothing about rooms itself.
#pragma once

#include <optional>

#include "server/core/Sinks.h"
#include "server/net/Wire.h"
#include "server/net/ServiceSession.h"

namespace ludo::server {

struct ServerContext;

class RealtimeSession final : public ServiceSession {
public:
    RealtimeSession(Socket&& socket, ServerContext& context,
                    std::unique_ptr<ConnectionLimiter::Slot> slot);

private:
    void onOpen() override;
    void onClosed() override;
    void onShutdown() override;
    bool authenticated() const override { return connection_.has_value(); }
    void hello(const wire::Json& msg) override;
    void command(const std::string& type, const wire::Json& msg) override;
    // The service said goodbye (already sent): the connection closes.
    void disconnected();

    ServerContext& context_;
    std::optional<core::ConnectionId> connection_;
};

}  // namespace ludo::server
