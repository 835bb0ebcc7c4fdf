// Malformed, oversized and unauthorised requests and frames against a running ludo-server:
// each is answered as the protocol says, and the server keeps serving a well-behaved client.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "NetDevice.h"
#include "RawClients.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {
namespace {

// Sends raw HTTP requests and WebSocket frames to a ludo-server process that the suite starts once
// and its tests share. The setup also signs in an account and keeps its id, token and a login
// ticket, so a case can pass authentication and fail for its own reason. Table-driven tests
// compare the status, error code, reply or close code, then expectStillServing checks the health
// route and brings a new client online. The connection limit test stands apart with a server of
// its own, because it needs a much lower limit.
class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ASSERT_TRUE(server->start());
        // This device goes away when the setup ends, while its id and token are used by the later
        // tests.
        NetDevice d(server->address());
        ASSERT_TRUE(d.goOnline("bad-input-owner"));
        accountId = d.accountId();
        token = d.token();
        ticket = ticketOf("bad-input-ticket");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static std::string ticketOf(const std::string& customId) {
        auto r = httpCall(server->port(), "POST", "/v1/login/custom",
                          R"({"customId":")" + customId + R"(","create":true})");
        // With exceptions turned off, a body that does not parse gives a discarded value. That is
        // not an object, so the function returns an empty ticket instead of throwing.
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        return j.is_object() && j.contains("ticket") ? j["ticket"].get<std::string>() : std::string();
    }
    // The server still serves: health answers and a normal client gets online.
    static void expectStillServing() {
        EXPECT_EQ(httpCall(server->port(), "GET", "/health", "").status, 200u);
        NetDevice d(server->address());
        EXPECT_TRUE(d.goOnline("bad-input-after"));
    }
    // The id is always the real account's; only the token varies, so a forged token is the one
    // thing wrong with that message.
    std::string hello(const std::string& tokenText) const {
        return nlohmann::json{{"t", "hello"}, {"v", 1}, {"userName", accountId}, {"userId", accountId},
                              {"token", tokenText}, {"appId", "ludo-test"}, {"gameVersion", "1.4"}}
            .dump();
    }

    static ServerProcess* server;
    static std::string accountId;
    static std::string token;
    static std::string ticket;
};

// Static members need a definition outside the class; the pointer stays null until the suite's
// setup creates the server.
ServerProcess* BadInput::server = nullptr;
std::string BadInput::accountId;
std::string BadInput::token;
std::string BadInput::ticket;

TEST_F(BadInput, HttpRequestsAreAnsweredWithTheDocumentedError) {
    // 100 KiB, or 102400 characters, used as a customId to exceed the body limit.
    const std::string big(100 * 1024, 'x');
    const std::string bearer = "Bearer " + ticket;
    struct Case {
        const char* name;
        const char* method;
        std::string target;
        std::string body;
        std::map<std::string, std::string> headers;
        unsigned status;
        const char* code;  // "" when the body carries no error code
    };
    // Cases that carry the valid ticket get past authentication, so their error is about the
    // route, the body or the friend. Cases without it show which routes ask for a ticket and which
    // check their input straight away.
    const std::vector<Case> cases{
        {"body is not JSON", "POST", "/v1/login/custom", "{nope", {}, 400, "InvalidRequest"},
        {"body is an array", "POST", "/v1/login/custom", "[1,2]", {}, 400, "InvalidRequest"},
        {"field of the wrong type", "POST", "/v1/login/custom", R"({"customId":5,"create":true})", {}, 400, "InvalidRequest"},
        {"missing field", "POST", "/v1/login/email", R"({"email":"a@b.c"})", {}, 400, "InvalidRequest"},
        {"oversized body", "POST", "/v1/login/custom", R"({"customId":")" + big + R"("})", {}, 413, "InvalidRequest"},
        {"oversized header", "POST", "/v1/news/get", "{}", {{"X-Filler", std::string(16 * 1024, 'h')}}, 431, "InvalidRequest"},
        {"no ticket", "POST", "/v1/userData/get", "{}", {}, 401, "NotAuthenticated"},
        {"forged ticket", "POST", "/v1/userData/get", "{}", {{"Authorization", "Bearer 00ff"}}, 401, "NotAuthenticated"},
        {"ticket in the wrong scheme", "POST", "/v1/userData/get", "{}", {{"Authorization", ticket}}, 401, "NotAuthenticated"},
        {"unknown route", "POST", "/v1/nothing", "{}", {{"Authorization", bearer}}, 404, "InvalidRequest"},
        {"wrong method", "GET", "/v1/login/custom", "", {}, 405, "InvalidRequest"},
        {"record value not a text", "POST", "/v1/userData/update", R"({"changes":{"Coins":5}})", {{"Authorization", bearer}}, 400, "InvalidRequest"},
        {"record key too long", "POST", "/v1/userData/update", R"({"changes":{")" + std::string(300, 'k') + R"(":"1"}})", {{"Authorization", bearer}}, 400, "InvalidRequest"},
        {"news count out of range", "POST", "/v1/news/get", R"({"count":0})", {{"Authorization", bearer}}, 400, "InvalidRequest"},
        {"friend that does not exist", "POST", "/v1/friends/add", R"({"friendId":"NOSUCHACCOUNT"})", {{"Authorization", bearer}}, 400, "InvalidFriend"},
        {"social login without a provider", "POST", "/v1/login/social", R"({"accessToken":"t","create":true})", {}, 501, "NotConfigured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = httpCall(server->port(), c.method, c.target, c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body;
        // The code alone would not be enough: InvalidRequest comes with 400, 404, 405, 413 and
        // 431, so the status is compared as well.
        EXPECT_EQ(r.errorCode, c.code) << r.body;
    }
    expectStillServing();
}

TEST_F(BadInput, WebSocketFramesAreAnsweredOrClosedWithAReason) {
    struct Case {
        const char* name;
        bool authenticate;
        bool binary;
        std::string frame;
        const char* expectText;  // a message containing this arrives; "" when the server closes
        int closeCode;           // expected close code when the server closes
    };
    // There are two kinds of outcome. A bad command after a proper hello gets an error and the
    // connection lives on; a failed hello, a binary frame or an oversized message closes it. The
    // last case is 20480 spaces, which is not JSON either, yet it is closed for its size with 1009
    // and not answered with InvalidRequest.
    const std::vector<Case> cases{
        {"command before hello", false, false, R"({"t":"joinLobby"})", "", 1008},
        {"hello with a forged token", false, false, hello("ff00ff00"), "", 1008},
        {"hello of another protocol version", false, false, R"({"t":"hello","v":99})", "", 1008},
        {"not JSON", true, false, "{{{", "\"InvalidRequest\"", 0},
        {"no type", true, false, R"({"c":50})", "\"InvalidRequest\"", 0},
        {"unknown type", true, false, R"({"t":"teleport"})", "\"InvalidRequest\"", 0},
        {"event code out of range", true, false, R"({"t":"ev","c":300,"p":1})", "\"InvalidRequest\"", 0},
        {"event payload of the wrong type", true, false, R"({"t":"ev","c":50,"p":[1]})", "\"InvalidRequest\"", 0},
        {"event outside a room", true, false, R"({"t":"ev","c":50,"p":1})", "\"NotInRoom\"", 0},
        {"room property of the wrong type", true, false, R"({"t":"create","options":{"props":{"m":1.5}}})", "\"InvalidRequest\"", 0},
        {"binary frame", true, true, "\x01\x02", "", 1007},
        {"oversized message", true, false, std::string(20 * 1024, ' '), "", 1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, since several of them end with the server closing it.
        RawWs ws(server->port(), "/v1/realtime");
        if (c.authenticate) {
            ASSERT_TRUE(ws.sendText(hello(token)));
            // The frame under test must wait for this answer, or it could be judged as a command
            // sent before the hello.
            ASSERT_TRUE(ws.readUntil("\"connected\""));
        }
        ASSERT_TRUE(c.binary ? ws.sendBinary(c.frame) : ws.sendText(c.frame));
        if (*c.expectText) {
            EXPECT_TRUE(ws.readUntil(c.expectText));
            // Still open and still served.
            ASSERT_TRUE(ws.sendText(R"({"t":"joinLobby"})"));
            EXPECT_TRUE(ws.readUntil("\"lobbyJoined\""));
        } else {
            // Reads until nothing more comes, so the close code is looked at only after the server
            // has ended the connection.
            while (ws.read()) {
            }
            EXPECT_TRUE(ws.closed());
            EXPECT_EQ(ws.closeCode(), c.closeCode) << ws.closeReason();
        }
    }
    expectStillServing();
}

TEST_F(BadInput, AFloodOfRequestsIsRefusedAndThenTheConnectionClosed) {
    RawWs ws(server->port(), "/v1/chat");
    // The chat route's hello has appVersion where the realtime one has gameVersion, so the
    // fixture's hello() is not used here.
    ASSERT_TRUE(ws.sendText(nlohmann::json{{"t", "hello"}, {"v", 1}, {"userName", accountId}, {"userId", accountId},
                                           {"token", token}, {"appId", "c"}, {"appVersion", "1.4"}}
                                .dump()));
    ASSERT_TRUE(ws.readUntil("\"connected\""));
    // The results of the sends are ignored, because the server may close the connection before all
    // 400 have gone out.
    for (int i = 0; i < 400; ++i) ws.sendText(R"({"t":"setStatus","status":2})");
    // The order is part of the check: the refusal has to be read first, and the close with 1008
    // follows it.
    EXPECT_TRUE(ws.readUntil("\"LimitExceeded\""));
    while (ws.read()) {
    }
    EXPECT_EQ(ws.closeCode(), 1008);
    expectStillServing();
}

TEST(ConnectionLimit, OneAddressGetsNoMoreThanItsShare) {
    ServerProcess server({"--max-connections-per-address", "3"});
    ASSERT_TRUE(server.start());
    {
        // Three open sockets use up the whole share of 3, and the block keeps them alive while the
        // fourth connection is tried.
        RawWs a(server.port(), "/v1/realtime"), b(server.port(), "/v1/realtime"), c(server.port(), "/v1/realtime");
        ASSERT_FALSE(a.closed() || b.closed() || c.closed());
        // Even a plain health request is turned away, so HTTP and WebSocket connections count
        // against the same limit.
        auto refused = httpCall(server.port(), "GET", "/health", "");
        EXPECT_EQ(refused.status, 429u);
        EXPECT_EQ(refused.errorCode, "LimitExceeded");
    }
    // The slots come back when the connections go.
    bool healthy = false;
    // The server may notice the closed sockets a little later, so the request is repeated up to
    // 2000 times with 5 ms between tries, about ten seconds of waiting at most.
    for (int i = 0; i < 2000 && !healthy; ++i) {
        healthy = httpCall(server.port(), "GET", "/health", "").status == 200;
        if (!healthy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(healthy);
}

}  // namespace
}  // namespace ludo::nettest
