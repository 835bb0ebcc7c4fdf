// Accepts connections on the listen address and starts an HTTP session for each, with the
// per-address connection slot taken at accept time. Each connection gets its own strand.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "server/net/IoPool.h"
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

    IoPool& pool_;
    ServerContext& context_;
    tcp::acceptor acceptor_;
};

}  // namespace ludo::server
