// The accept loop.
#include "server/net/Listener.h"

#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include "base/Log.h"
#include "server/net/HttpSession.h"
#include "server/net/ServerContext.h"
#include "server/net/Wire.h"

namespace ludo::server {
namespace {

// How long accepting pauses when the process or the system is out of descriptors or memory:
// long enough that the loop does not spin, short enough that a freed descriptor is used soon.
constexpr auto kAcceptPause = std::chrono::milliseconds(50);
// Connections taken at once after each accept, before the loop yields to other work.
constexpr int kAcceptBurst = 256;

bool outOfResources(const boost::system::error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == boost::asio::error::no_descriptors || ec == errc::too_many_files_open_in_system ||
           ec == boost::asio::error::no_buffer_space || ec == boost::asio::error::no_memory;
}

std::string refusalText(unsigned status, const char* reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nServer: ludo-server\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

Listener::Listener(IoPool& pool, ServerContext& context)
    : pool_(pool),
      context_(context),
      acceptor_(boost::asio::make_strand(pool.first())),
      pause_(acceptor_.get_executor()) {}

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
        self->pause_.cancel();
    });
}

void Listener::doAccept() {
    acceptor_.async_accept(Strand(pool_.next().get_executor()),
                           boost::beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
}

void Listener::refuse(Socket& socket, bool addressFull) {
    // One best-effort write that fits any socket buffer, then close: nothing waits on the
    // client, so the descriptor is back at once.
    static const std::string address = refusalText(
        429, "Too Many Requests", wire::httpError(ErrorCode::LimitExceeded, "too many connections from this address"));
    static const std::string total =
        refusalText(503, "Service Unavailable", wire::httpError(ErrorCode::LimitExceeded, "server is full"));
    const std::string& text = addressFull ? address : total;
    boost::system::error_code ec;
    socket.non_blocking(true, ec);
    if (!ec) socket.write_some(boost::asio::buffer(text), ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

void Listener::onAccept(boost::system::error_code ec, Socket socket) {
    if (ec == boost::asio::error::operation_aborted || !acceptor_.is_open()) return;  // stopped
    if (ec) {
        if (auto line = acceptFailures_.pass("Accept failed: " + ec.message())) log(*line);
        if (outOfResources(ec)) {
            pause_.expires_after(kAcceptPause);
            pause_.async_wait([self = shared_from_this()](boost::system::error_code wec) {
                if (!wec && self->acceptor_.is_open()) self->doAccept();
            });
            return;
        }
    } else {
        admit(std::move(socket));
        // A burst of connections fills the kernel's accept queue, and a full queue makes every
        // other client's connect wait a second for its retry: take what is waiting at once.
        acceptor_.non_blocking(true, ec);
        for (int i = 0; i < kAcceptBurst && !ec; ++i) {
            Socket next(Strand(pool_.next().get_executor()));
            acceptor_.accept(next, ec);
            if (!ec) admit(std::move(next));
        }
        if (ec && ec != boost::asio::error::would_block && ec != boost::asio::error::try_again) {
            if (auto line = acceptFailures_.pass("Accept failed: " + ec.message())) log(*line);
        }
    }
    doAccept();
}

void Listener::admit(Socket socket) {
    boost::system::error_code opt;
    auto remote = socket.remote_endpoint(opt);
    std::string address = opt ? std::string("?") : remote.address().to_string();
    auto admission = context_.limiter->acquire(address);
    if (!admission.slot) {
        const bool addressFull = admission.refusal == ConnectionLimiter::Refusal::Address;
        if (auto line = refusals_.pass(addressFull ? "Refused a connection: too many connections from " + address
                                                   : "Refused a connection: the server holds its connection limit"))
            log(*line);
        refuse(socket, addressFull);
        return;
    }
    socket.set_option(tcp::no_delay(true), opt);  // small realtime messages must not wait
    std::make_shared<HttpSession>(std::move(socket), context_, std::move(admission.slot))->run();
}

}  // namespace ludo::server
