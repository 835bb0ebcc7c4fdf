// Accounts, passwords, sessions, recovery and social sign-in.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "base/Log.h"
#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

using testing::ServicesFixture;

// Covers signing in by device id, email and social token, along with session tickets, password
// recovery and display names. Most tests build a fresh ServicesFixture and use its clock to let
// time pass and its outbox to read mail; two others wire up a mailbox or a store that fails.
// Refusals come back as error codes in the result, and the tests compare those codes. An account
// id names the account and a ticket names one sign-in, so repeated logins share the first and
// differ in the second.
TEST(AccountService, CustomIdCreatesOnceAndLogsIntoTheSameAccount) {
    ServicesFixture f;
    auto& accounts = f.services.accounts();
    EXPECT_EQ(accounts.loginWithCustomId("", "device-1", false).error().code, ErrorCode::AccountNotFound);

    auto first = accounts.loginWithCustomId("", "device-1", true);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first.value().newlyCreated);
    auto second = accounts.loginWithCustomId("", "device-1", true);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.value().newlyCreated);
    EXPECT_EQ(second.value().accountId, first.value().accountId);
    EXPECT_NE(second.value().ticket, first.value().ticket);

    EXPECT_NE(f.guest("device-2"), first.value().accountId);
}

// One fixture serves the whole table, so the rows depend on their order: the third is refused
// because the first has already registered the same address in lower case.
TEST(AccountService, RegistrationRules) {
    struct Case {
        const char* email;
        const char* password;
        std::optional<ErrorCode> error;
    };
    const Case cases[] = {
        {"ann@example.org", "secret", std::nullopt},           // 6 characters is enough
        {"bob@example.org", "short", ErrorCode::InvalidPassword},
        {"ANN@example.org", "another1", ErrorCode::EmailTaken},  // addresses compare without case
        {"not-an-address", "secret12", ErrorCode::InvalidEmail},
        {"a b@example.org", "secret12", ErrorCode::InvalidEmail},
        {"", "secret12", ErrorCode::InvalidEmail},
    };
    ServicesFixture f;
    for (const auto& c : cases) {
        auto result = f.services.accounts().registerUser("", c.email, c.password, "");
        if (c.error) {
            ASSERT_FALSE(result.ok()) << c.email;
            // The code is compared and not just the failure, so a row cannot pass by being refused
            // for the wrong reason.
            EXPECT_EQ(result.error().code, *c.error) << c.email;
        } else {
            EXPECT_TRUE(result.ok()) << c.email;
        }
    }
    // A refused registration stored nothing.
    EXPECT_FALSE(f.services.store().accountByEmail("bob@example.org"));
}

TEST(AccountService, PasswordIsStoredAsArgon2idAndChecked) {
    ServicesFixture f;
    auto& accounts = f.services.accounts();
    auto reg = accounts.registerUser("", "ann@example.org", "correct horse", "Ann");
    ASSERT_TRUE(reg.ok());
    EXPECT_TRUE(reg.value().newlyCreated);

    auto row = f.services.store().accountByEmail("ann@example.org");
    ASSERT_TRUE(row);
    // rfind with position 0 looks at the start of the string and nowhere else, which makes this a
    // test for a prefix. The stored text names its own hash algorithm there.
    EXPECT_EQ(row->passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(row->passwordHash.find("correct horse"), std::string::npos);

    // The address is typed with other capitals than at registration and must still lead to the
    // same account.
    auto good = accounts.loginWithEmail("", "Ann@Example.org", "correct horse");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value().accountId, reg.value().accountId);
    EXPECT_FALSE(good.value().newlyCreated);

    // Wrong password and unknown address answer alike, so the answer reveals no account.
    auto wrong = accounts.loginWithEmail("", "ann@example.org", "wrong horse");
    auto unknown = accounts.loginWithEmail("", "nobody@example.org", "correct horse");
    ASSERT_FALSE(wrong.ok());
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(wrong.error().code, ErrorCode::InvalidCredentials);
    EXPECT_EQ(unknown.error().code, wrong.error().code);
    // The message is compared as well as the code, since a different wording would give away which
    // addresses are registered.
    EXPECT_EQ(unknown.error().message, wrong.error().message);
}

TEST(AccountService, TicketsExpireAndLogoutEndsThem) {
    ServicesFixture f;
    auto& accounts = f.services.accounts();
    auto grant = accounts.loginWithCustomId("", "device", true).value();
    ASSERT_EQ(accounts.authenticate(grant.ticket).value(), grant.accountId);
    // A ticket that was never issued gets another code than one that has run out, so a caller can
    // tell a stale session from a made-up one.
    EXPECT_EQ(accounts.authenticate("forged").error().code, ErrorCode::NotAuthenticated);

    // One millisecond past the lifetime, so the test does not depend on whether the last moment
    // still counts as valid.
    f.clock->advanceMs(f.services.settings().sessionLifetimeMs + 1);
    EXPECT_EQ(accounts.authenticate(grant.ticket).error().code, ErrorCode::TokenExpired);

    // The device id still leads to the account after its ticket has expired; expiry ends the
    // session and not the account.
    auto again = accounts.loginWithCustomId("", "device", true).value();
    accounts.logout(again.ticket);
    EXPECT_FALSE(accounts.authenticate(again.ticket).ok());
}

TEST(AccountService, RecoveryMailsASingleUseExpiringResetCode) {
    ServicesFixture f;
    auto& accounts = f.services.accounts();
    auto reg = accounts.registerUser("", "ann@example.org", "old-password", "").value();
    // Capturing starts before the first recovery request, so the check further down covers the log
    // lines written while the code was made and mailed.
    LogCapture log;

    EXPECT_EQ(accounts.sendAccountRecoveryEmail("", "nobody@example.org").error().code,
              ErrorCode::AccountNotFound);
    ASSERT_TRUE(accounts.sendAccountRecoveryEmail("", "ann@example.org").ok());
    auto messages = f.mail->messages();
    // Exactly one message also shows that the request for the unknown address mailed nothing.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].to, "ann@example.org");
    // The code is the 64-hex-digit line of the body.
    auto body = messages[0].body;
    std::string code;
    // Walks the body line by line. On a last line without a line break, end is npos; substr then
    // cuts the length down to what is left, and the loop stops after that line has been looked at.
    for (std::size_t pos = 0; pos < body.size();) {
        auto end = body.find("\r\n", pos);
        auto line = body.substr(pos, end - pos);
        // Length and alphabet together pick out the code, so the wording around it can change
        // without breaking the test.
        if (line.size() == 64 && line.find_first_not_of("0123456789abcdef") == std::string::npos) code = line;
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    ASSERT_FALSE(code.empty());
    // The code alone is enough to set a new password, so it must not appear in the log.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(code), std::string::npos);

    // A password that is too short must not use up the code: the next line succeeds with the same
    // one. After that success the code is spent, and a third try finds it invalid.
    EXPECT_EQ(accounts.resetPassword(code, "short").error().code, ErrorCode::InvalidPassword);
    ASSERT_TRUE(accounts.resetPassword(code, "new-password").ok());
    EXPECT_EQ(accounts.resetPassword(code, "third-password").error().code, ErrorCode::TokenInvalid);
    EXPECT_FALSE(accounts.loginWithEmail("", "ann@example.org", "old-password").ok());
    EXPECT_TRUE(accounts.loginWithEmail("", "ann@example.org", "new-password").ok());
    // A reset ends the sessions that existed before it.
    EXPECT_FALSE(accounts.authenticate(reg.ticket).ok());

    ASSERT_TRUE(accounts.sendAccountRecoveryEmail("", "ann@example.org").ok());
    // The outbox still holds the first message, so the newest one is at the back.
    auto late = f.mail->messages().back().body;
    f.clock->advanceMs(f.services.settings().resetTokenLifetimeMs + 1);
    // Here the code is taken by position: the 64 characters right after the first blank line of
    // the message.
    auto start = late.find("\r\n\r\n") + 4;
    EXPECT_EQ(accounts.resetPassword(late.substr(start, 64), "new-password-2").error().code,
              ErrorCode::TokenExpired);
}

// Takes the message, then reports that it could not deliver it.
class FailingOutbox final : public MailOutbox {
public:
    // Keeps a copy before failing, so that a test can try the very code that was in the
    // undelivered message. The failure is returned as a status and not thrown.
    Status send(const MailMessage& message) override {
        last = message;
        return serviceError(ErrorCode::Internal, "mail relay down");
    }
    MailMessage last;
};

// The code is stored or mailed in some order, and a failure in the mail must not leave it working.
// The test builds Services by hand because it needs its own outbox in place of the fixture's.
TEST(AccountService, ARecoveryMailThatFailsLeavesNoUsableResetCode) {
    auto clock = std::make_shared<ManualClock>();
    auto mail = std::make_shared<FailingOutbox>();
    Services services(core::openStore(":memory:"), clock, mail, ServiceSettings::forTests());
    auto& accounts = services.accounts();
    ASSERT_TRUE(accounts.registerUser("", "ann@example.org", "old-password", "").ok());
    EXPECT_FALSE(accounts.sendAccountRecoveryEmail("", "ann@example.org").ok());
    auto body = mail->last.body;
    auto start = body.find("\r\n\r\n");
    // Without this stop, start + 4 would wrap round to a small position and the test would try
    // some other text as the code.
    ASSERT_NE(start, std::string::npos);
    auto code = body.substr(start + 4, 64);
    // TokenInvalid, not TokenExpired: the clock has not moved, so the code must be unknown to the
    // service. The old password keeps working as well.
    EXPECT_EQ(accounts.resetPassword(code, "new-password").error().code, ErrorCode::TokenInvalid);
    EXPECT_TRUE(accounts.loginWithEmail("", "ann@example.org", "old-password").ok());
}

TEST(AccountService, ADisplayNameMayNotBeAnotherAccountsId) {
    ServicesFixture f;
    auto& accounts = f.services.accounts();
    auto ann = f.guest("ann-device");
    auto bob = f.guest("bob-device");
    // A name equal to another account's id would let one player appear as the other. The account's
    // own id is allowed as its name, and the last line applies the same rule to the name given at
    // registration.
    EXPECT_EQ(accounts.updateDisplayName(bob, ann).error().code, ErrorCode::InvalidName);
    EXPECT_EQ(accounts.updateDisplayName(bob, bob).value(), bob);
    EXPECT_EQ(accounts.updateDisplayName(bob, "Bobby").value(), "Bobby");
    EXPECT_EQ(accounts.registerUser("", "eve@example.org", "password1", ann).error().code, ErrorCode::InvalidName);
}

class FakeProvider final : public SocialTokenVerifier {
public:
    // Accepts one token and maps it to one fixed id, so linking and signing in with it meet at the
    // same social identity.
    Result<std::string> verify(const std::string& token) override {
        if (token == "good-token") return std::string("social-42");
        return serviceError(ErrorCode::TokenInvalid, "Provider rejected the token");
    }
};

TEST(AccountService, SocialSignInNeedsAVerifiedToken) {
    ServicesFixture f;
    auto& accounts = f.services.accounts();
    auto me = accounts.loginWithCustomId("", "device", true).value();
    // Without a verifier both calls are refused before the token matters: this same token is
    // accepted once the fake provider is in place.
    EXPECT_EQ(accounts.loginWithSocial("", "good-token", true).error().code, ErrorCode::NotConfigured);
    EXPECT_EQ(accounts.linkSocialAccount(me.accountId, "good-token", true).error().code,
              ErrorCode::NotConfigured);

    accounts.setSocialVerifier(std::make_shared<FakeProvider>());
    EXPECT_EQ(accounts.loginWithSocial("", "made-up", true).error().code, ErrorCode::TokenInvalid);
    ASSERT_TRUE(accounts.linkSocialAccount(me.accountId, "good-token", true).ok());
    // Creation is allowed here, so the result proves the link: had the social id not been found, a
    // new account would have come back instead of the linked one.
    auto social = accounts.loginWithSocial("", "good-token", true);
    ASSERT_TRUE(social.ok());
    EXPECT_EQ(social.value().accountId, me.accountId);
    EXPECT_FALSE(social.value().newlyCreated);
}

// A database that cannot be reached: every call fails the way a broken store does.
class UnreachableStore final : public store::Store {
public:
    // Being marked noreturn lets the overrides that have a result end in this call without a
    // return statement.
    [[noreturn]] static void fail() { throw store::StoreError("connection refused"); }
    // The overrides throw without looking at their arguments. A pure virtual method added to Store
    // needs one here too, or the class can no longer be created.
    bool insertAccount(const store::AccountRow&) override { fail(); }
    std::optional<store::AccountRow> accountById(const std::string&) override { fail(); }
    std::optional<store::AccountRow> accountByCustomId(const std::string&) override { fail(); }
    std::optional<store::AccountRow> accountByEmail(const std::string&) override { fail(); }
    std::optional<store::AccountRow> accountBySocialId(const std::string&) override { fail(); }
    void setDisplayName(const std::string&, const std::string&) override { fail(); }
    void setPasswordHash(const std::string&, const std::string&) override { fail(); }
    void setSocialId(const std::string&, const std::string&) override { fail(); }
    void insertToken(store::TokenKind, const std::string&, const store::TokenRow&) override { fail(); }
    std::optional<store::TokenRow> token(store::TokenKind, const std::string&) override { fail(); }
    std::optional<store::TokenRow> takeToken(store::TokenKind, const std::string&) override { fail(); }
    void deleteTokensOf(store::TokenKind, const std::string&) override { fail(); }
    void deleteExpiredTokens(std::int64_t) override { fail(); }
    std::map<std::string, store::RecordEntryRow> record(const std::string&) override { fail(); }
    bool applyRecordChanges(const std::string&, const std::vector<store::RecordChange>&, bool, std::int64_t,
                            std::size_t) override {
        fail();
    }
    bool addFriend(const std::string&, const std::string&) override { fail(); }
    bool removeFriend(const std::string&, const std::string&) override { fail(); }
    std::vector<std::string> friends(const std::string&) override { fail(); }
    std::int64_t addNews(const std::string&, const std::string&, std::int64_t) override { fail(); }
    std::vector<store::NewsRow> news(std::size_t) override { fail(); }
    int schemaVersion() override { fail(); }
};

TEST(AccountService, AnUnreachableStoreIsAnInternalErrorOfEveryCall) {
    // The service is built directly on this store, without the fixture. Its parts are declared
    // before it and are therefore destroyed after it.
    UnreachableStore broken;
    ManualClock clock;
    MemoryMailOutbox mail;
    const auto settings = ServiceSettings::forTests();
    AccountService accounts(broken, clock, settings, mail);
    // Needed so that the social calls get as far as the store; without a verifier they would end
    // in NotConfigured.
    accounts.setSocialVerifier(std::make_shared<FakeProvider>());
    // The arguments would pass the ordinary checks, such as the password's length, so the store is
    // what fails. Calls that return a value are reduced to a Status through their error, which
    // lets one table hold them all.
    const std::pair<const char*, std::function<Status()>> calls[] = {
        {"custom id", [&] { return Status(accounts.loginWithCustomId("", "device", true).error()); }},
        {"email", [&] { return Status(accounts.loginWithEmail("", "ann@example.org", "secret12").error()); }},
        {"register", [&] { return Status(accounts.registerUser("", "ann@example.org", "secret12", "").error()); }},
        {"social", [&] { return Status(accounts.loginWithSocial("", "good-token", true).error()); }},
        {"link", [&] { return accounts.linkSocialAccount("A", "good-token", true); }},
        {"recovery", [&] { return accounts.sendAccountRecoveryEmail("", "ann@example.org"); }},
        {"reset", [&] { return accounts.resetPassword("code", "new-password"); }},
        {"ticket", [&] { return Status(accounts.authenticate("ticket").error()); }},
        {"name", [&] { return Status(accounts.updateDisplayName("A", "Ann").error()); }},
    };
    for (const auto& [what, call] : calls) {
        auto answer = call();
        ASSERT_FALSE(answer.ok()) << what;
        // A StoreError must be caught inside the service and turned into this code; one that
        // escaped would fail the test as an exception.
        EXPECT_EQ(answer.error().code, ErrorCode::Internal) << what;
    }
    // logout() is called for its effect alone, so the check is that nothing is thrown. account()
    // reports the failure as an empty result.
    accounts.logout("ticket");
    EXPECT_FALSE(accounts.account("A"));
}

// With a title configured, a login has to name it exactly. The other tests pass an empty title
// under the plain test settings.
TEST(AccountService, ConfiguredTitleRefusesOthers) {
    auto settings = ServiceSettings::forTests();
    settings.titleId = "LUDO";
    ServicesFixture f(settings);
    EXPECT_EQ(f.services.accounts().loginWithCustomId("OTHER", "d", true).error().code, ErrorCode::InvalidTitle);
    EXPECT_TRUE(f.services.accounts().loginWithCustomId("LUDO", "d", true).ok());
}

// Refused are the empty name, one of 65 characters and one with a line break in it. The account's
// own id has to stay within these bounds, because it is accepted and stored as a name first.
TEST(AccountService, DisplayNameIsBounded) {
    ServicesFixture f;
    auto id = f.guest("device");
    EXPECT_EQ(f.services.accounts().updateDisplayName(id, id).value(), id);
    EXPECT_EQ(f.services.store().accountById(id)->displayName, id);
    EXPECT_EQ(f.services.accounts().updateDisplayName(id, "").error().code, ErrorCode::InvalidName);
    EXPECT_EQ(f.services.accounts().updateDisplayName(id, std::string(65, 'x')).error().code, ErrorCode::InvalidName);
    EXPECT_EQ(f.services.accounts().updateDisplayName(id, "bad\nname").error().code, ErrorCode::InvalidName);
}

}  // namespace
}  // namespace ludo::core
