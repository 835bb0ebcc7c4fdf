// What one hostile client can make the server do before it has logged in: a request that must
// end only its own connection, framing that must not make the server hold ever more bytes,
// sockets that must not take every descriptor, and floods of logins, password guesses, recovery
// mails and room-code guesses that must be refused (429 with Retry-After, or LimitExceeded)
// while everybody else is served. Each test starts its own server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "NetDevice.h"
#include "RawClients.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The status of the HTTP answer at the start of raw bytes, 0 when there is none.
unsigned statusOf(const std::string& raw) {
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || raw.size() < 12) return 0;
    return static_cast<unsigned>(std::atoi(raw.c_str() + 9));
}

std::string guestLogin(const std::string& customId) {
    return nlohmann::json{{"customId", customId}, {"create", true}}.dump();
}

// The server still serves another client, quickly.
void expectServing(ServerProcess& server, const std::string& from = "127.0.0.9") {
    // A process that is aborting may take a moment to be gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(server.alive()) << server.log();
    auto start = Clock::now();
    EXPECT_EQ(httpCall(server.port(), "GET", "/health", "", {}, from).status, 200u);
    EXPECT_LT(secondsSince(start), 1.0);
}

TEST(HostileHttp, ATrailerFieldPastTheHeaderLimitEndsOnlyItsOwnConnection) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    RawTcp tcp(server.port());
    ASSERT_TRUE(tcp.connected());
    // A trailer field longer than a header field may be: the header limit holds for it too.
    std::string request =
        "POST /v1/news/get HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Long: " +
        std::string(70000, 'a') + "\r\n\r\n";
    tcp.send(request);
    auto answer = tcp.readAll(5);
    EXPECT_EQ(statusOf(answer), 431u) << answer.substr(0, 200);
    expectServing(server);
}

TEST(HostileHttp, FramingThatNeverEndsIsRefusedBeforeTheServerHoldsIt) {
    // Each request grows one piece without end; the server must answer and close long before
    // the client has sent it all, instead of buffering what it is sent.
    struct Case {
        const char* name;
        std::string start;
        char filler;
        unsigned status;
    };
    const std::string chunked = "POST /v1/news/get HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::vector<Case> cases{
        {"endless chunk extension", chunked + "1;", 'e', 0},
        {"endless chunk size line", chunked + "1", '0', 0},
        {"endless trailer", chunked + "0\r\nX-Trailer: ", 't', 431},
        {"endless header line", "GET /health HTTP/1.1\r\nX-Filler: ", 'h', 431},
    };
    ServerProcess server;
    ASSERT_TRUE(server.start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawTcp tcp(server.port());
        ASSERT_TRUE(tcp.connected());
        auto start = Clock::now();
        tcp.send(c.start);
        const std::string piece(64 * 1024, c.filler);
        // 16 MiB at most; a server that keeps reading takes it all.
        for (int i = 0; i < 256 && tcp.send(piece, 2); ++i) {
        }
        auto answer = tcp.readAll(3);
        unsigned status = statusOf(answer);
        if (c.status) {
            EXPECT_EQ(status, c.status) << answer.substr(0, 200);
        } else {
            EXPECT_TRUE(status == 400 || status == 431) << answer.substr(0, 200);
        }
        EXPECT_TRUE(tcp.closedByServer());
        EXPECT_LT(secondsSince(start), 8.0);
    }
    expectServing(server);
}

TEST(HostileHttp, TransferCodingsOtherThanChunkedAreNotImplemented) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    struct Case {
        const char* coding;
        unsigned status;
    };
    for (const Case& c : {Case{"gzip, chunked", 501}, Case{"identity", 501}, Case{"Chunked", 200}}) {
        SCOPED_TRACE(c.coding);
        RawTcp tcp(server.port());
        const std::string body = guestLogin("coding-device");
        char size[16];
        std::snprintf(size, sizeof size, "%zx", body.size());
        tcp.send(std::string("POST /v1/login/custom HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: ") +
                 c.coding + "\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n");
        auto answer = tcp.readAll(5);
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 300);
    }
    expectServing(server);
}

// Raises the test's own descriptor limit so it can open many sockets.
void raiseOwnFileLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(ConnectionFlood, SocketsOverTheLimitsAreClosedAtOnceAndTheDescriptorsLast) {
    raiseOwnFileLimit();
    // A small descriptor limit, far below what one address tries to open.
    ServerProcess server({"--max-connections-per-address", "16"});
    server.setFileLimit(256);
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawTcp>> idle;
    for (int i = 0; i < 600; ++i) idle.push_back(std::make_unique<RawTcp>(server.port()));
    // Another address is still served at once while the idle sockets are open.
    expectServing(server, "127.0.0.2");
    // The ones over the address's share were answered and closed straight away, without
    // waiting for a request.
    auto start = Clock::now();
    int closed = 0;
    for (int i = 16; i < 40; ++i) {
        auto answer = idle[i]->readAll(0.5);
        if (idle[i]->closedByServer()) ++closed;
        if (!answer.empty()) {
            EXPECT_EQ(statusOf(answer), 429u);
        }
    }
    EXPECT_EQ(closed, 24);
    EXPECT_LT(secondsSince(start), 3.0);
    idle.clear();
    // No flood of accept failures in the log.
    auto log = server.log();
    std::size_t failures = 0;
    for (auto at = log.find("Accept failed"); at != std::string::npos; at = log.find("Accept failed", at + 1))
        ++failures;
    EXPECT_LE(failures, 20u);
}

TEST(ConnectionFlood, TheTotalConnectionLimitHoldsAcrossAddresses) {
    ServerProcess server({"--max-connections", "4"});
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawTcp>> open;
    for (int i = 0; i < 4; ++i) open.push_back(std::make_unique<RawTcp>(server.port(), "127.0.0." + std::to_string(i + 2)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawTcp extra(server.port(), "127.0.0.20");
    auto answer = extra.readAll(2);
    EXPECT_EQ(statusOf(answer), 503u) << answer;
    EXPECT_TRUE(extra.closedByServer());
    open.clear();
    bool served = false;
    for (int i = 0; i < 200 && !served; ++i) {
        served = httpCall(server.port(), "GET", "/health", "").status == 200;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(served);
}

// These run on the default limits, which a deployment keeps unless it has a reason.
TEST(PreLoginLimits, LoginsAndNewAccountsAreCountedPerAddress) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const int port = server.port();
    // Thirty new guests from one address, then the next is refused with a time to come back...
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(httpCall(port, "POST", "/v1/login/custom", guestLogin("guest-" + std::to_string(i))).status, 200u);
    auto refused = httpCall(port, "POST", "/v1/login/custom", guestLogin("guest-30"));
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(refused.errorCode, "LimitExceeded");
    EXPECT_GE(std::atoi(refused.retryAfter.c_str()), 1);
    // ...while a device coming back to its account still logs in,
    EXPECT_EQ(httpCall(port, "POST", "/v1/login/custom", guestLogin("guest-0")).status, 200u);
    // and another address gets its own accounts.
    EXPECT_EQ(httpCall(port, "POST", "/v1/login/custom", guestLogin("guest-31"), {}, "127.0.0.2").status, 200u);
    // Past the login count every login from the address waits, an existing account's too.
    HttpReply over;
    for (int i = 0; i < 120 && over.status != 429; ++i) over = httpCall(port, "POST", "/v1/login/custom", guestLogin("guest-1"));
    EXPECT_EQ(over.status, 429u);
    EXPECT_FALSE(over.retryAfter.empty());
    EXPECT_EQ(httpCall(port, "POST", "/v1/login/custom", guestLogin("guest-1"), {}, "127.0.0.2").status, 200u);
}

std::string emailLogin(const std::string& email, const std::string& password) {
    return nlohmann::json{{"email", email}, {"password", password}}.dump();
}

TEST(PreLoginLimits, PasswordGuessesAreCountedPerAccountFromEveryAddress) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const int port = server.port();
    ASSERT_EQ(httpCall(port, "POST", "/v1/register", emailLogin("victim@example.com", "right-password")).status, 200u);
    ASSERT_EQ(httpCall(port, "POST", "/v1/register", emailLogin("other@example.com", "right-password")).status, 200u);
    // A right password spends nothing.
    EXPECT_EQ(httpCall(port, "POST", "/v1/login/email", emailLogin("victim@example.com", "right-password")).status, 200u);
    // Ten wrong guesses at least (more when a loaded machine checks so slowly that the count
    // refills in between), each from another address, until the account is held back.
    int wrong = 0;
    for (int i = 0; i < 40; ++i) {
        auto r = httpCall(port, "POST", "/v1/login/email", emailLogin("victim@example.com", "guess" + std::to_string(i)),
                          {}, "127.0.0." + std::to_string(i + 2));
        if (r.status == 429) break;
        EXPECT_EQ(r.status, 401u);
        ++wrong;
    }
    EXPECT_GE(wrong, 10);
    // The account waits now, whatever the address and even with the right password...
    auto locked = httpCall(port, "POST", "/v1/login/email", emailLogin("Victim@example.com", "right-password"), {},
                           "127.0.0.30");
    EXPECT_EQ(locked.status, 429u);
    EXPECT_GE(std::atoi(locked.retryAfter.c_str()), 1);
    // ...and other accounts do not.
    EXPECT_EQ(httpCall(port, "POST", "/v1/login/email", emailLogin("other@example.com", "right-password")).status, 200u);
}

TEST(PreLoginLimits, RecoveryMailsAreCountedPerAddressAndPerAccount) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const int port = server.port();
    for (const char* mail : {"a@example.com", "b@example.com", "c@example.com"})
        ASSERT_EQ(httpCall(port, "POST", "/v1/register", emailLogin(mail, "password1"), {}, "127.0.0.40").status, 200u);
    auto recover = [&](const std::string& mail, const std::string& from) {
        return httpCall(port, "POST", "/v1/recovery", nlohmann::json{{"email", mail}}.dump(), {}, from);
    };
    // Three mails to one account an hour, from wherever they are asked for.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(recover("a@example.com", "127.0.0." + std::to_string(i + 2)).status, 200u);
    auto perAccount = recover("a@example.com", "127.0.0.8");
    EXPECT_EQ(perAccount.status, 429u);
    EXPECT_FALSE(perAccount.retryAfter.empty());
    // Five a minute from one address, whichever accounts they are for.
    EXPECT_EQ(recover("b@example.com", "127.0.0.9").status, 200u);
    EXPECT_EQ(recover("c@example.com", "127.0.0.9").status, 200u);
    for (int i = 0; i < 3; ++i) recover("nobody" + std::to_string(i) + "@example.com", "127.0.0.9");
    EXPECT_EQ(recover("b@example.com", "127.0.0.9").status, 429u);
    EXPECT_EQ(recover("b@example.com", "127.0.0.10").status, 200u);
}

TEST(PreLoginLimits, PasswordWorkWaitsInItsOwnBoundedQueueAndGuestsPassIt) {
    // One hashing worker and room for two waiting: a burst of registrations from many
    // addresses is partly refused at once, and a guest logs in meanwhile without waiting.
    ServerProcess server({"--hash-workers", "1", "--hash-queue", "2"});
    ASSERT_TRUE(server.start());
    const int port = server.port();
    std::atomic<int> refused{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 24; ++i) {
        flood.emplace_back([&, i] {
            auto r = httpCall(port, "POST", "/v1/register",
                              emailLogin("user" + std::to_string(i) + "@example.com", "password-" + std::to_string(i)),
                              {}, "127.0." + std::to_string(i + 1) + ".1");
            if (r.status == 429 && !r.retryAfter.empty()) ++refused;
            ++answered;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = Clock::now();
    EXPECT_EQ(httpCall(port, "POST", "/v1/login/custom", guestLogin("patient-guest"), {}, "127.0.0.99").status, 200u);
    EXPECT_LT(secondsSince(start), 1.0);
    for (auto& t : flood) t.join();
    EXPECT_EQ(answered.load(), 24);
    EXPECT_GT(refused.load(), 0);
}

TEST(RoomCodes, FailedLookupsAndJoinsByNameAreCountedPerAccountAndAddress) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    NetDevice walker(server.address());
    ASSERT_TRUE(walker.goOnline("code-walker"));
    auto hello = nlohmann::json{{"t", "hello"}, {"v", 1}, {"userName", walker.accountId()}, {"userId", walker.accountId()}, {"token", walker.token()},
                                {"appId", "ludo-test"}, {"gameVersion", "1.4"}}
                     .dump();
    // Fresh connections do not start a fresh count: guesses of all of them add up.
    int notFound = 0;
    int limited = 0;
    for (int connection = 0; connection < 4; ++connection) {
        RawWs ws(server.port(), "/v1/realtime");
        ASSERT_TRUE(ws.sendText(hello));
        ASSERT_TRUE(ws.readUntil("\"connected\""));
        for (int i = 0; i < 10; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%08d", connection * 10 + i);
            ASSERT_TRUE(ws.sendText(nlohmann::json{{"t", "join"}, {"name", code}}.dump()));
            auto answer = ws.read(5);
            ASSERT_TRUE(answer);
            if (answer->find("RoomNotFound") != std::string::npos) ++notFound;
            if (answer->find("LimitExceeded") != std::string::npos) ++limited;
        }
    }
    EXPECT_EQ(notFound, 30);
    EXPECT_EQ(limited, 10);
    // A lookup by name is refused too now.
    RawWs ws(server.port(), "/v1/realtime");
    ASSERT_TRUE(ws.sendText(hello));
    ASSERT_TRUE(ws.readUntil("\"connected\""));
    ASSERT_TRUE(ws.sendText(R"({"t":"findRoom","rid":7,"name":"12345678"})"));
    EXPECT_TRUE(ws.readUntil("LimitExceeded"));
}

TEST(Accounts, ADisplayNameThatIsAnotherAccountsIdIsRefused) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto login = [&](const char* device) {
        auto j = nlohmann::json::parse(httpCall(server.port(), "POST", "/v1/login/custom", guestLogin(device)).body);
        return std::make_pair(j["accountId"].get<std::string>(), "Bearer " + j["ticket"].get<std::string>());
    };
    auto [victim, victimTicket] = login("victim-device");
    auto [mallory, malloryTicket] = login("mallory-device");
    auto rename = [&](const std::string& ticket, const std::string& name) {
        return httpCall(server.port(), "POST", "/v1/displayName", nlohmann::json{{"displayName", name}}.dump(),
                        {{"Authorization", ticket}});
    };
    auto taken = rename(malloryTicket, victim);
    EXPECT_EQ(taken.status, 400u);
    EXPECT_EQ(taken.errorCode, "InvalidName");
    EXPECT_EQ(rename(malloryTicket, mallory).status, 200u);
    EXPECT_EQ(rename(victimTicket, victim).status, 200u);
    auto registered = httpCall(server.port(), "POST", "/v1/register",
                               nlohmann::json{{"email", "m@example.com"}, {"password", "password1"}, {"userName", victim}}.dump());
    EXPECT_EQ(registered.errorCode, "InvalidName");
}

TEST(RealtimeHello, TheFieldsTheProtocolMarksOptionalMayBeLeftOut) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    NetDevice d(server.address());
    ASSERT_TRUE(d.goOnline("minimal-hello"));
    for (const char* path : {"/v1/realtime", "/v1/chat"}) {
        SCOPED_TRACE(path);
        RawWs ws(server.port(), path);
        ASSERT_TRUE(ws.sendText(nlohmann::json{{"t", "hello"}, {"v", 1}, {"userName", d.accountId()}, {"token", d.token()}}.dump()));
        EXPECT_TRUE(ws.readUntil("\"connected\""));
        ASSERT_TRUE(ws.sendText(nlohmann::json{{"t", "bye"}}.dump()));
    }
}

// Silence is what the idle time-out measures: a client that sends nothing but answers the
// server's pings (its WebSocket library does so while it reads) stays past the time-out, one
// that answers nothing is cut within about the time-out, and neither needs a hello for it.
TEST(IdleConnections, ASilentClientIsCutAndOneThatAnswersPingsStays) {
    ServerProcess server{{"--idle-timeout", "1", "--handshake-timeout", "30"}};
    ASSERT_TRUE(server.start());
    RawWs silent(server.port(), "/v1/realtime");
    RawWs quiet(server.port(), "/v1/realtime");
    // Reading answers pings; nothing else is sent, so the read runs out of time after 3 s.
    EXPECT_FALSE(quiet.read(3.0));
    EXPECT_TRUE(quiet.timedOut()) << "the server cut a client that answered its pings";
    // The silent one read nothing meanwhile, so it answered no ping: the server has cut it.
    EXPECT_FALSE(silent.read(1.0));
    EXPECT_TRUE(silent.closed());
    EXPECT_FALSE(silent.timedOut()) << "a silent client was not cut";
}

}  // namespace
}  // namespace ludo::nettest
