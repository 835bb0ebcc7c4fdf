// Accounts, logins and sessions.
#include "server/core/AccountService.h"

#include <algorithm>
#include <cctype>

#include "base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/StoreGuard.h"
#include "server/core/Validation.h"

namespace ludo::core {
namespace {

// Turns a device id, an email and password, or a social token into a session ticket, and later
// turns that ticket back into an account id. The sign-in paths check their input, find or create
// the account in the store, and end in one shared step that stores a session. Tickets and reset
// codes are stored only as hashes, so the plain value exists just in the answer or the mail. Store
// work runs inside guardStore, and the helpers that grant sessions and create accounts rely on
// their callers for that. A password reset ends the account's sessions.
constexpr std::size_t kSecretBytes = 32;

// Draws a candidate id only; whether it is free is decided when createAccount inserts it. Letters
// are raised to upper case, so "3fa0" becomes "3FA0".
std::string newAccountId() {
    auto id = randomHex(8);
    // The unsigned char parameter matters: std::toupper has undefined behaviour for negative
    // values, which a plain char can hold.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

// One answer for a malformed address, an overlong password, an unknown account and a wrong
// password, so the caller cannot tell from it which of them applied.
ServiceError invalidCredentials() {
    return serviceError(ErrorCode::InvalidCredentials, "Invalid email address or password");
}

}  // namespace

AccountService::AccountService(store::Store& store, const Clock& clock,
                               const ServiceSettings& settings, MailOutbox& mail)
    : store_(store), clock_(clock), settings_(settings), mail_(mail) {
    // Hashed once, from a random password that is kept nowhere, with the same cost limits as real
    // passwords. loginWithEmail checks against it when the address is unknown, so changing the
    // limits for one and not the other would make the two cases take different times.
    dummyHash_ = hashPassword(randomHex(16), settings_.passwordOpsLimit, settings_.passwordMemLimit);
}

// Until a verifier is set, or after a null one is, social calls answer NotConfigured. The pointer
// is replaced without a lock, so set it before requests run on other threads.
void AccountService::setSocialVerifier(std::shared_ptr<SocialTokenVerifier> verifier) {
    social_ = std::move(verifier);
}

Status AccountService::checkTitle(const std::string& titleId) const {
    // An empty configured title id switches the check off, and every title is accepted.
    if (!settings_.titleId.empty() && titleId != settings_.titleId) {
        return serviceError(ErrorCode::InvalidTitle, "Unknown title id");
    }
    return ok();
}

// The last step of every successful login and registration. The store gets the hash of the ticket,
// and authenticate hashes what the client presents to find the row again. The expiry is fixed
// here: at 1,000,000 ms with a lifetime of 3,600,000 ms it is 4,600,000, and later use does not
// extend it.
Result<SessionGrant> AccountService::grant(const std::string& accountId, bool newlyCreated) {
    SessionGrant g;
    g.ticket = randomHex(kSecretBytes);
    g.accountId = accountId;
    g.newlyCreated = newlyCreated;
    g.expiresMs = clock_.nowMs() + settings_.sessionLifetimeMs;
    store_.insertToken(store::TokenKind::Session, secretHash(g.ticket),
                       store::TokenRow{accountId, {}, g.expiresMs});
    return g;
}

// Inserts with a fresh id; an id collision (vanishingly rare) just draws again.
Result<std::string> AccountService::createAccount(store::AccountRow row) {
    row.createdMs = clock_.nowMs();
    for (int attempt = 0; attempt < 8; ++attempt) {
        row.id = newAccountId();
        // A refused insert does not say which value was taken, so the lookups below find out. If
        // neither the email, the custom id nor the social id is present, the id is taken to have
        // collided and the loop draws another, up to eight times in all.
        if (store_.insertAccount(row)) return row.id;
        // Catches a registration that took the address after registerUser had looked and found it
        // free.
        if (!row.email.empty() && store_.accountByEmail(row.email)) {
            return serviceError(ErrorCode::EmailTaken, "Email address already exists");
        }
        // This error need not reach the client: loginWithCustomId looks the id up again after a
        // failure and logs into the account that won. The social id below works the same way with
        // loginWithSocial.
        if (!row.customId.empty() && store_.accountByCustomId(row.customId)) {
            return serviceError(ErrorCode::Internal, "Account was created concurrently");
        }
        if (!row.socialId.empty() && store_.accountBySocialId(row.socialId)) {
            return serviceError(ErrorCode::Internal, "Account was created concurrently");
        }
    }
    return serviceError(ErrorCode::Internal, "Could not create the account");
}

Result<SessionGrant> AccountService::loginWithCustomId(const std::string& titleId,
                                                       const std::string& customId,
                                                       bool createIfMissing) {
    if (auto s = checkTitle(titleId); !s) return s.error();
    if (!isPlainText(customId, settings_.maxCustomIdLength)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid custom id");
    }
    return guardStore([&]() -> Result<SessionGrant> {
        // An existing account wins whatever createIfMissing says; the flag counts only when the
        // lookup finds nothing.
        if (auto existing = store_.accountByCustomId(customId)) return grant(existing->id, false);
        if (!createIfMissing) return serviceError(ErrorCode::AccountNotFound, "User not found");
        store::AccountRow row;
        row.customId = customId;
        auto created = createAccount(row);
        if (created) return grant(created.value(), true);
        // Another request for the same device created it first: log into that one.
        if (auto existing = store_.accountByCustomId(customId)) return grant(existing->id, false);
        return created.error();
    });
}

Result<SessionGrant> AccountService::loginWithEmail(const std::string& titleId,
                                                    const std::string& email,
                                                    const std::string& password) {
    if (auto s = checkTitle(titleId); !s) return s.error();
    // The address must go through the same normalisation as in registerUser, since the normalised
    // form is what was stored.
    auto normalised = normaliseEmail(email, settings_.maxEmailLength);
    // Registration and reset enforce the same upper limit, so a longer password cannot match, and
    // it is turned away before any costly hashing.
    if (normalised.empty() || password.size() > settings_.maxPasswordLength) {
        return invalidCredentials();
    }
    return guardStore([&]() -> Result<SessionGrant> {
        auto account = store_.accountByEmail(normalised);
        if (!account) {
            verifyPassword(dummyHash_, password);  // same cost as a real check
            return invalidCredentials();
        }
        if (!verifyPassword(account->passwordHash, password)) return invalidCredentials();
        return grant(account->id, false);
    });
}

Result<SessionGrant> AccountService::registerUser(const std::string& titleId,
                                                  const std::string& email,
                                                  const std::string& password,
                                                  const std::string& userName) {
    if (auto s = checkTitle(titleId); !s) return s.error();
    auto normalised = normaliseEmail(email, settings_.maxEmailLength);
    if (normalised.empty()) return serviceError(ErrorCode::InvalidEmail, "Invalid email address");
    // Both limits are inclusive: with 8 and 100, lengths 8 and 100 pass while 7 and 101 are
    // refused.
    if (password.size() < settings_.minPasswordLength ||
        password.size() > settings_.maxPasswordLength) {
        return serviceError(ErrorCode::InvalidPassword,
                            "Password must be between " +
                                std::to_string(settings_.minPasswordLength) + " and " +
                                std::to_string(settings_.maxPasswordLength) + " characters");
    }
    if (!isPlainText(userName, settings_.maxDisplayNameLength, true)) {
        return serviceError(ErrorCode::InvalidName, "Invalid user name");
    }
    return guardStore([&]() -> Result<SessionGrant> {
        // Refuses a known address before paying for the password hash. It does not reserve the
        // address; createAccount settles a race for it.
        if (store_.accountByEmail(normalised)) {
            return serviceError(ErrorCode::EmailTaken, "Email address already exists");
        }
        // A name equal to an existing account's id is refused, the same rule as in
        // updateDisplayName. An empty name skips the lookup.
        if (!userName.empty() && store_.accountById(userName)) {
            return serviceError(ErrorCode::InvalidName, "Display name is taken");
        }
        store::AccountRow row;
        row.email = normalised;
        row.displayName = userName;
        row.passwordHash =
            hashPassword(password, settings_.passwordOpsLimit, settings_.passwordMemLimit);
        // An empty hash means hashing failed; stopping here keeps an account without a usable
        // password out of the store.
        if (row.passwordHash.empty()) {
            return serviceError(ErrorCode::Internal, "Could not secure the password");
        }
        auto created = createAccount(row);
        if (!created) return created.error();
        return grant(created.value(), true);
    });
}

// The provider's account id behind the token, once the provider has checked it.
Result<std::string> AccountService::verifySocialToken(const std::string& accessToken) {
    if (!social_) {
        return serviceError(ErrorCode::NotConfigured,
                            "Social sign-in is not configured on this service");
    }
    if (!isPlainText(accessToken, settings_.maxSocialTokenLength)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid access token");
    }
    return social_->verify(accessToken);
}

Result<SessionGrant> AccountService::loginWithSocial(const std::string& titleId,
                                                     const std::string& accessToken,
                                                     bool createIfMissing) {
    if (auto s = checkTitle(titleId); !s) return s.error();
    // The provider is asked before any store work starts, and the id it returns, not the token the
    // client sent, is the key for the account.
    auto verified = verifySocialToken(accessToken);
    if (!verified) return verified.error();
    return guardStore([&]() -> Result<SessionGrant> {
        if (auto existing = store_.accountBySocialId(verified.value())) {
            return grant(existing->id, false);
        }
        if (!createIfMissing) return serviceError(ErrorCode::AccountNotFound, "User not found");
        store::AccountRow row;
        row.socialId = verified.value();
        auto created = createAccount(row);
        if (created) return grant(created.value(), true);
        // The insert may have failed because a parallel login with the same social id created the
        // account first; this lookup then finds it.
        if (auto existing = store_.accountBySocialId(verified.value())) {
            return grant(existing->id, false);
        }
        return created.error();
    });
}

// Takes accountId as given, so the caller must already have established who is asking, for example
// through authenticate.
Status AccountService::linkSocialAccount(const std::string& accountId,
                                         const std::string& accessToken, bool forceLink) {
    auto verified = verifySocialToken(accessToken);
    if (!verified) return verified.error();
    return guardStore([&]() -> Status {
        auto holder = store_.accountBySocialId(verified.value());
        // Linking goes ahead when nobody holds the social id, when this account already does, or
        // when forceLink is set. Only another holder without forceLink is refused, so repeating a
        // link is harmless.
        if (holder && holder->id != accountId && !forceLink) {
            return serviceError(ErrorCode::InvalidRequest,
                                "The social account is linked to another account");
        }
        store_.setSocialId(accountId, verified.value());
        return ok();
    });
}

Status AccountService::sendAccountRecoveryEmail(const std::string& titleId,
                                                const std::string& email) {
    if (auto s = checkTitle(titleId); !s) return s.error();
    auto normalised = normaliseEmail(email, settings_.maxEmailLength);
    if (normalised.empty()) return serviceError(ErrorCode::InvalidEmail, "Invalid email address");
    return guardStore([&]() -> Status {
        auto account = store_.accountByEmail(normalised);
        if (!account) return serviceError(ErrorCode::AccountNotFound, "Account not found");
        auto token = randomHex(kSecretBytes);
        const auto tokenHash = secretHash(token);
        // Stored before the mail goes out, so the code already works when the message arrives.
        // Only the hash is kept; the plain code appears in the mail body alone.
        store_.insertToken(store::TokenKind::PasswordReset, tokenHash,
                           store::TokenRow{account->id, {}, clock_.nowMs() +
                                                                settings_.resetTokenLifetimeMs});
        MailMessage message;
        message.to = normalised;
        message.subject = "Password reset";
        // The lifetime is shown in whole minutes, rounded down: 3,600,000 ms reads as 60, and
        // 90,000 ms as 1.
        message.body =
            "Someone asked to reset the password of your account. If it was you, use this "
            "reset code within " + std::to_string(settings_.resetTokenLifetimeMs / 60000) +
            " minutes:\r\n\r\n" + token + "\r\n\r\nIf it was not you, ignore this message.\r\n";
        auto sent = mail_.send(message);
        if (!sent) {
            // A code that never reached its owner must not stay usable: both or neither.
            store_.takeToken(store::TokenKind::PasswordReset, tokenHash);
            // The operator learns why; the client only that no mail went out.
            log("Recovery mail not sent: " + sent.error().message);
            return serviceError(sent.error().code, "The recovery mail could not be sent");
        }
        return sent;
    });
}

Status AccountService::resetPassword(const std::string& resetToken,
                                     const std::string& newPassword) {
    if (!isPlainText(resetToken, 256)) {
        return serviceError(ErrorCode::TokenInvalid, "Invalid reset code");
    }
    return guardStore([&]() -> Status {
        auto hash = secretHash(resetToken);
        // Only reads the row. The code is not used up yet, so a new password of the wrong length
        // can be corrected and sent again with the same code.
        auto row = store_.token(store::TokenKind::PasswordReset, hash);
        if (!row) return serviceError(ErrorCode::TokenInvalid, "Invalid reset code");
        // A code is already expired at the very millisecond of its expiry; authenticate treats
        // sessions the same way.
        if (row->expiresMs <= clock_.nowMs()) {
            store_.takeToken(store::TokenKind::PasswordReset, hash);
            return serviceError(ErrorCode::TokenExpired, "The reset code has expired");
        }
        if (newPassword.size() < settings_.minPasswordLength ||
            newPassword.size() > settings_.maxPasswordLength) {
            return serviceError(ErrorCode::InvalidPassword, "Password is too short or too long");
        }
        // Taken before use, so two concurrent resets cannot both succeed.
        if (!store_.takeToken(store::TokenKind::PasswordReset, hash)) {
            return serviceError(ErrorCode::TokenInvalid, "Invalid reset code");
        }
        auto newHash =
            hashPassword(newPassword, settings_.passwordOpsLimit, settings_.passwordMemLimit);
        if (newHash.empty()) return serviceError(ErrorCode::Internal, "Could not secure the password");
        store_.setPasswordHash(row->accountId, newHash);
        // Logs the account out everywhere, so tickets issued under the old password stop working.
        // It follows the password change because a login with the old password could otherwise
        // slip in between and keep its session.
        store_.deleteTokensOf(store::TokenKind::Session, row->accountId);
        return ok();
    });
}

// Maps a ticket to the account id that other calls take. An unknown ticket gives NotAuthenticated
// and an outdated one TokenExpired, so a client can tell the two apart. The expired row is left in
// place here.
Result<std::string> AccountService::authenticate(const std::string& ticket) {
    if (!isPlainText(ticket, 256)) {
        return serviceError(ErrorCode::NotAuthenticated, "Not logged in");
    }
    return guardStore([&]() -> Result<std::string> {
        auto row = store_.token(store::TokenKind::Session, secretHash(ticket));
        if (!row) return serviceError(ErrorCode::NotAuthenticated, "Not logged in");
        if (row->expiresMs <= clock_.nowMs()) {
            return serviceError(ErrorCode::TokenExpired, "Session expired, log in again");
        }
        return row->accountId;
    });
}

// The outcome is dropped, so logging out with an unknown or already ended ticket reports nothing
// to the caller.
void AccountService::logout(const std::string& ticket) {
    guardStore([&] {
        store_.takeToken(store::TokenKind::Session, secretHash(ticket));
    });
}

// On success returns the name as it was stored. Unlike registerUser, which can go on with an empty
// name, it looks up every name that differs from the account's own id.
Result<std::string> AccountService::updateDisplayName(const std::string& accountId,
                                                      const std::string& displayName) {
    if (!isPlainText(displayName, settings_.maxDisplayNameLength)) {
        return serviceError(ErrorCode::InvalidName, "Invalid display name");
    }
    return guardStore([&]() -> Result<std::string> {
        if (!store_.accountById(accountId)) {
            return serviceError(ErrorCode::AccountNotFound, "Account not found");
        }
        // Friends lists show a friend by his display name, and by convention it is his own id:
        // another account's id would let one player pass for another.
        if (displayName != accountId && store_.accountById(displayName)) {
            return serviceError(ErrorCode::InvalidName, "Display name is taken");
        }
        store_.setDisplayName(accountId, displayName);
        return displayName;
    });
}

// Hands out the whole row, which has a field for the password hash, so callers should pick the
// fields they need before answering a client.
std::optional<store::AccountRow> AccountService::account(const std::string& accountId) {
    return guardStore([&]() -> std::optional<store::AccountRow> {
        return store_.accountById(accountId);
    });
}

}  // namespace ludo::core
