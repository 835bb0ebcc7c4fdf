// Request framing bounds and the answers to broken ones.
#include "server/net/HttpFraming.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include <algorithm>
#include <cctype>

namespace ludo::server {

namespace http = boost::beast::http;

HttpFraming::HttpFraming(const ServerSettings& settings)
    // The header block is the largest piece held whole; a trailer gets the same bound, and a
    // chunk-size line is far shorter.
    : bufferLimit_(settings.maxHeaderBytes),
      headerLimit_(settings.maxHeaderBytes),
      bodyLimit_(settings.maxBodyBytes) {
    onChunkHeader_ = [](std::uint64_t, boost::beast::string_view extensions, boost::beast::error_code& ec) {
        // Extensions carry nothing we use; a long one is only a way to make us hold bytes.
        if (extensions.size() > kMaxChunkExtension) ec = http::error::bad_chunk_extension;
    };
}

void HttpFraming::configure(RequestParser& parser) {
    parser.header_limit(static_cast<std::uint32_t>(headerLimit_));
    parser.body_limit(bodyLimit_);
    parser.on_chunk_header(onChunkHeader_);
}

std::optional<FramingRefusal> HttpFraming::refusalFor(boost::beast::error_code ec, bool headerDone) const {
    if (ec == http::error::body_limit) return FramingRefusal{413, "request body too large"};
    if (ec == http::error::header_limit) return FramingRefusal{431, "request header too large"};
    if (ec == http::error::buffer_overflow) {
        // The parser needed more than the buffer holds to finish one piece.
        if (!headerDone) return FramingRefusal{431, "request header too large"};
        return FramingRefusal{431, "chunk size line or trailer too large"};
    }
    if (ec == http::error::bad_chunk_extension) return FramingRefusal{400, "chunk extension too long or malformed"};
    if (ec && ec.category() == http::make_error_code(http::error::bad_method).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
        return FramingRefusal{400, "malformed HTTP request"};
    return std::nullopt;
}

std::optional<FramingRefusal> HttpFraming::checkHeader(const RequestParser& parser) const {
    const auto& header = parser.get();
    auto it = header.find(http::field::transfer_encoding);
    if (it == header.end()) return std::nullopt;
    std::string value(it->value());
    // Only a lone "chunked" (any case, surrounding blanks allowed): any other coding would be
    // read as if it were not there.
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(static_cast<unsigned char>(value.back()))) value.pop_back();
    auto first = std::find_if_not(value.begin(), value.end(), [&](char c) { return blank(static_cast<unsigned char>(c)); });
    value.erase(value.begin(), first);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value == "chunked" && header.count(http::field::transfer_encoding) == 1) return std::nullopt;
    return FramingRefusal{501, "transfer coding not supported"};
}

}  // namespace ludo::server
