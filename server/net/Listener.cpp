// The accept loop.
#include "server/net/Listener.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include "base/Log.h"
#include "server/net/HttpSession.h"
#include "server/net/ServerContext.h"

namespace ludo::server {

Listener::Listener(IoPool& pool, ServerContext& context)
    : pool_(pool), context_(context), acceptor_(boost::asio::make_strand(pool.first())) {}

bool Listener::open(const tcp::endpoint& endpoint) {
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
        log("Cannot listen on " + endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) +
            ": " + ec.message());
        return false;
    }
    return true;
}

tcp::endpoint Listener::localEndpoint() const {
    boost::system::error_code ec;
    return acceptor_.local_endpoint(ec);
}

void Listener::run() { doAccept(); }

void Listener::stop() {
    boost::asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ec;
        self->acceptor_.close(ec);
    });
}

void Listener::doAccept() {
    acceptor_.async_accept(Strand(pool_.next().get_executor()),
                           boost::beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
}

void Listener::onAccept(boost::system::error_code ec, Socket socket) {
    if (ec == boost::asio::error::operation_aborted) return;  // stopped
    if (ec) {
        // Out of descriptors and the like: keep accepting, the next one may work.
        log("Accept failed: " + ec.message());
    } else {
        boost::system::error_code opt;
        socket.set_option(tcp::no_delay(true), opt);  // small realtime messages must not wait
        auto remote = socket.remote_endpoint(opt);
        std::string address = opt ? std::string("?") : remote.address().to_string();
        auto slot = context_.limiter->acquire(address);
        std::make_shared<HttpSession>(std::move(socket), context_, std::move(slot))->run();
    }
    if (acceptor_.is_open()) doAccept();
}

}  // namespace ludo::server
