// The backend client: JSON POSTs over Beast, answers delivered from poll().
#include "platform/net/NetBackend.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "base/Log.h"

namespace ludo::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;

namespace {

// Turns backend calls into JSON POSTs and their answers into callbacks. A public method builds the
// body and hands it to post(), which adds the headers and the current ticket and starts a
// Connection on the shared io_context. Completions run only inside poll(), and so do the
// callbacks. On the way back post() sorts out transport failures and statuses other than 200, and
// parsed() or done() turns a 200 into the caller's success callback. login() also stores the
// ticket and account id for later use. An answer body above the 4 MiB set here fails the read.
constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

// Covers every failure before a whole answer was read, an oversized body included, so Disconnected
// does not prove that the server never acted on the request.
ServiceError transportError(const std::string& what) {
    return serviceError(ErrorCode::Disconnected, "backend unreachable: " + what);
}

// The server's error body, or a plain one from the status.
ServiceError answerError(unsigned status, const std::string& body) {
    // With exceptions off, unparsable text gives a discarded value that is not an object, so an
    // HTML page sent with status 502 ends as Internal with "backend answered HTTP 502".
    Json j = Json::parse(body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object()) {
        const auto& e = j["error"];
        auto code = e.contains("code") && e["code"].is_string() ? errorCodeFromName(e["code"].get<std::string>())
                                                                : std::nullopt;
        std::string message = e.contains("message") && e["message"].is_string() ? e["message"].get<std::string>() : "";
        return serviceError(code.value_or(ErrorCode::Internal), message);
    }
    return serviceError(ErrorCode::Internal, "backend answered HTTP " + std::to_string(status));
}

}  // namespace

// One request on its own connection: resolve, connect, write, read, answer.
class NetBackend::Connection : public std::enable_shared_from_this<Connection> {
public:
    using Done = std::function<void(unsigned status, std::string body, std::optional<std::string> failure)>;

    // The object must be owned by a shared_ptr before run(), since each waiting step holds it
    // through shared_from_this(). The options are kept by reference and have to outlive it.
    Connection(asio::io_context& ioc, const NetOptions& options, http::request<http::string_body> request, Done done)
        : resolver_(ioc), stream_(ioc), options_(options), request_(std::move(request)), done_(std::move(done)) {}

    // Remembers where this attempt began, so that tryNext() stops after one round even if another
    // client moves the shared list meanwhile.
    void run() {
        choice_ = currentAddress(options_);
        first_ = choice_.index;
        resolve();
    }

private:
    void resolve() {
        request_.set(http::field::host, choice_.address.host);
        resolver_.async_resolve(choice_.address.host, choice_.address.port,
                                beast::bind_front_handler(&Connection::onResolve, shared_from_this()));
    }
    // Nothing was sent yet: the request may go to the deployment's next address instead.
    bool tryNext() {
        // With three addresses and a start at index 1 the attempt goes 1, 2, 0; then nextAddress()
        // returns nothing and the caller reports the last failure.
        auto next = nextAddress(options_, first_, choice_.index);
        if (!next) return false;
        choice_ = *next;
        stream_.close();
        resolve();
        return true;
    }
    void onResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return tryNext() ? void() : finish(0, {}, "resolve: " + ec.message());
        // Each address gets the full connect limit, so a round of three at 10 seconds can take 30
        // seconds plus name resolution.
        stream_.expires_after(std::chrono::milliseconds(static_cast<long>(options_.connectTimeoutSeconds * 1000)));
        stream_.async_connect(results, beast::bind_front_handler(&Connection::onConnect, shared_from_this()));
    }
    void onConnect(beast::error_code ec, tcp::endpoint) {
        if (ec) return tryNext() ? void() : finish(0, {}, "connect: " + ec.message());
        // One deadline for the write and the read together; onWrite() does not renew it.
        stream_.expires_after(std::chrono::milliseconds(static_cast<long>(options_.requestTimeoutSeconds * 1000)));
        http::async_write(stream_, request_, beast::bind_front_handler(&Connection::onWrite, shared_from_this()));
    }
    void onWrite(beast::error_code ec, std::size_t) {
        // From here on a failure is final: the server may already have received the request, and
        // sending it to another address could carry it out twice.
        if (ec) return finish(0, {}, "write: " + ec.message());
        // Has to be set before the read starts; a longer body then ends in onRead() with an error
        // instead of filling memory.
        parser_.body_limit(kMaxAnswerBytes);
        http::async_read(stream_, buffer_, parser_, beast::bind_front_handler(&Connection::onRead, shared_from_this()));
    }
    void onRead(beast::error_code ec, std::size_t) {
        if (ec) return finish(0, {}, "read: " + ec.message());
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        auto& res = parser_.get();
        finish(res.result_int(), std::move(res.body()), std::nullopt);
    }
    void finish(unsigned status, std::string body, std::optional<std::string> failure) {
        // The callback is moved to a local first, so what it captured is released when it returns
        // and not with the connection.
        if (auto done = std::move(done_)) done(status, std::move(body), std::move(failure));
    }

    tcp::resolver resolver_;
    beast::tcp_stream stream_;
    const NetOptions& options_;
    AddressChoice choice_;
    std::size_t first_ = 0;
    // The buffer, request and parser are members because the asynchronous operations still use
    // them after the call that started them has returned.
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response_parser<http::string_body> parser_;
    Done done_;
};

// ioc is declared after options and so is destroyed first. Handlers still waiting are then
// destroyed without being called: requests open when the backend goes away get neither callback.
struct NetBackend::Impl {
    NetOptions options;
    asio::io_context ioc{1};
};

NetBackend::NetBackend(NetOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

NetBackend::~NetBackend() = default;

void NetBackend::poll() {
    impl_->ioc.poll();
    // A context that ran out of work is stopped, and later poll() calls would do nothing without
    // the restart.
    impl_->ioc.restart();
}

void NetBackend::post(const std::string& route, std::string body, std::function<void(const std::string&)> onAnswer,
                      ErrorCallback onError) {
    http::request<http::string_body> req{http::verb::post, route, 11};
    req.set(http::field::host, impl_->options.host);
    req.set(http::field::content_type, "application/json");
    req.set(http::field::connection, "close");
    // The ticket is copied in as the request is built: one posted before a login answer arrives
    // keeps the old ticket, or none.
    if (!ticket_.empty()) req.set(http::field::authorization, "Bearer " + ticket_);
    req.body() = std::move(body);
    // Sets Content-Length from the body, so it must follow the assignment above.
    req.prepare_payload();
    ++pending_;
    auto connection = std::make_shared<Connection>(
        impl_->ioc, impl_->options, std::move(req),
        [this, route, onAnswer = std::move(onAnswer), onError = std::move(onError)](
            unsigned status, std::string answer, std::optional<std::string> failure) {
            // Lowered before any callback runs, so a callback that asks pending() no longer counts
            // its own request.
            --pending_;
            if (failure) {
                log("Backend " + route + " failed: " + *failure);
                if (onError) onError(transportError(*failure));
                return;
            }
            // Only 200 is a success; a 204 or a redirect also goes to onError.
            if (status != 200) {
                if (onError) onError(answerError(status, answer));
                return;
            }
            if (onAnswer) onAnswer(answer);
        });
    connection->run();
}

void NetBackend::request(const std::string& route, const std::string& jsonBody,
                         std::function<void(const std::string&)> onSuccess, ErrorCallback onError) {
    // Skips parsed(): the caller gets the text of a 200 as it came, whether or not it is JSON.
    post(route, jsonBody, std::move(onSuccess), std::move(onError));
}

namespace {

// Parses an answer body; a malformed one becomes an error callback, never an exception.
template <class T, class Fn>
std::function<void(const std::string&)> parsed(Fn&& read, SuccessCallback<T> onSuccess, ErrorCallback onError) {
    return [read = std::forward<Fn>(read), onSuccess = std::move(onSuccess), onError](const std::string& body) {
        Json j = Json::parse(body, nullptr, false);
        std::optional<T> value;
        if (j.is_object()) {
            try {
                value = read(j);
            } catch (const Json::exception&) {
                value.reset();
            }
        }
        if (!value) {
            log("Backend answer malformed");
            if (onError) onError(serviceError(ErrorCode::Internal, "malformed answer"));
            return;
        }
        // Called outside the try block, so a JSON exception thrown by the caller's own callback is
        // not mistaken for a malformed answer.
        if (onSuccess) onSuccess(*value);
    };
}

// For calls that need nothing from the answer: any 200 counts as success, and the body is not
// parsed.
std::function<void(const std::string&)> done(DoneCallback onSuccess) {
    return [onSuccess = std::move(onSuccess)](const std::string&) {
        if (onSuccess) onSuccess();
    };
}

}  // namespace

void NetBackend::login(const std::string& route, std::string body, SuccessCallback<LoginResult> onSuccess,
                       ErrorCallback onError) {
    // The ticket of a new login replaces the old one, also for requests made meanwhile.
    auto read = [this](const Json& j) -> std::optional<LoginResult> {
        ticket_ = j.at("ticket").get<std::string>();
        accountId_ = j.at("accountId").get<std::string>();
        return LoginResult{accountId_, j.at("newlyCreated").get<bool>()};
    };
    // onError goes into parsed() and to post() as well, because the two report different failures:
    // a malformed 200 in the first, transport errors and other statuses in the second. One request
    // reaches only one of them.
    post(route, std::move(body), parsed<LoginResult>(read, std::move(onSuccess), onError), onError);
}

void NetBackend::loginWithCustomId(const std::string& customId, bool createIfMissing,
                                   SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    Json body{{"titleId", titleId_}, {"customId", customId}, {"create", createIfMissing}};
    login("/v1/login/custom", body.dump(), std::move(onSuccess), std::move(onError));
}

void NetBackend::loginWithEmail(const std::string& email, const std::string& password,
                                SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    Json body{{"titleId", titleId_}, {"email", email}, {"password", password}};
    // Gives compact output in which invalid UTF-8 is replaced with U+FFFD; the default error
    // handler would throw out of this call instead. The same holds wherever these dump() arguments
    // are used.
    login("/v1/login/email", body.dump(-1, ' ', false, Json::error_handler_t::replace), std::move(onSuccess),
          std::move(onError));
}

void NetBackend::registerUser(const std::string& email, const std::string& password, const std::string& userName,
                              SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    Json body{{"titleId", titleId_}, {"email", email}, {"password", password}, {"userName", userName}};
    login("/v1/register", body.dump(-1, ' ', false, Json::error_handler_t::replace), std::move(onSuccess),
          std::move(onError));
}

void NetBackend::sendAccountRecoveryEmail(const std::string& email, DoneCallback onSuccess, ErrorCallback onError) {
    Json body{{"titleId", titleId_}, {"email", email}};
    post("/v1/recovery", body.dump(-1, ' ', false, Json::error_handler_t::replace), done(std::move(onSuccess)),
         std::move(onError));
}

void NetBackend::resetPassword(const std::string& resetCode, const std::string& newPassword, DoneCallback onSuccess,
                               ErrorCallback onError) {
    Json body{{"titleId", titleId_}, {"resetCode", resetCode}, {"newPassword", newPassword}};
    // Goes through post() and not login(), so a successful reset leaves the stored ticket and
    // account id unchanged.
    post("/v1/recovery/reset", body.dump(-1, ' ', false, Json::error_handler_t::replace), done(std::move(onSuccess)),
         std::move(onError));
}

void NetBackend::loginWithSocial(const std::string& accessToken, bool createIfMissing,
                                 SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    Json body{{"titleId", titleId_}, {"accessToken", accessToken}, {"create", createIfMissing}};
    login("/v1/login/social", body.dump(-1, ' ', false, Json::error_handler_t::replace), std::move(onSuccess),
          std::move(onError));
}

void NetBackend::linkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                                   ErrorCallback onError) {
    Json body{{"accessToken", accessToken}, {"forceLink", forceLink}};
    post("/v1/link/social", body.dump(-1, ' ', false, Json::error_handler_t::replace), done(std::move(onSuccess)),
         std::move(onError));
}

void NetBackend::updateDisplayName(const std::string& displayName, SuccessCallback<std::string> onSuccess,
                                   ErrorCallback onError) {
    Json body{{"displayName", displayName}};
    // The callback gets the name as the server returned it, which may differ from the one sent.
    auto read = [](const Json& j) -> std::optional<std::string> { return j.at("displayName").get<std::string>(); };
    post("/v1/displayName", body.dump(-1, ' ', false, Json::error_handler_t::replace),
         parsed<std::string>(read, std::move(onSuccess), onError), onError);
}

void NetBackend::getUserData(const std::string& accountId, SuccessCallback<UserData> onSuccess,
                             ErrorCallback onError) {
    Json body{{"accountId", accountId}};
    auto read = [](const Json& j) -> std::optional<UserData> {
        UserData out;
        // One record without a string "value" throws and makes the whole answer malformed, whereas
        // a missing updatedMs becomes 0 and a missing public flag becomes Private.
        for (const auto& [key, entry] : j.at("data").items()) {
            UserDataRecord r;
            r.value = entry.at("value").get<std::string>();
            r.lastUpdatedMs = entry.value("updatedMs", std::int64_t{0});
            r.visibility = entry.value("public", false) ? UserDataVisibility::Public : UserDataVisibility::Private;
            out.emplace(key, std::move(r));
        }
        return out;
    };
    post("/v1/userData/get", body.dump(-1, ' ', false, Json::error_handler_t::replace),
         parsed<UserData>(read, std::move(onSuccess), onError), onError);
}

void NetBackend::updateUserData(const std::map<std::string, std::string>& changes, UserDataVisibility visibility,
                                DoneCallback onSuccess, ErrorCallback onError) {
    // One flag covers all keys of the call: a = 1 made public goes out as
    // {"changes":{"a":"1"},"public":true}. Keys that need different visibility take separate
    // calls.
    Json body{{"changes", changes}, {"public", visibility == UserDataVisibility::Public}};
    post("/v1/userData/update", body.dump(-1, ' ', false, Json::error_handler_t::replace),
         done(std::move(onSuccess)), std::move(onError));
}

void NetBackend::getFriendsList(SuccessCallback<std::vector<FriendInfo>> onSuccess, ErrorCallback onError) {
    auto read = [](const Json& j) -> std::optional<std::vector<FriendInfo>> {
        std::vector<FriendInfo> out;
        for (const auto& f : j.at("friends"))
            out.push_back(FriendInfo{f.at("accountId").get<std::string>(), f.at("titleDisplayName").get<std::string>()});
        return out;
    };
    post("/v1/friends/get", "{}", parsed<std::vector<FriendInfo>>(read, std::move(onSuccess), onError), onError);
}

void NetBackend::addFriend(const std::string& friendAccountId, DoneCallback onSuccess, ErrorCallback onError) {
    Json body{{"friendId", friendAccountId}};
    post("/v1/friends/add", body.dump(-1, ' ', false, Json::error_handler_t::replace), done(std::move(onSuccess)),
         std::move(onError));
}

void NetBackend::removeFriend(const std::string& friendAccountId, DoneCallback onSuccess, ErrorCallback onError) {
    Json body{{"friendId", friendAccountId}};
    post("/v1/friends/remove", body.dump(-1, ' ', false, Json::error_handler_t::replace), done(std::move(onSuccess)),
         std::move(onError));
}

void NetBackend::getTitleNews(int count, SuccessCallback<std::vector<TitleNewsItem>> onSuccess,
                              ErrorCallback onError) {
    Json body{{"count", count}};
    auto read = [](const Json& j) -> std::optional<std::vector<TitleNewsItem>> {
        std::vector<TitleNewsItem> out;
        // An item without timestampMs gets 0, but a missing newsId, title or body fails the whole
        // answer. An empty array is a success with no items.
        for (const auto& n : j.at("news")) {
            out.push_back(TitleNewsItem{n.at("newsId").get<std::string>(), n.at("title").get<std::string>(),
                                        n.at("body").get<std::string>(), n.value("timestampMs", std::int64_t{0})});
        }
        return out;
    };
    post("/v1/news/get", body.dump(), parsed<std::vector<TitleNewsItem>>(read, std::move(onSuccess), onError),
         onError);
}

void NetBackend::getRealtimeToken(const std::string& applicationId, SuccessCallback<std::string> onSuccess,
                                  ErrorCallback onError) {
    Json body{{"applicationId", applicationId}};
    // The token is only handed to the callback; the session ticket stays as it is.
    auto read = [](const Json& j) -> std::optional<std::string> { return j.at("token").get<std::string>(); };
    post("/v1/token/realtime", body.dump(-1, ' ', false, Json::error_handler_t::replace),
         parsed<std::string>(read, std::move(onSuccess), onError), onError);
}

}  // namespace ludo::net
