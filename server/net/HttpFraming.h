// How the server reads the framing of an HTTP request: the bounds on everything it holds before
// a request is complete (request line and headers, a chunk's size line with its extensions, the
// trailer after the last chunk, the body), which transfer codings it takes, and the answer each
// broken bound gets. The HTTP session and the framing fuzz target share it, so the fuzzer reads
// requests exactly as the server does.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/net/ServerSettings.h"

namespace ludo::server {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A request the server will not serve, and the status and message it answers before closing.
struct FramingRefusal {
    unsigned status = 400;
    std::string message;
};

class HttpFraming {
public:
    explicit HttpFraming(const ServerSettings& settings);

    // The read buffer of a connection. Its cap bounds every piece the parser must hold whole
    // before it can go on: the header block, one chunk-size line, the trailer.
    boost::beast::flat_buffer makeBuffer() const { return boost::beast::flat_buffer(bufferLimit_); }
    // Limits and callbacks for a parser that reads one request. The parser keeps a reference
    // to this object's chunk callback, so this object must outlive it.
    void configure(RequestParser& parser);
    // Answer to a read that failed after `headerDone` (true once the header was read whole);
    // nothing when the error is not the client's fault (a time-out, a reset: just close).
    std::optional<FramingRefusal> refusalFor(boost::beast::error_code ec, bool headerDone) const;
    // Checks the header before the body is read: only "chunked" is a transfer coding we take.
    std::optional<FramingRefusal> checkHeader(const RequestParser& parser) const;

    std::size_t bufferLimit() const { return bufferLimit_; }
    static constexpr std::size_t kMaxChunkExtension = 256;

private:
    std::size_t bufferLimit_;
    std::size_t headerLimit_;
    std::uint64_t bodyLimit_;
    std::function<void(std::uint64_t, boost::beast::string_view, boost::beast::error_code&)> onChunkHeader_;
};

}  // namespace ludo::server
