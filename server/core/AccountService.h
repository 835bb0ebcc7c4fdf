// Accounts and sessions: custom-id (guest) accounts, e-mail accounts with Argon2id passwords,
// social sign-in through a verifier, title display names, account recovery by mail, and
// expiring session tickets. Thread-safe (state lives in the store).
#pragma once

#include <memory>
#include <string>

#include "protocol/ServiceError.h"
#include "server/core/Clock.h"
#include "server/core/MailOutbox.h"
#include "server/core/Settings.h"
#include "server/store/Store.h"

namespace ludo::core {

struct SessionGrant {
    std::string ticket;  // secret; authorises later calls. Never logged.
    std::string accountId;
    bool newlyCreated = false;
    std::int64_t expiresMs = 0;
};

// Checks a social provider access token with that provider. Only a verified identity is ever
// accepted; without a verifier social login and link refuse with NotConfigured.
class SocialTokenVerifier {
public:
    virtual ~SocialTokenVerifier() = default;
    // The provider's user id for a valid token, or the reason it is not valid.
    virtual Result<std::string> verify(const std::string& accessToken) = 0;
};

class AccountService {
public:
    AccountService(store::Store& store, const Clock& clock, const ServiceSettings& settings,
                   MailOutbox& mail);

    void setSocialVerifier(std::shared_ptr<SocialTokenVerifier> verifier);

    Result<SessionGrant> loginWithCustomId(const std::string& titleId, const std::string& customId,
                                           bool createIfMissing);
    Result<SessionGrant> loginWithEmail(const std::string& titleId, const std::string& email,
                                        const std::string& password);
    Result<SessionGrant> registerUser(const std::string& titleId, const std::string& email,
                                      const std::string& password, const std::string& userName);
    Result<SessionGrant> loginWithSocial(const std::string& titleId,
                                         const std::string& accessToken, bool createIfMissing);
    Status linkSocialAccount(const std::string& accountId, const std::string& accessToken,
                             bool forceLink);

    // Mails a single-use reset token that expires; the message goes to the outbox only.
    Status sendAccountRecoveryEmail(const std::string& titleId, const std::string& email);
    // Sets a new password with a reset token. A refused password leaves the token usable until
    // it expires; a successful reset consumes it and ends the account's sessions.
    Status resetPassword(const std::string& resetToken, const std::string& newPassword);

    // The account a ticket belongs to, while it has not expired.
    Result<std::string> authenticate(const std::string& ticket);
    void logout(const std::string& ticket);

    // Answers with the stored name.
    Result<std::string> updateDisplayName(const std::string& accountId,
                                          const std::string& displayName);
    std::optional<store::AccountRow> account(const std::string& accountId);

private:
    Status checkTitle(const std::string& titleId) const;
    Result<SessionGrant> grant(const std::string& accountId, bool newlyCreated);
    Result<std::string> createAccount(store::AccountRow row);
    Result<std::string> verifySocialToken(const std::string& accessToken);

    store::Store& store_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    MailOutbox& mail_;
    std::shared_ptr<SocialTokenVerifier> social_;
    std::string dummyHash_;  // verified against for unknown e-mails, so timing tells nothing
};

}  // namespace ludo::core
