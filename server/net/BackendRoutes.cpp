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

HttpAnswer tooMany(std::string_view message, int retryAfterSeconds) {
    return HttpAnswer{429, wire::httpError(ErrorCode::LimitExceeded, message), std::max(1, retryAfterSeconds)};
}

bool isLogin(const std::string& target) {
    return target == "/v1/login/custom" || target == "/v1/login/email" || target == "/v1/register" ||
           target == "/v1/login/social" || target == "/v1/recovery/reset";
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

BackendRoutes::BackendRoutes(core::Services& services, const ServerSettings& settings)
    : services_(services),
      settings_(settings),
      sessionRates_(core::RateAllowance{settings.requestBurst, settings.requestBurst / settings.requestsPerSecond}),
      loginsByAddress_(perMinute(settings.loginsPerMinute)),
      newAccountsByAddress_(perMinute(settings.newAccountsPerMinute)),
      recoveriesByAddress_(perMinute(settings.recoveriesPerMinute)),
      recoveriesByAccount_(core::RateAllowance{settings.recoveriesPerAccountPerHour, 3600}),
      passwordGuessesByAccount_(perMinute(settings.passwordGuessesPerMinute)) {}

bool BackendRoutes::checksPassword(const std::string& target) {
    return target == "/v1/login/email" || target == "/v1/register" || target == "/v1/recovery/reset";
}

std::optional<HttpAnswer> BackendRoutes::admit(const std::string& target, const std::string& address) {
    if (isLogin(target) && !loginsByAddress_.allow(address)) {
        return tooMany("too many logins from this address", loginsByAddress_.secondsUntilAllowed(address));
    }
    if (target == "/v1/register" && !newAccountsByAddress_.allow(address)) {
        return tooMany("too many new accounts from this address", newAccountsByAddress_.secondsUntilAllowed(address));
    }
    if (target == "/v1/recovery" && !recoveriesByAddress_.allow(address)) {
        return tooMany("too many recovery mails from this address", recoveriesByAddress_.secondsUntilAllowed(address));
    }
    return std::nullopt;
}

HttpAnswer BackendRoutes::handle(const std::string& target, std::string_view body,
                                 const std::string& bearer, const std::string& address) {
    auto json = wire::parseObject(body.empty() ? std::string_view("{}") : body);
    if (!json) return bad("body must be a JSON object");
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
    auto& accounts = services_.accounts();
    const std::string titleId = wire::text(body, "titleId", kMaxId, true).value_or("");

    if (target == "/v1/login/custom") {
        auto customId = wire::text(body, "customId", kMaxField);
        auto create = body.contains("create") ? wire::boolean(body, "create") : std::optional<bool>(false);
        if (!customId || !create) return bad("needs customId (text) and create (bool)");
        // Only a login that would create an account counts against the new-account limit;
        // a device coming back to its own account is never held up by it.
        const bool mayCreate = *create && newAccountsByAddress_.available(address);
        auto r = accounts.loginWithCustomId(titleId, *customId, mayCreate);
        if (*create && !mayCreate && !r && r.error().code == ErrorCode::AccountNotFound) {
            return tooMany("too many new accounts from this address", newAccountsByAddress_.secondsUntilAllowed(address));
        }
        if (r && r.value().newlyCreated) newAccountsByAddress_.spend(address);
        return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
    }
    if (target == "/v1/login/email") {
        auto email = wire::text(body, "email", kMaxField);
        auto password = wire::text(body, "password", kMaxField, true);
        if (!email || !password) return bad("needs email and password");
        // Guesses are counted per account, whatever address they come from; a failed guess
        // spends, a right password does not.
        const std::string guessKey = core::normaliseEmail(*email, services_.settings().maxEmailLength);
        if (!passwordGuessesByAccount_.available(guessKey)) {
            return tooMany("too many failed logins for this account, try again later",
                           passwordGuessesByAccount_.secondsUntilAllowed(guessKey));
        }
        auto r = accounts.loginWithEmail(titleId, *email, *password);
        if (!r && r.error().code == ErrorCode::InvalidCredentials) passwordGuessesByAccount_.spend(guessKey);
        return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
    }
    if (target == "/v1/register") {
        auto email = wire::text(body, "email", kMaxField);
        auto password = wire::text(body, "password", kMaxField, true);
        auto userName = wire::text(body, "userName", kMaxField, true).value_or("");
        if (!email || !password) return bad("needs email and password");
        auto r = accounts.registerUser(titleId, *email, *password, userName);
        return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
    }
    if (target == "/v1/recovery") {
        auto email = wire::text(body, "email", kMaxField);
        if (!email) return bad("needs email");
        const std::string mailKey = core::normaliseEmail(*email, services_.settings().maxEmailLength);
        if (!recoveriesByAccount_.allow(mailKey)) {
            return tooMany("too many recovery mails for this account, try again later",
                           recoveriesByAccount_.secondsUntilAllowed(mailKey));
        }
        auto r = accounts.sendAccountRecoveryEmail(titleId, *email);
        return r ? okAnswer(Json::object()) : errorAnswer(r.error());
    }
    if (target == "/v1/recovery/reset") return redeemRecovery(body);
    if (target == "/v1/login/social") {
        auto token = wire::text(body, "accessToken", kMaxField);
        auto create = body.contains("create") ? wire::boolean(body, "create") : std::optional<bool>(false);
        if (!token || !create) return bad("needs accessToken and create (bool)");
        auto r = accounts.loginWithSocial(titleId, *token, *create);
        return r ? okAnswer(grantJson(r.value())) : errorAnswer(r.error());
    }

    // Everything below acts for the ticket's account and nothing else.
    if (bearer.empty()) {
        return HttpAnswer{401, wire::httpError(ErrorCode::NotAuthenticated, "session ticket required")};
    }
    auto account = accounts.authenticate(bearer);
    if (!account) {
        return HttpAnswer{401, wire::httpError(ErrorCode::NotAuthenticated, "session ticket unknown or expired")};
    }
    if (!allowSession(account.value())) {
        return HttpAnswer{429, wire::httpError(ErrorCode::LimitExceeded, "too many requests for this session")};
    }
    return authorised(target, body, account.value());
}

// The reset code from a recovery mail and the new password; the code works once.
HttpAnswer BackendRoutes::redeemRecovery(const Json& body) {
    auto code = wire::text(body, "resetCode", kMaxField);
    auto password = wire::text(body, "newPassword", kMaxField, true);
    if (!code || !password) return bad("needs resetCode and newPassword");
    auto r = services_.accounts().resetPassword(*code, *password);
    return r ? okAnswer(Json::object()) : errorAnswer(r.error());
}

HttpAnswer BackendRoutes::authorised(const std::string& target, const Json& body, const std::string& account) {
    if (target == "/v1/link/social") {
        auto token = wire::text(body, "accessToken", kMaxField);
        auto force = body.contains("forceLink") ? wire::boolean(body, "forceLink") : std::optional<bool>(false);
        if (!token || !force) return bad("needs accessToken and forceLink (bool)");
        auto r = services_.accounts().linkSocialAccount(account, *token, *force);
        return r ? okAnswer(Json::object()) : errorAnswer(r.error());
    }
    if (target == "/v1/displayName") {
        auto name = wire::text(body, "displayName", kMaxField, true);
        if (!name) return bad("needs displayName");
        auto r = services_.accounts().updateDisplayName(account, *name);
        return r ? okAnswer(Json{{"displayName", r.value()}}) : errorAnswer(r.error());
    }
    if (target == "/v1/userData/get") {
        auto whose = body.contains("accountId") ? wire::text(body, "accountId", kMaxId, true)
                                                : std::optional<std::string>("");
        if (!whose) return bad("accountId must be a text");
        auto r = services_.records().getUserData(account, *whose);
        return r ? okAnswer(Json{{"data", recordJson(r.value())}}) : errorAnswer(r.error());
    }
    if (target == "/v1/userData/update") {
        auto it = body.find("changes");
        if (it == body.end() || !it->is_object()) return bad("needs changes {key: text}");
        std::map<std::string, std::string> changes;
        for (auto c = it->begin(); c != it->end(); ++c) {
            if (!c.value().is_string()) return bad("every change must be a text value");
            changes.emplace(c.key(), c.value().get<std::string>());
        }
        auto isPublic = body.contains("public") ? wire::boolean(body, "public") : std::optional<bool>(false);
        if (!isPublic) return bad("public must be a bool");
        auto r = services_.records().updateUserData(
            account, changes, *isPublic ? UserDataVisibility::Public : UserDataVisibility::Private);
        return r ? okAnswer(Json::object()) : errorAnswer(r.error());
    }
    if (target == "/v1/friends/get") {
        auto r = services_.friends().friends(account);
        if (!r) return errorAnswer(r.error());
        Json list = Json::array();
        for (const auto& f : r.value())
            list.push_back(Json{{"accountId", f.accountId}, {"titleDisplayName", f.titleDisplayName}});
        return okAnswer(Json{{"friends", list}});
    }
    if (target == "/v1/friends/add" || target == "/v1/friends/remove") {
        auto friendId = wire::text(body, "friendId", kMaxId);
        if (!friendId) return bad("needs friendId");
        auto r = target == "/v1/friends/add" ? services_.friends().addFriend(account, *friendId)
                                             : services_.friends().removeFriend(account, *friendId);
        return r ? okAnswer(Json::object()) : errorAnswer(r.error());
    }
    if (target == "/v1/news/get") {
        auto count = wire::integer(body, "count", 1, 1000000);
        if (!count) return bad("needs count (integer of at least 1)");
        auto r = services_.news().news(static_cast<int>(*count));
        if (!r) return errorAnswer(r.error());
        Json list = Json::array();
        for (const auto& n : r.value())
            list.push_back(Json{{"newsId", n.newsId}, {"title", n.title}, {"body", n.body}, {"timestampMs", n.timestampMs}});
        return okAnswer(Json{{"news", list}});
    }
    if (target == "/v1/token/realtime") {
        auto appId = wire::text(body, "applicationId", kMaxId, true);
        if (!appId) return bad("needs applicationId");
        auto r = services_.tokens().issue(account, *appId);
        return r ? okAnswer(Json{{"token", r.value()}}) : errorAnswer(r.error());
    }
    return HttpAnswer{404, wire::httpError(ErrorCode::InvalidRequest, "unknown route")};
}

}  // namespace ludo::server
