// The socket type of every connection: bound to a concrete strand of the server's io_context
// rather than a type-erased executor, which keeps the per-message path free of executor
// copies and virtual dispatch.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

namespace ludo::server {

using tcp = boost::asio::ip::tcp;
using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
using Socket = tcp::socket::rebind_executor<Strand>::other;

}  // namespace ludo::server
