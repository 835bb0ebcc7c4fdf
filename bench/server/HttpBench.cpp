// Durable player-record updates per second through ludo-server over HTTP, from 1, 8 and 64
// clients at once, each on its own keep-alive connection and its own account. An update is
// counted when its 200 arrived, which the server sends only after the commit is on disk.
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/ServerProcess.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Shared by the client threads of a run. Null after startServer means the server did not start,
// and each thread then skips with an error.
std::unique_ptr<ludo::nettest::ServerProcess> server;

// Runs once before a run's threads start, so setting the pointer and the environment needs no
// lock. The limits follow the thread count: 64 threads get 72 connections and 64 backend threads,
// 1 thread gets 9 and 16.
void startServer(const benchmark::State& state) {
    // A LUDO_BUILD_DIR that is already set wins.
    if (std::getenv("LUDO_BUILD_DIR") == nullptr) {
        // The benchmark sits in <build>/bench; the server in <build>/app.
        auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        ::setenv("LUDO_BUILD_DIR", build.c_str(), 0);
    }
    // Per-session and per-address bounds are for hostile clients; this load is ours.
    server = std::make_unique<ludo::nettest::ServerProcess>(std::vector<std::string>{
        "--requests-per-second", "1000000", "--request-burst", "1000000", "--logins-per-minute", "1000000",
        "--new-accounts-per-minute", "1000000", "--max-connections-per-address",
        std::to_string(state.threads() + 8), "--backend-threads", std::to_string(std::max(16, state.threads()))});
    if (!server->start()) server.reset();
}

void stopServer(const benchmark::State&) { server.reset(); }

// One keep-alive connection speaking the backend's JSON over HTTP/1.1.
class Client {
public:
    explicit Client(int port) : socket_(io_) {
        tcp::resolver resolver(io_);
        asio::connect(socket_, resolver.resolve("127.0.0.1", std::to_string(port)));
    }

    // Sends one request and blocks for its answer. Empty on a transport error or a status other
    // than 200; a 200 whose body is not JSON still returns a value, a discarded one, in which
    // contains() finds nothing.
    std::optional<nlohmann::json> post(const std::string& target, const nlohmann::json& body) {
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        // Empty only until login succeeds, so the login request itself goes out without the
        // header.
        if (!ticket_.empty()) req.set(http::field::authorization, "Bearer " + ticket_);
        req.body() = body.dump();
        // Derives Content-Length from the body, so it has to follow the assignment above.
        req.prepare_payload();
        beast::error_code ec;
        http::write(socket_, req, ec);
        if (ec) return std::nullopt;
        http::response<http::string_body> res;
        // The buffer is a member because a read may take in bytes beyond this response; the next
        // read on the connection needs them.
        http::read(socket_, buffer_, res, ec);
        if (ec || res.result() != http::status::ok) return std::nullopt;
        return nlohmann::json::parse(res.body(), nullptr, false);
    }

    bool login(const std::string& customId) {
        auto answer = post("/v1/login/custom", {{"customId", customId}, {"create", true}});
        if (!answer || !answer->contains("ticket")) return false;
        ticket_ = (*answer)["ticket"].get<std::string>();
        return true;
    }

private:
    asio::io_context io_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
    std::string ticket_;
};

void DurableRecordUpdatesOverHttp(benchmark::State& state) {
    if (!server) {
        state.SkipWithError("ludo-server did not start");
        return;
    }
    Client client(server->port());
    // The thread index gives each client its own account, so no two threads update the same
    // record.
    if (!client.login("bench-writer-" + std::to_string(state.thread_index()))) {
        state.SkipWithError("login failed");
        return;
    }
    // Growing n makes every update a real change: n = 3 sends Coins 3 and GamesPlayed 1, n = 4
    // sends 4 and 2.
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        auto answer = client.post("/v1/userData/update",
                                  {{"changes", {{"Coins", std::to_string(n)}, {"GamesPlayed", std::to_string(n / 2)}}}});
        if (!answer) {
            state.SkipWithError("update not acknowledged");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Wall-clock time, because the clients mostly wait for the server; their processor time would
// overstate the rate.
BENCHMARK(DurableRecordUpdatesOverHttp)
    ->Setup(startServer)
    ->Teardown(stopServer)
    ->Threads(1)
    ->Threads(8)
    ->Threads(64)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
