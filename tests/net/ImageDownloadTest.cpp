// Image download against a small local HTTP server: what is handed back, what is refused, and
// that outcomes only arrive from poll().
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <thread>

#include "platform/net/CurlImageDownload.h"
#include "platform/net/ImageCheck.h"

namespace ludo::nettest {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// Builds tiny PNG and JPEG headers, serves them from a loopback server on its own thread, and
// checks what the downloader and the header check make of them. A download is started with two
// callbacks, and repeated poll() calls on the test's thread then run one of them, which fills an
// Outcome. The last test skips the network and gives whole, cut and altered headers straight to
// checkImage.
std::string pngBytes(std::uint32_t w, std::uint32_t h, std::size_t padTo = 64) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // Appends the highest byte first, as PNG stores its numbers: 64 becomes 00 00 00 40.
    auto be = [&](std::uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
    };
    // The length counts the chunk's data alone: 4 bytes of width, 4 of height and the 5 added
    // below, without the name or the crc.
    be(13);
    s += "IHDR";
    be(w);
    be(h);
    // The explicit length is needed because the literal holds zero bytes, at the first of which a
    // plain C string would end.
    s += std::string("\x08\x06\x00\x00\x00", 5);
    be(0);  // crc, not checked
    if (s.size() < padTo) s.resize(padTo, '\0');
    return s;
}

// Puts together a 23-byte JPEG in which the frame header follows another segment, so a reader has
// to step over that one to find the size. Segment lengths include their own two bytes: the first
// segment's 4 means two bytes of data, which puts the frame header at offset 8. Height comes
// before width here, the reverse of the PNG header.
std::string jpegBytes(std::uint16_t w, std::uint16_t h) {
    std::string s("\xFF\xD8", 2);
    s += std::string("\xFF\xE0\x00\x04\x00\x00", 6);  // an APP0 segment to walk over
    s += std::string("\xFF\xC0\x00\x0B\x08", 5);
    s.push_back(static_cast<char>(h >> 8));
    s.push_back(static_cast<char>(h & 0xFF));
    s.push_back(static_cast<char>(w >> 8));
    s.push_back(static_cast<char>(w & 0xFF));
    s += std::string("\x01\x01\x11\x00", 4);
    s += std::string("\xFF\xD9", 2);
    return s;
}

// Serves a fixed body per path on a loopback port, one request per connection.
class PictureServer {
public:
    // Port 0 lets the system pick a free port. The acceptor is already listening when the thread
    // starts, so a client may connect before serve() reaches accept.
    PictureServer() : acceptor_(ioc_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~PictureServer() {
        // Set before the connection below, so that when accept returns the loop sees the flag and
        // ends instead of waiting for another client.
        stop_ = true;
        beast::error_code ec;
        // Wake the blocking accept.
        tcp::socket poke(ioc_);
        poke.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
    }

private:
    void serve() {
        while (!stop_) {
            beast::error_code ec;
            tcp::socket socket(ioc_);
            acceptor_.accept(socket, ec);
            if (ec || stop_) continue;
            beast::flat_buffer buffer;
            http::request<http::string_body> req;
            http::read(socket, buffer, req, ec);
            if (ec) continue;
            http::response<http::string_body> res{http::status::ok, 11};
            const std::string target(req.target());
            if (target == "/ok.png") res.body() = pngBytes(64, 32);
            else if (target == "/ok.jpg") res.body() = jpegBytes(40, 30);
            else if (target == "/text") res.body() = "<html>not a picture</html>";
            else if (target == "/big.png") res.body() = pngBytes(64, 64, 3 * 1024 * 1024);
            else if (target == "/zero.png") res.body() = pngBytes(0, 10);
            else if (target == "/to-ftp") {
                // The address asked for is plain http and ftp appears only in the redirect, so
                // checking the first address alone would not catch this case.
                res.result(http::status::found);
                res.set(http::field::location, "ftp://127.0.0.1/x.png");
            } else res.result(http::status::not_found);
            // Sets Content-Length from the body, so it has to come after the body is chosen.
            res.prepare_payload();
            http::write(socket, res, ec);
        }
    }

    boost::asio::io_context ioc_;
    tcp::acceptor acceptor_;
    // Atomic because the destructor writes it on the test's thread while serve() reads it on its
    // own.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Outcome {
    bool done = false;
    std::optional<DownloadedImage> image;
    std::string error;
};

// Keeps polling because the callbacks that set done run inside poll(). Returns false if nothing
// has arrived after 30 seconds, so a lost outcome fails the test instead of hanging it.
bool pollUntilDone(net::CurlImageDownload& d, const Outcome& o) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!o.done && std::chrono::steady_clock::now() < deadline) {
        d.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return o.done;
}

TEST(ImageDownload, HandsBackCheckedPicturesAndRefusesEverythingElse) {
    PictureServer server;
    struct Case {
        std::string address;
        const char* format;  // "" when an error is expected
        int width, height;
    };
    const std::vector<Case> cases{
        {server.url("/ok.png"), "png", 64, 32},
        {server.url("/ok.jpg"), "jpeg", 40, 30},
        {server.url("/text"), "", 0, 0},
        {server.url("/big.png"), "", 0, 0},
        {server.url("/zero.png"), "", 0, 0},
        {server.url("/missing.png"), "", 0, 0},
        {server.url("/to-ftp"), "", 0, 0},
        {"ftp://127.0.0.1/ok.png", "", 0, 0},
        {"file:///etc/passwd", "", 0, 0},
        {"http://127.0.0.1:1/ok.png", "", 0, 0},
    };
    // One downloader serves all the cases in turn, so the pending count at the end also shows that
    // refused and failed downloads were let go.
    net::CurlImageDownload downloads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Outcome o;
        downloads.download(
            c.address,
            [&](const DownloadedImage& image) {
                o.done = true;
                o.image = image;
            },
            [&](const std::string& reason) {
                o.done = true;
                o.error = reason;
            });
        // Holds for the addresses with a refused scheme too: their error must also wait for the
        // first poll().
        EXPECT_FALSE(o.done) << "outcomes arrive from poll() only";
        ASSERT_TRUE(pollUntilDone(downloads, o));
        if (*c.format) {
            ASSERT_TRUE(o.image) << o.error;
            EXPECT_EQ(o.image->format, c.format);
            EXPECT_EQ(o.image->width, c.width);
            EXPECT_EQ(o.image->height, c.height);
        } else {
            EXPECT_FALSE(o.image);
            EXPECT_FALSE(o.error.empty());
        }
    }
    EXPECT_EQ(downloads.pending(), 0u);
}

TEST(ImageDownload, ACancelledDownloadCallsNobody) {
    PictureServer server;
    net::CurlImageDownload downloads;
    bool called = false;
    int id = downloads.download(server.url("/ok.png"), [&](const DownloadedImage&) { called = true; },
                                [&](const std::string&) { called = true; });
    // Cancelled before the first poll(), so neither callback has had a chance to run.
    downloads.cancel(id);
    // A refused address still yields an id, and cancelling it must silence the error that poll()
    // would otherwise deliver.
    int refused = downloads.download("gopher://x", nullptr, [&](const std::string&) { called = true; });
    downloads.cancel(refused);
    for (int i = 0; i < 50; ++i) downloads.poll();
    EXPECT_FALSE(called);
    EXPECT_EQ(downloads.pending(), 0u);
}

TEST(ImageCheck, RefusesTruncatedAndMisleadingHeaders) {
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    const std::string png = pngBytes(8, 8);
    const std::string jpg = jpegBytes(8, 8);
    EXPECT_TRUE(net::checkImage(bytes(png)));
    EXPECT_TRUE(net::checkImage(bytes(jpg)));
    // A cut at 20 leaves the PNG its width but not its height. The JPEG is 23 bytes long, so its
    // last cut falls at 19: width and height are still there, but the frame segment, which runs to
    // offset 21, is incomplete.
    for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{20}}) {
        EXPECT_FALSE(net::checkImage(bytes(png.substr(0, cut)))) << cut;
        EXPECT_FALSE(net::checkImage(bytes(jpg.substr(0, std::min(cut, jpg.size() - 4))))) << cut;
    }
    // A segment length that points past the end must not be followed.
    std::string lying = jpg;
    // Byte 4 is the high byte of the first segment's length, which turns from 4 into 0x7F04, or
    // 32516, in a file of 23 bytes.
    lying[4] = '\x7F';
    EXPECT_FALSE(net::checkImage(bytes(lying)));
    // The header is well formed and differs from the accepted 8 by 8 one in width alone, so it is
    // the size that gets it refused.
    EXPECT_FALSE(net::checkImage(bytes(pngBytes(20000, 8))));
}

}  // namespace
}  // namespace ludo::nettest
