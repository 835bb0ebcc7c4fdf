// What the realtime and chat WebSockets share: every message is a typed JSON object, the first
// must be a hello of our protocol version, later ones are rate-limited commands, and a client
// that keeps sending refused requests is closed.
#pragma once

#include <string>
#include <string_view>

#include "server/net/Wire.h"
#include "server/net/WsSession.h"

namespace ludo::server {

class ServiceSession : public WsSession {
public:
    using WsSession::WsSession;

protected:
    // Answers a request with an error; the twentieth refusal closes the connection.
    void refuse(ErrorCode code, std::string_view message, std::string_view re);
    // Closes with a reason unless the hello speaks our protocol version.
    bool acceptVersion(const wire::Json& hello);
    // Says goodbye to a hello the service refused. The reason stays vague on purpose: unknown,
    // expired and foreign tokens look alike.
    void refuseHello(ErrorCode code);
    // Says goodbye to a hello this node cannot serve now (its bus is lost): the client may
    // try another address.
    void refuseUnavailable();

    virtual bool authenticated() const = 0;
    virtual void hello(const wire::Json& msg) = 0;
    virtual void command(const std::string& type, const wire::Json& msg) = 0;

private:
    void onMessage(std::string_view text) final;

    int strikes_ = 0;
};

}  // namespace ludo::server
