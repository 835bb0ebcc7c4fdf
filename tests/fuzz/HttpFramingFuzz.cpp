// The bytes of one HTTP connection, read the way the server's HTTP session reads them: the same
// read buffer cap, header, body, chunk-extension and trailer bounds (HttpFraming), header first
// and then the body, one request after another while the connection is kept alive. Whatever the
// bytes, reading must never throw or hold more than the buffer cap, a refusal must be one of the
// documented answers, and an accepted request must lie within every bound.
//
// Input: byte 0 chooses how many bytes each read delivers (the way a peer splits its writes),
// the rest is what the client sends.
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <string>

#include "server/net/HttpFraming.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

server::ServerSettings smallLimits() {
    // The server's limits scaled down, so the fuzzer reaches every bound with short inputs.
    server::ServerSettings s;
    s.maxHeaderBytes = 1024;
    s.maxBodyBytes = 2048;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const server::ServerSettings settings = smallLimits();
    fuzz::Input in(data, size);
    const std::size_t piece = 1 + in.byte() % 64;
    const auto bytes = fuzz::asText(data, size).substr(size > 0 ? 1 : 0);

    boost::asio::io_context ioc;
    beast::test::stream stream(ioc);
    stream.append(beast::string_view(bytes.data(), bytes.size()));
    stream.read_size(piece);
    stream.close_remote();  // the client sends nothing more: reads end with end_of_stream

    server::HttpFraming framing(settings);
    beast::flat_buffer buffer = framing.makeBuffer();
    for (int request = 0; request < 16; ++request) {
        server::RequestParser parser;
        framing.configure(parser);
        beast::error_code ec;
        http::read_header(stream, buffer, parser, ec);
        LUDO_FUZZ_CHECK(buffer.size() <= framing.bufferLimit());
        if (ec) {
            if (auto refusal = framing.refusalFor(ec, false))
                LUDO_FUZZ_CHECK(refusal->status == 400 || refusal->status == 413 || refusal->status == 431);
            return 0;
        }
        LUDO_FUZZ_CHECK(parser.is_header_done());
        if (auto refusal = framing.checkHeader(parser)) {
            LUDO_FUZZ_CHECK(refusal->status == 501);
            return 0;
        }
        if (!parser.is_done()) http::read(stream, buffer, parser, ec);
        LUDO_FUZZ_CHECK(buffer.size() <= framing.bufferLimit());
        if (ec) {
            if (auto refusal = framing.refusalFor(ec, true))
                LUDO_FUZZ_CHECK(refusal->status == 400 || refusal->status == 413 || refusal->status == 431);
            return 0;
        }
        auto message = parser.release();
        LUDO_FUZZ_CHECK(message.body().size() <= settings.maxBodyBytes);
        std::size_t fields = 0;
        for (const auto& field : message) fields += field.name_string().size() + field.value().size();
        // Header and trailer fields together fit the header bound twice at most.
        LUDO_FUZZ_CHECK(fields <= 2 * settings.maxHeaderBytes);
        (void)beast::websocket::is_upgrade(message);
        if (!message.keep_alive()) return 0;
    }
    return 0;
}
