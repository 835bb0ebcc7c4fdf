// Backend routes: request checking, ticket authentication, the call into the services.
#include "server/net/BackendRoutes.h"

#include "base/Log.h"
#include "server/core/Services.h"
#include "server/core/Validation.h"
#include "server/store/Store.h"

namespace ludo::server {
namespace {

using Json = wire::Json;

// Generous upper bounds on the wire; the services check their own, tighter limits.
constexpr std::size_t kMaxField = 16 * 1024;
constexpr std::size_t kMaxId = 256;

HttpAnswer okAnswer(Json body) { return HttpAnswer{200, wire::dump(body)}; }

HttpAnswer errorAnswer(const ServiceError& e) {
    return HttpAnswer{wire::httpStatusFor(e.code), wire::httpError(e.code, e.message)};
}

// Retry-After is raised to at least one second, so a bucket that is about to free up never tells
// the client to retry at once.
HttpAnswer tooMany(std::string_view message, int retryAfterSeconds) {
    return HttpAnswer{429, wire::httpError(ErrorCode::LimitExceeded, message), std::max(1, retryAfterSeconds)};
}

core::RateAllowance perMinute(double count) { return core::RateAllowance{count, 60}; }

HttpAnswer bad(std::string_view message) {
    return HttpAnswer{400, wire::httpError(ErrorCode::InvalidRequest, message)};
}

Json grantJson(const core::SessionGrant& g) {
    return Json{{"accountId", g.accountId}, {"newlyCreated", g.newlyCreated}, {"ticket", g.ticket},
                {"expiresMs", g.expiresMs}};
}

Json recordJson(const UserData& data) {
    Json out = Json::object();
    for (const auto& [key, entry] : data) {
        out[key] = Json{{"value", entry.value},
                        {"updatedMs", entry.lastUpdatedMs},
                        {"public", entry.visibility == UserDataVisibility::Public}};
    }
    return out;
}

}  // namespace

// An allowance is a count and the seconds it is spread over. For sessions the seconds are derived
// from the two settings: a burst of 20 at 5 requests per second becomes 20 per 4 seconds, which
// keeps both the burst and the steady rate. The services and settings are kept by reference and
// must outlive the routes.
BackendRoutes::BackendRoutes(core::Services& services, const ServerSettings& settings)
    : services_(services),
      settings_(settings),
      sessionRates_(core::RateAllowance{settings.requestBurst, settings.requestBurst / settings.requestsPerSecond}),
      loginsByAddress_(perMinute(settings.loginsPerMinute)),
      newAccountsByAddress_(perMinute(settings.newAccountsPerMinute)),
      recoveriesByAddress_(perMinute(settings.recoveriesPerMinute)),
      recoveriesByAccount_(core::RateAllowance{settings.recoveriesPerAccountPerHour, 3600}),
      passwordGuessesByAccount_(perMinute(settings.passwordGuessesPerMinute)) {}

// One row of the table in find. addressLimit points to a member of BackendRoutes rather than to a
// bucket, so the static table can be shared by every instance; admit applies it to its own object.
// Null means the route has no such limit.
struct BackendRoutes::Route {
    std::string_view path;
    Handler handler;
    bool needsSession;    // acts for the ticket's account, and for nothing else
    bool login;           // counted against the logins of its address
    bool checksPassword;  // its work hashes or checks a password (the hashing workers run it)
    // The address limit of its own besides the login one, and what a client over it is told.
    core::RateBuckets BackendRoutes::*addressLimit;
    std::string_view overLimit;
};

// Matches the whole path exactly, so "/v1/register/" is not found. The table is static, so the
// returned pointer stays valid; null means no such route, and each caller has to test for it.
const BackendRoutes::Route* BackendRoutes::find(std::string_view target) {
    static const Route routes[] = {
        {"/v1/login/custom", &BackendRoutes::loginWithCustomId, false, true, false, nullptr, {}},
        {"/v1/login/email", &BackendRoutes::loginWithEmail, false, true, true, nullptr, {}},
        {"/v1/register", &BackendRoutes::registerUser, false, true, true, &BackendRoutes::newAccountsByAddress_,
         "too many new accounts from this address"},
        {"/v1/recovery", &BackendRoutes::sendRecoveryMail, false, false, false, &BackendRoutes::recoveriesByAddress_,
         "too many recovery mails from this address"},
        {"/v1/recovery/reset", &BackendRoutes::redeemRecovery, false, true, true, nullptr, {}},
        {"/v1/login/social", &BackendRoutes::loginWithSocial, false, true, false, nullptr, {}},
        {"/v1/link/social", &BackendRoutes::linkSocial, true, false, false, nullptr, {}},
        {"/v1/displayName", &BackendRoutes::setDisplayName, true, false, false, nullptr, {}},
        {"/v1/userData/get", &BackendRoutes::getUserData, true, false, false, nullptr, {}},
        {"/v1/userData/update", &BackendRoutes::updateUserData, true, false, false, nullptr, {}},
        {"/v1/friends/get", &BackendRoutes::getFriends, true, false, false, nullptr, {}},
        {"/v1/friends/add", &BackendRoutes::addFriend, true, false, false, nullptr, {}},
        {"/v1/friends/remove", &BackendRoutes::removeFriend, true, false, false, nullptr, {}},
        {"/v1/news/get", &BackendRoutes::getNews, true, false, false, nullptr, {}},
        {"/v1/token/realtime", &BackendRoutes::issueRealtimeToken, true, false, false, nullptr, {}},
    };
    for (const auto& r : routes) {
        if (r.path == target) return &r;
    }
    return nullptr;
}

bool BackendRoutes::checksPassword(const std::string& target) {
    const Route* r = find(target);
    return r && r->checksPassword;
}

// An empty answer means "go on", which includes an unknown path: route answers that one later. The
// custom id login has no new-account limit in the table, because only its handler learns whether
// an account was created.
std::optional<HttpAnswer> BackendRoutes::admit(const std::string& target, const std::string& address) {
    const Route* r = find(target);
    if (!r) return std::nullopt;
    // The login limit is counted first, then the route's own. A registration therefore uses up one
    // login of its address even when the new-account limit below refuses it.
    if (r->login && !loginsByAddress_.allow(address)) {
        return tooMany("too many logins from this address", loginsByAddress_.secondsUntilAllowed(address));
    }
    if (r->addressLimit) {
        auto& limit = this->*(r->addressLimit);
        if (!limit.allow(address)) return tooMany(r->overLimit, limit.secondsUntilAllowed(address));
    }
    return std::nullopt;
}

HttpAnswer BackendRoutes::handle(const std::string& target, std::string_view body,
                                 const std::string& bearer, const std::string& address) {
    // An empty body is read as {}, so a route without fields, such as the friends list, can be
    // posted with no body at all.
    auto json = wire::parseObject(body.empty() ? std::string_view("{}") : body);
    if (!json) return bad("body must be a JSON object");
    // Whatever a handler throws ends here as a 500. The exception's text goes to the log, and the
    // client gets a fixed message.
    try {
        return route(target, *json, bearer, address);
    } catch (const store::StoreError& e) {
        // The store's message may name tables or paths; the client gets a plain answer.
        log(std::string("Store error on ") + target + ": " + e.what());
        return HttpAnswer{500, wire::httpError(ErrorCode::Internal, "storage failure")};
    } catch (const std::exception& e) {
        log(std::string("Backend error on ") + target + ": " + e.what());
        return HttpAnswer{500, wire::httpError(ErrorCode::Internal, "internal error")};
    }
}

bool BackendRoutes::allowSession(const std::string& account) { return sessionRates_.allow(account); }

HttpAnswer BackendRoutes::route(const std::string& target, const Json& body, const std::string& bearer,
                                const std::string& address) {
    // titleId is optional at this level: when it cannot be read it becomes empty, and the account
    // calls that take it receive it that way. The string has to live in this function because Call
    // only refers to it.
    const std::string titleId = wire::text(body, "titleId", kMaxId, true).value_or("");
    const Route* r = find(target);
    // Call is made of references, here even to a temporary empty account, and is valid only until
    // the handler returns. A handler must copy what it wants to keep.
    if (r && !r->needsSession) return (this->*(r->handler))(Call{target, body, titleId, address, {}});

    // Everything else acts for the ticket's account and nothing else; a path that is no route
    // is told so only to a client with a valid ticket.
    if (bearer.empty()) {
        return HttpAnswer{401, wire::httpError(ErrorCode::NotAuthenticated, "session ticket required")};
    }
    auto account = services_.accounts().authenticate(bearer);
    if (!account) {
        return HttpAnswer{401, wire::httpError(ErrorCode::NotAuthenticated, "session ticket unknown or expired")};
    }
    // Counted after authentication because the key is the account: two tickets of the same account
    // share one allowance, and a request with a bad ticket uses up nobody's. Requests for unknown
    // paths count as well.
    if (!allowSession(account.value())) {
        return HttpAnswer{429, wire::httpError(ErrorCode::LimitExceeded, "too many requests for this session")};
    }
    // r is null here for an unknown path, so this test must stay ahead of the handler call below.
    if (!r) return HttpAnswer{404, wire::httpError(ErrorCode::InvalidRequest, "unknown route")};
    return (this->*(r->handler))(Call{target, body, titleId, address, account.value()});
}

HttpAnswer BackendRoutes::loginWithCustomId(const Call& call) {
    auto customId = wire::text(call.body, "customId", kMaxField);
    // A missing create means false, while one that is present but not a bool leaves the optional
    // empty and is refused. The other optional flags, forceLink and public, follow the same
    // pattern.
    auto create = call.body.contains("create") ? wire::boolean(call.body, "create") : std::optional<bool>(false);
    if (!customId || !create) return bad("needs customId (text) and create (bool)");
    // Only a login that would create an account counts against the new-account limit;
    // a device coming back to its own account is never held up by it.
    const bool mayCreate = *create && newAccountsByAddress_.available(call.address);
    // Over the limit, the login still runs, but without permission to create. An existing account
    // gets in as usual; an unknown one comes back as AccountNotFound.
    auto r = services_.accounts().loginWithCustomId(call.titleId, *customId, mayCreate);
    // Turns that AccountNotFound into a 429, since the client did ask for creation and only the
    // limit prevented it. A client that sent create as false gets the plain AccountNotFound.
    if (*create && !mayCreate && !r && r.error().code == ErrorCode::AccountNotFound) {
        return tooMany("too many new accounts from this address", newAccountsByAddress_.secondsUntilAllowed(call.address));
    }
    // available above only looks; the allowance is spent here, once an account really was created.
    if (r && r.value().newlyCreated) newAccountsByAddress_.spend(call.address);
    return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::loginWithEmail(const Call& call) {
    auto email = wire::text(call.body, "email", kMaxField);
    auto password = wire::text(call.body, "password", kMaxField, true);
    if (!email || !password) return bad("needs email and password");
    // Guesses are counted per account, whatever address they come from; a failed guess
    // spends, a right password does not.
    const std::string guessKey = core::normaliseEmail(*email, services_.settings().maxEmailLength);
    // Tested before the account service is called, so an account that is over its limit costs no
    // password check.
    if (!passwordGuessesByAccount_.available(guessKey)) {
        return tooMany("too many failed logins for this account, try again later",
                       passwordGuessesByAccount_.secondsUntilAllowed(guessKey));
    }
    auto r = services_.accounts().loginWithEmail(call.titleId, *email, *password);
    // Only a wrong credential counts as a guess. Other errors, such as a storage failure, leave
    // the allowance alone, so an outage does not lock the account out.
    if (!r && r.error().code == ErrorCode::InvalidCredentials) passwordGuessesByAccount_.spend(guessKey);
    return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
}

// The address limits were already counted in admit, so an attempt that fails here has used them up
// too, unlike the custom id login, which pays only for an account it created. A userName that
// cannot be read is passed on as empty.
HttpAnswer BackendRoutes::registerUser(const Call& call) {
    auto email = wire::text(call.body, "email", kMaxField);
    auto password = wire::text(call.body, "password", kMaxField, true);
    auto userName = wire::text(call.body, "userName", kMaxField, true).value_or("");
    if (!email || !password) return bad("needs email and password");
    auto r = services_.accounts().registerUser(call.titleId, *email, *password, userName);
    return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::sendRecoveryMail(const Call& call) {
    auto email = wire::text(call.body, "email", kMaxField);
    if (!email) return bad("needs email");
    const std::string mailKey = core::normaliseEmail(*email, services_.settings().maxEmailLength);
    // allow counts the request before the account service is asked, so the limit covers requests
    // for an address whether or not a mail goes out. The key is normalised as for logins, and the
    // allowance runs over an hour.
    if (!recoveriesByAccount_.allow(mailKey)) {
        return tooMany("too many recovery mails for this account, try again later",
                       recoveriesByAccount_.secondsUntilAllowed(mailKey));
    }
    auto r = services_.accounts().sendAccountRecoveryEmail(call.titleId, *email);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

// The reset code from a recovery mail and the new password; the code works once.
HttpAnswer BackendRoutes::redeemRecovery(const Call& call) {
    auto code = wire::text(call.body, "resetCode", kMaxField);
    auto password = wire::text(call.body, "newPassword", kMaxField, true);
    if (!code || !password) return bad("needs resetCode and newPassword");
    // Neither title nor account is passed: the reset code alone has to identify whose password
    // changes.
    auto r = services_.accounts().resetPassword(*code, *password);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::loginWithSocial(const Call& call) {
    auto token = wire::text(call.body, "accessToken", kMaxField);
    auto create = call.body.contains("create") ? wire::boolean(call.body, "create") : std::optional<bool>(false);
    if (!token || !create) return bad("needs accessToken and create (bool)");
    auto r = services_.accounts().loginWithSocial(call.titleId, *token, *create);
    return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::linkSocial(const Call& call) {
    auto token = wire::text(call.body, "accessToken", kMaxField);
    auto force = call.body.contains("forceLink") ? wire::boolean(call.body, "forceLink") : std::optional<bool>(false);
    if (!token || !force) return bad("needs accessToken and forceLink (bool)");
    // The account to link comes from the ticket, never from the body, so a client cannot name
    // another one. The same holds for every handler below.
    auto r = services_.accounts().linkSocialAccount(call.account, *token, *force);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::setDisplayName(const Call& call) {
    auto name = wire::text(call.body, "displayName", kMaxField, true);
    if (!name) return bad("needs displayName");
    auto r = services_.accounts().updateDisplayName(call.account, *name);
    // Answers the name the service returned, which need not be the text that was sent, so a client
    // should take over this one.
    return r ? okAnswer(Json{{"displayName", r.value()}}) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::getUserData(const Call& call) {
    // A missing accountId is passed on as an empty text; one that is present but unusable is
    // refused instead of being treated as missing.
    auto whose = call.body.contains("accountId") ? wire::text(call.body, "accountId", kMaxId, true)
                                                 : std::optional<std::string>("");
    if (!whose) return bad("accountId must be a text");
    // The caller and the account asked for are separate arguments; they must not be swapped, since
    // the first one is the authenticated side.
    auto r = services_.records().getUserData(call.account, *whose);
    return r ? okAnswer(Json{{"data", recordJson(r.value())}}) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::updateUserData(const Call& call) {
    auto it = call.body.find("changes");
    if (it == call.body.end() || !it->is_object()) return bad("needs changes {key: text}");
    std::map<std::string, std::string> changes;
    for (auto c = it->begin(); c != it->end(); ++c) {
        // All values are checked before the service is called, so {"a": "1", "b": 2} is refused as
        // a whole and "a" is not written either.
        if (!c.value().is_string()) return bad("every change must be a text value");
        changes.emplace(c.key(), c.value().get<std::string>());
    }
    auto isPublic = call.body.contains("public") ? wire::boolean(call.body, "public") : std::optional<bool>(false);
    if (!isPublic) return bad("public must be a bool");
    // One visibility goes with the whole call: keys that need different ones have to be sent in
    // separate requests.
    auto r = services_.records().updateUserData(call.account, changes,
                                                *isPublic ? UserDataVisibility::Public : UserDataVisibility::Private);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::getFriends(const Call& call) {
    auto r = services_.friends().friends(call.account);
    if (!r) return errorAnswer(r.error());
    // Starts as an explicit array so that an account without friends gets [] in the answer; a
    // default Json would be null.
    Json list = Json::array();
    for (const auto& f : r.value())
        list.push_back(Json{{"accountId", f.accountId}, {"titleDisplayName", f.titleDisplayName}});
    return okAnswer(Json{{"friends", list}});
}

HttpAnswer BackendRoutes::addFriend(const Call& call) {
    auto friendId = wire::text(call.body, "friendId", kMaxId);
    if (!friendId) return bad("needs friendId");
    auto r = services_.friends().addFriend(call.account, *friendId);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::removeFriend(const Call& call) {
    auto friendId = wire::text(call.body, "friendId", kMaxId);
    if (!friendId) return bad("needs friendId");
    auto r = services_.friends().removeFriend(call.account, *friendId);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::getNews(const Call& call) {
    // The upper bound keeps the cast to int below from losing anything. How many items really come
    // back is left to the news service.
    auto count = wire::integer(call.body, "count", 1, 1000000);
    if (!count) return bad("needs count (integer of at least 1)");
    auto r = services_.news().news(static_cast<int>(*count));
    if (!r) return errorAnswer(r.error());
    Json list = Json::array();
    for (const auto& n : r.value())
        list.push_back(Json{{"newsId", n.newsId}, {"title", n.title}, {"body", n.body}, {"timestampMs", n.timestampMs}});
    return okAnswer(Json{{"news", list}});
}

HttpAnswer BackendRoutes::issueRealtimeToken(const Call& call) {
    auto appId = wire::text(call.body, "applicationId", kMaxId, true);
    if (!appId) return bad("needs applicationId");
    // kMaxId is only the outer bound: an id of 200 plain ASCII characters gets past it, but issue
    // takes at most 128 bytes and answers InvalidRequest. An empty id is refused there as well.
    auto r = services_.tokens().issue(call.account, *appId);
    return r ? okAnswer(Json{{"token", r.value()}}) : errorAnswer(r.error());
}

}  // namespace ludo::server
