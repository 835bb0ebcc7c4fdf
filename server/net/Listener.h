// Accepts connections on the listen address and starts an HTTP session for each, with the
// connection slot taken at accept time. A connection over the per-address or the total limit is
// answered with a short refusal and closed at once, so a flood of idle sockets holds no
// descriptors. Running out of descriptors anyway pauses accepting briefly instead of spinning.
// Each connection gets its own strand.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>

#include "server/net/IoPool.h"
#include "server/net/LogThrottle.h"
#include "server/net/Socket.h"

namespace ludo::server {

using tcp = boost::asio::ip::tcp;
struct ServerContext;

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(IoPool& pool, ServerContext& context);

    // Binds and listens; false (with a log line) when the address cannot be used.
    bool open(const tcp::endpoint& endpoint);
    void run();
    // Stops accepting; open connections are left alone.
    void stop();
    tcp::endpoint localEndpoint() const;

private:
    void doAccept();
    void onAccept(boost::system::error_code ec, Socket socket);
    void admit(Socket socket);
    void refuse(Socket& socket, bool addressFull);

    IoPool& pool_;
    ServerContext& context_;
    tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
    LogThrottle acceptFailures_;
    LogThrottle refusals_;
};

}  // namespace ludo::server
