// Accounts and login on the in-process services: the guest account bound to the device, e-mail
// registration and its checks, remembered credentials, first-login data, secrets kept out of the
// log, and the way back to the login scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "online/ProtectedSecret.h"
#include "base/Log.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "tests/online/OnlineWorld.h"
#include "tests/support/RecordingBackend.h"

namespace ludo {
namespace {

using testing::OnlineDevice;
using testing::OnlineWorld;

// The directory name joins the process id and the running test's name, so neither parallel runs
// nor two tests of one run share files. current_test_info() is null outside a running test, so
// create this inside a test body only.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("ludo-login-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier process with the same id could hold a saved account id,
        // and the "first" start would then not be one. Removing a path that does not exist is no
        // error.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A backend client of its own, standing for another install or an earlier life of an account.
struct OtherClient {
    std::unique_ptr<IBackend> backend;
    // Built on the world's own services, so the accounts and records seen here are the ones the
    // devices use.
    explicit OtherClient(OnlineWorld& world) : backend(inproc::makeClients(world.services).backend) {}
    // Polls only this client's backend, at most 100 times, testing the condition before each poll.
    // Running out of polls is not reported, so the caller has to check what it waited for.
    template <class F>
    void wait(F&& done) {
        for (int i = 0; i < 100 && !done(); ++i) backend->poll();
    }
    // Signs in as a separate account that reads others' public entries.
    OtherClient& asObserver() {
        // Set by success and failure alike, so a refused login ends the wait at once instead of
        // using up all the polls.
        bool done = false;
        backend->loginWithCustomId("observer", true, [&](const LoginResult&) { done = true; },
                                   [&](const ServiceError&) { done = true; });
        wait([&] { return done; });
        return *this;
    }
    // A failed read becomes an empty record. The wait then still ends, and valueOf() reports each
    // key as "<absent>", which fails the caller's comparison with a readable value.
    UserData record(const std::string& id) {
        std::optional<UserData> out;
        backend->getUserData(id, [&](const UserData& d) { out = d; }, [&](const ServiceError&) { out = UserData{}; });
        wait([&] { return out.has_value(); });
        return *out;
    }
};

// The marker keeps a missing key apart from a key stored with an empty value.
std::string valueOf(const UserData& record, const std::string& key) {
    auto it = record.find(key);
    return it == record.end() ? "<absent>" : it->second.value;
}

// Each call creates a new object, even under a name used before, so a row of a table test never
// sees text left by the previous one. The caller assigns the handle to the manager's field.
Handle<InputField> field(OnlineDevice& d, const char* name, std::string text) {
    auto& input = d.device->engine().createObject(name).addComponent<InputField>();
    input.setText(std::move(text));
    return Handle<InputField>(input);
}

TEST(Login, TheFirstGuestStartMakesTheAccountAndTheNextStartReusesIt) {
    TempDir dir;
    auto prefs = dir.path / "phone.json";
    OnlineWorld world;
    LogCapture cap;
    // Kept outside the block because the second start is compared with them after the first device
    // has been dropped.
    std::string firstId, customId;
    {
        OnlineDevice& first = world.addDevice("phone", prefs);
        world.loginToMenu(first);
        firstId = first.manager()->PlayFabId;
        customId = first.device->preferences().getString("unique_identifier");
        EXPECT_EQ(first.device->preferences().getString("LoggedType"), "Guest");
        EXPECT_EQ(first.screens.loadingShown, 1);
    }
    // The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(customId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    OtherClient other(world);
    UserData record = other.asObserver().record(firstId);
    // The six digits run from 0 to 8: Guest012345 matches, Guest000009 does not.
    EXPECT_TRUE(std::regex_match(valueOf(record, "PlayerName"), std::regex("Guest[0-8]{6}")));
    EXPECT_EQ(valueOf(record, "LoggedType"), "Guest");
    EXPECT_EQ(valueOf(record, "Coins"), "5000");
    EXPECT_EQ(valueOf(record, "TitleFirstLogin"), "1");

    // The same phone started again: the saved id logs into the same account, nothing is reset.
    world.dropDevices();
    // The shared preferences file is all that links the two starts on the phone's side; the
    // account itself lives on in the world's services.
    OnlineDevice& again = world.addDevice("phone", prefs);
    EXPECT_EQ(again.device->preferences().getString("unique_identifier"), customId);
    world.loginToMenu(again);
    EXPECT_EQ(again.manager()->PlayFabId, firstId);
    EXPECT_TRUE(cap.contains("(existing account)"));
    // The record was read before the second start, so a guest name drawn anew would show up here.
    EXPECT_EQ(again.gm().nameMy, valueOf(record, "PlayerName"));
    // Whoever holds this id can log into the guest account with it, so it is treated as a secret.
    // The capture spans both starts.
    for (const auto& line : cap.lines()) EXPECT_EQ(line.find(customId), std::string::npos) << line;
}

TEST(Login, RegistrationRefusesBadInputBeforeAskingTheBackend) {
    OnlineWorld world;
    OnlineDevice& d = world.addDevice("phone");
    auto s = d.scope();
    PlayFabManager& m = *d.manager();
    auto& errorText = d.device->engine().createObject("RegisterError").addComponent<Text>();
    m.registerInvalidInput = errorText;
    // Each row spoils one field and leaves the others valid: the address's first letter, its last
    // label, a password of five characters, an empty nickname. A row can therefore only be refused
    // by the check it is meant for.
    struct Case {
        const char* email;
        const char* password;
        const char* nickname;
    } cases[] = {
        {"Ann@example.com", "secret1", "Ann"},
        {"ann@example.COM", "secret1", "Ann"},
        {"ann@example.com", "12345", "Ann"},
        {"ann@example.com", "secret1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + std::string("/") + c.password + "/" + c.nickname);
        // Every row expects the same message, so without clearing, the text from the row before
        // would satisfy the check.
        errorText.setText("");
        m.regiterEmail = field(d, "e", c.email);
        m.registerPassword = field(d, "p", c.password);
        m.registerNickname = field(d, "n", c.nickname);
        m.RegisterNewAccountWithID();
        // Gives a request sent by mistake time to be answered, so the empty PlayFabId below means
        // something.
        world.advance(0.5);
        EXPECT_EQ(errorText.text(), "Invalid input specified");
        EXPECT_TRUE(m.PlayFabId.empty());
    }
}

TEST(Login, RegistrationGoesOnlineAndRemembersTheAccountSealed) {
    OnlineWorld world;
    OnlineDevice& d = world.addDevice("phone");
    LogCapture cap;
    {
        auto s = d.scope();
        PlayFabManager& m = *d.manager();
        m.regiterEmail = field(d, "e", "ann@example.com");
        m.registerPassword = field(d, "p", "correct horse");
        m.registerNickname = field(d, "n", "Ann");
        m.RegisterNewAccountWithID();
    }
    ASSERT_TRUE(world.runUntil([&] { return d.scene() == "MenuScene"; }, 10));
    EXPECT_EQ(d.gm().nameMy, "Ann");
    PreferenceStore& prefs = d.device->preferences();
    EXPECT_EQ(prefs.getString("email_account"), "ann@example.com");
    EXPECT_EQ(prefs.getString("LoggedType"), "EmailAccount");
    EXPECT_TRUE(ProtectedSecret::isProtected(prefs.getString("password")));
    OtherClient other(world);
    UserData record = other.asObserver().record(d.manager()->PlayFabId);
    EXPECT_EQ(valueOf(record, "PlayerName"), "Ann");
    EXPECT_EQ(valueOf(record, "LoggedType"), "EmailAccount");
    for (const auto& line : cap.lines()) {
        EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
        // This also demands a token: find() on an empty string returns 0, not npos, and would fail
        // on the first captured line.
        EXPECT_EQ(line.find(d.manager()->authToken), std::string::npos) << line;
    }

    // The same address again elsewhere: the dialog shows the backend's own message.
    OnlineDevice& tablet = world.addDevice("tablet");
    auto s = tablet.scope();
    PlayFabManager& m = *tablet.manager();
    auto& errorText = tablet.device->engine().createObject("RegisterError").addComponent<Text>();
    m.registerInvalidInput = errorText;
    m.regiterEmail = field(tablet, "e", "ann@example.com");
    m.registerPassword = field(tablet, "p", "another pw");
    m.registerNickname = field(tablet, "n", "Ann2");
    m.RegisterNewAccountWithID();
    // The input passes the local checks, so whatever text appears first has to come from the
    // refused registration.
    ASSERT_TRUE(world.runUntil([&] { return !errorText.text().empty(); }, 3));
    EXPECT_NE(errorText.text(), "Invalid input specified");
    EXPECT_TRUE(m.PlayFabId.empty());

    // Password recovery answers for a known and an unknown address.
    auto& info = tablet.device->engine().createObject("ResetInfo").addComponent<Text>();
    m.resetPasswordInformationText = info;
    for (auto [address, expected] : {std::pair{"ann@example.com", "Email sent to your address. Check your inbox"},
                                     std::pair{"nobody@example.com", "Account with specified email doesn't exist"}}) {
        // The wait below ends at the first non-empty text; left uncleared, the answer for the
        // known address would be taken as the one for the unknown address.
        info.setText("");
        m.resetPasswordEmail = field(tablet, "r", address);
        m.resetPassword();
        ASSERT_TRUE(world.runUntil([&] { return !info.text().empty(); }, 3));
        EXPECT_EQ(info.text(), expected) << address;
        EXPECT_TRUE(info.gameObject().activeSelf());
    }
}

TEST(Login, RememberedCredentialsWinOverTheDialogText) {
    OnlineWorld world;
    OtherClient other(world);
    std::string accountId;
    // Failure leaves accountId empty, and the assertion after the wait stops the test there.
    other.backend->registerUser("bob@example.com", "bobs-password", "", [&](const LoginResult& r) { accountId = r.accountId; },
                                [](const ServiceError&) {});
    other.wait([&] { return !accountId.empty(); });
    ASSERT_FALSE(accountId.empty());

    OnlineDevice& d = world.addDevice("phone");
    PreferenceStore& prefs = d.device->preferences();
    prefs.setString("email_account", "bob@example.com");
    prefs.setString("password", "bobs-password");  // written before passwords were sealed
    LogCapture cap;
    {
        auto s = d.scope();
        PlayFabManager& m = *d.manager();
        // No account was registered for this address, so reaching the menu under Bob's account id
        // shows that the stored pair was used.
        m.loginEmail = field(d, "le", "eve@example.com");
        m.loginPassword = field(d, "lp", "eves-password");
        m.LoginWithEmailAccount();
    }
    ASSERT_TRUE(world.runUntil([&] { return d.scene() == "MenuScene"; }, 10));
    EXPECT_EQ(d.manager()->PlayFabId, accountId);
    // The plain text stored above has been replaced by its sealed form in the course of this
    // login.
    EXPECT_TRUE(ProtectedSecret::isProtected(prefs.getString("password")));
    // An account without "TitleFirstLogin" gets the initial data at this login.
    EXPECT_TRUE(cap.contains("First login for this title. Set initial data"));
    for (const auto& line : cap.lines()) EXPECT_EQ(line.find("bobs-password"), std::string::npos) << line;
}

TEST(Login, AnAccountWithoutFirstLoginMarkGetsTheInitialData) {
    OnlineWorld world;
    OtherClient other(world);
    std::string accountId;
    other.backend->loginWithCustomId("old-install", true, [&](const LoginResult& r) { accountId = r.accountId; },
                                     [](const ServiceError&) {});
    other.wait([&] { return !accountId.empty(); });
    bool written = false;
    // Both values differ from what a new guest gets, so the checks at the end can tell an
    // overwritten key from a kept one.
    other.backend->updateUserData({{"Coins", "1"}, {"PlayerName", "Veteran"}}, UserDataVisibility::Public,
                                  [&] { written = true; }, [](const ServiceError&) {});
    other.wait([&] { return written; });

    OnlineDevice& d = world.addDevice("phone");
    // Stored before the login, so the phone enters the prepared account instead of creating its
    // own.
    d.device->preferences().setString("unique_identifier", "old-install");
    world.loginToMenu(d);
    EXPECT_EQ(d.manager()->PlayFabId, accountId);
    world.advance(0.5);
    // This client is logged in as the account itself, so it reads its own record and needs no
    // asObserver().
    UserData record = other.record(accountId);
    EXPECT_EQ(valueOf(record, "TitleFirstLogin"), "1");
    // The initial data replaces the 1 coin with 5000, while the existing name below survives.
    EXPECT_EQ(valueOf(record, "Coins"), "5000");
    EXPECT_EQ(valueOf(record, "PlayerName"), "Veteran");
}

TEST(Login, LosingTheRealtimeConnectionReturnsToTheLoginScene) {
    OnlineWorld world;
    OnlineDevice& d = world.addDevice("phone");
    world.loginToMenu(d);
    // Kept only to compare addresses; the manager is replaced on the way back, so never
    // dereference it after the disconnect.
    PlayFabManager* before = d.manager();
    // Both values are set by hand so that the reset on return to the login scene can be seen.
    d.gm().logged = true;
    d.gm().opponentsIDs[1] = "someone";
    {
        auto s = d.scope();
        d.device->require<IRealtime>().disconnect();
    }
    ASSERT_TRUE(world.runUntil([&] { return d.scene() == "LoginSplash"; }, 3));
    world.advance(0.1);
    EXPECT_FALSE(d.gm().logged);
    EXPECT_TRUE(d.gm().opponentsIDs[1].empty());
    ASSERT_NE(d.manager(), nullptr);
    EXPECT_NE(d.manager(), before);
    // The fresh manager can log in again.
    world.loginToMenu(d);
}

TEST(Login, ASocialLoginTheServiceCannotVerifyShowsTheConnectionLostWindow) {
    OnlineWorld world;
    OnlineDevice& d = world.addDevice("phone");
    {
        auto s = d.scope();
        // The token has to be in place before the login call that uses it.
        d.manager()->setSocialAccessToken("token-from-the-sign-in");
        d.manager()->LoginWithFacebook();
    }
    ASSERT_TRUE(world.runUntil([&] { return d.screens.connectionLostShown == 1; }, 3));
    EXPECT_TRUE(d.manager()->PlayFabId.empty());
}

TEST(Login, ARefusedTokenOrRecordShowsTheConnectionLostWindow) {
    for (bool tokenRefused : {true, false}) {
        SCOPED_TRACE(tokenRefused ? "token refused" : "record refused");
        // Built without an OnlineWorld, because this test puts its own scripted backend in the
        // device.
        headless::HeadlessDevice device;
        Device::Scope scope(device);
        auto backend = std::make_unique<testing::RecordingBackend>();
        // Set before the backend is moved into the device, since this pointer is empty afterwards.
        // True fails the login at the token; false lets it get as far as reading the record.
        backend->refuseToken = tokenRefused;  // with the token given, the record read fails
        device.setService<IBackend>(std::move(backend));
        testing::ScreenRecord screens;
        device.engine().createObject("Screens").addComponent<testing::ScreenDoubles>(screens);
        // Created after the backend and the screen doubles are in place, so the login finds both.
        PlayFabManager& m = PlayFabManager::createIn(device.engine());
        m.Login();
        device.advance(0.5);
        EXPECT_EQ(screens.loadingShown, 1);
        EXPECT_EQ(screens.connectionLostShown, 1);
    }
}

}  // namespace
}  // namespace ludo
