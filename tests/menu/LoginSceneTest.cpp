// The login scene: what a first start, a stored login and each login choice lead to.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tests/support/menu/MenuWorld.h"
#include "base/Log.h"
#include "online/OnlinePorts.h"

namespace ludo::menutest {
namespace {

// Paths ending in a slash are prefixes for the controls inside; the splash path is complete and
// goes to shown() as it is.
const std::string kLogin = "LoginScene/LoginCanvas/";
const std::string kSplash = "LoginScene/SplashCanvas";
const std::string kEmail = "LoginScene/IdLoginDialog/Panel/";
const std::string kRegister = "LoginScene/IdRegisterDialog/Panel/";

// Gives a preferences path in a directory named after the process id, so test processes running at
// once do not share files. A leftover file is deleted, which means a second call with the same tag
// would wipe the stored login: call it once and pass the path to both starts.
std::filesystem::path tempPrefs(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() / ("ludo-menu-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / (tag + ".json");
    std::filesystem::remove(file);
    return file;
}

TEST(LoginScene, FirstStartWaitsForAChoiceThenTheGuestButtonReachesTheMenu) {
    MenuWorld world;
    LogCapture log;
    Player& p = world.start("fresh");
    EXPECT_TRUE(p.shown("LoginScene/LoginCanvas"));
    EXPECT_FALSE(p.shown(kSplash));
    EXPECT_EQ(p.text(kLogin + "Coin/Coins"), "5000");
    // Three idle seconds give an unwanted automatic login time to show itself.
    world.advance(3);
    EXPECT_EQ(p.scene(), "LoginSplash") << "no login may start by itself";

    ASSERT_TRUE(p.press(kLogin + "GuestLoginButton"));
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "MenuScene"; }, 10));
    world.advance(0.5);
    EXPECT_EQ(p.coins(), 5000);
    // The menu groups thousands with a space, while the login scene shows the same 5000 without
    // one.
    EXPECT_EQ(p.text("MenuScene/MenuCanvas/TopBar/CoinsText"), "5 000");
    EXPECT_EQ(p.text("MenuScene/MenuCanvas/TopBar/PlayerName"), p.gm().nameMy);
    // rfind with position 0 can match at the start alone, so this checks that the name begins with
    // "Guest".
    EXPECT_EQ(p.gm().nameMy.rfind("Guest", 0), 0u) << p.gm().nameMy;
    // This stored type is what makes the next start skip the login choice.
    EXPECT_EQ(p.device->preferences().getString("LoggedType"), "Guest");
}

TEST(LoginScene, ASecondStartRunsTheStoredLoginAtOnceIntoTheSameAccount) {
    MenuWorld world;
    auto prefs = tempPrefs("restart");
    std::string account;
    {
        Player& first = world.start("phone", prefs);
        ASSERT_TRUE(first.press(kLogin + "GuestLoginButton"));
        ASSERT_TRUE(world.runUntil([&] { return first.scene() == "MenuScene"; }, 10));
        // The id is copied out before the device is stopped, because it is compared after the
        // first player is gone.
        account = first.gm().playfabManager->PlayFabId;
        world.stop(first);
    }
    // The same name and preferences file stand for the same phone being started again.
    Player& again = world.start("phone", prefs);
    EXPECT_TRUE(again.shown(kSplash));
    EXPECT_FALSE(again.shown("LoginScene/LoginCanvas"));
    ASSERT_TRUE(world.runUntil([&] { return again.scene() == "MenuScene"; }, 10)) << "the stored login did not run";
    // An equal id shows that the old account was entered, not that a new guest was made.
    EXPECT_EQ(again.gm().playfabManager->PlayFabId, account);
}

TEST(LoginScene, AStoredSocialAccountShowsTheSplashButLogsNothingIn) {
    MenuWorld world;
    auto prefs = tempPrefs("social");
    {
        // The store is written, saved and closed in its own block before the device starts with
        // the same file.
        PreferenceStore store(prefs);
        store.setString("LoggedType", "Facebook");
        store.save();
    }
    Player& p = world.start("social", prefs);
    EXPECT_TRUE(p.shown(kSplash));
    world.advance(3);
    EXPECT_EQ(p.scene(), "LoginSplash");
    // An empty id shows that no login went through, even unseen behind the splash.
    EXPECT_TRUE(p.gm().playfabManager->PlayFabId.empty());
    // The guest button does nothing for a stored social account.
    p.press(kLogin + "GuestLoginButton");
    world.advance(3);
    EXPECT_EQ(p.scene(), "LoginSplash");
}

TEST(LoginScene, TheFacebookButtonSaysTheSignInIsNotAvailable) {
    MenuWorld world;
    Player& p = world.start("fb");
    // The notice must be hidden at first, or finding it after the press would say nothing about
    // the button.
    EXPECT_FALSE(p.shown(kLogin + "SocialUnavailableNotice"));
    ASSERT_TRUE(p.press(kLogin + "FbLoginButton"));
    EXPECT_TRUE(p.shown(kLogin + "SocialUnavailableNotice"));
    world.advance(2);
    EXPECT_EQ(p.scene(), "LoginSplash");
}

TEST(LoginScene, RegistrationThenEmailLoginOnAnotherDevice) {
    MenuWorld world;
    Player& a = world.start("a");
    // The register dialog is reached through the login dialog, so the email button comes first.
    ASSERT_TRUE(a.press(kLogin + "EmailLoginButton"));
    EXPECT_TRUE(a.shown("LoginScene/IdLoginDialog"));
    EXPECT_FALSE(a.shown("LoginScene/LoginCanvas"));
    ASSERT_TRUE(a.press(kEmail + "RegisterButton"));
    ASSERT_TRUE(a.shown("LoginScene/IdRegisterDialog"));
    a.type(kRegister + "Email", "ann@example.org");
    a.type(kRegister + "Password", "secret-123");
    a.type(kRegister + "Nickname", "Ann");
    ASSERT_TRUE(a.press(kRegister + "RegisterButton"));
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "MenuScene"; }, 10));
    world.advance(0.2);
    // The nickname typed at registration becomes the player's name in the menu.
    EXPECT_EQ(a.text("MenuScene/MenuCanvas/TopBar/PlayerName"), "Ann");

    // The second device starts with no stored login, so the email and password are all that link
    // it to the account.
    Player& b = world.start("b");
    ASSERT_TRUE(b.press(kLogin + "EmailLoginButton"));
    b.type(kEmail + "Email", "ann@example.org");
    b.type(kEmail + "Password", "wrong-password");
    ASSERT_TRUE(b.press(kEmail + "LoginButton"));
    // A wrong password shows the notice and leaves the dialog usable; the email stays in its
    // field, so the password alone is typed again.
    ASSERT_TRUE(world.runUntil([&] { return b.shown(kEmail + "InvalidNotice"); }, 5));
    b.type(kEmail + "Password", "secret-123");
    ASSERT_TRUE(b.press(kEmail + "LoginButton"));
    ASSERT_TRUE(world.runUntil([&] { return b.scene() == "MenuScene"; }, 10));
    // Both devices hold the same id, so the email login found the registered account.
    EXPECT_EQ(b.gm().playfabManager->PlayFabId, a.gm().playfabManager->PlayFabId);
}

TEST(LoginScene, ClosingTheLoginDialogEmptiesItsFields) {
    MenuWorld world;
    Player& p = world.start("close");
    ASSERT_TRUE(p.press(kLogin + "EmailLoginButton"));
    p.type(kEmail + "Email", "someone@example.org");
    p.type(kEmail + "Password", "typed");
    ASSERT_TRUE(p.press(kEmail + "CloseButton"));
    EXPECT_TRUE(p.shown("LoginScene/LoginCanvas"));
    EXPECT_FALSE(p.shown("LoginScene/IdLoginDialog"));
    // The fields are read after the dialog is opened again, as a player would see them.
    ASSERT_TRUE(p.press(kLogin + "EmailLoginButton"));
    EXPECT_EQ(p.text(kEmail + "Email"), "");
    EXPECT_EQ(p.text(kEmail + "Password"), "");
}

}  // namespace
}  // namespace ludo::menutest

namespace ludo::menutest {
namespace {

// One of each long-lived object, whatever road led back to the login scene.
void expectOneOfEach(Player& p) {
    // Exactly one is required, so the check catches an object lost on the way back as well as one
    // made a second time.
    Engine& e = p.device->engine();
    for (const char* name : {"PlayFabManager", "FacebookManager", "ConnectionLost"})
        EXPECT_EQ(e.findAll(name, true).size(), 1u) << name;
}

// The window is made with the first login scene and kept; whichever scene is loaded when the
// connection fails, the window must come out above it, not behind the menu.
TEST(LoginScene, TheConnectionLostWindowShowsAboveTheSceneOfTheMoment) {
    MenuWorld world;
    Player& p = world.guestInMenu("lost");
    // The scope lasts for the whole test, because OnlinePorts::current() and the window calls work
    // on the current device.
    auto s = p.scope();
    Engine& e = p.device->engine();
    auto* window = OnlinePorts::current().connectionLost.get();
    ASSERT_TRUE(window) << "the online manager has a window to show";
    window->showDialog();
    EXPECT_TRUE(p.shown("ConnectionLost/Dialog"));
    // This has to stop the test when there are no roots, since back() on an empty list is
    // undefined.
    ASSERT_FALSE(e.roots().empty());
    EXPECT_EQ(e.roots().back()->name(), "ConnectionLost") << "drawn last, so above the menu";
    EXPECT_EQ(e.findAll("ConnectionLost", true).size(), 1u);
}

TEST(LoginScene, ALostConnectionLogsInAgainWithTheStoredAccount) {
    MenuWorld world;
    Player& p = world.guestInMenu("flaky");
    std::string account = p.gm().playfabManager->PlayFabId;
    {
        auto s = p.scope();
        // The connection is dropped from inside the device; the scope then closes and the world
        // carries the loss through to the login scene.
        p.device->service<IRealtime>()->disconnect();
    }
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "LoginSplash"; }, 3));
    // The step is kept short so that the splash is seen before the stored login moves on to the
    // menu.
    world.advance(0.1);
    EXPECT_TRUE(p.shown("LoginScene/SplashCanvas"));
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "MenuScene"; }, 10)) << "the stored login runs again";
    EXPECT_EQ(p.gm().playfabManager->PlayFabId, account);
    // By now the login scene has been loaded twice, so an object made anew on each load would be
    // counted twice.
    expectOneOfEach(p);

    // Signing out from the menu leaves fresh objects for the next account too.
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TopBar/SignOutButton"));
    world.advance(0.5);
    ASSERT_TRUE(p.press("MenuScene/SignOutDialog/Panel/ConfirmSignOutButton"));  // a guest confirms
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "LoginSplash"; }, 3));
    world.advance(0.2);
    expectOneOfEach(p);
    // The login choices are shown instead of the splash, so signing out left no stored login to
    // run.
    EXPECT_TRUE(p.shown("LoginScene/LoginCanvas"));
}

}  // namespace
}  // namespace ludo::menutest

namespace ludo::menutest {
namespace {

TEST(LoginScene, AStoredEmailLoginThatIsRefusedBringsBackTheLoginDialog) {
    MenuWorld world;
    auto prefs = tempPrefs("refused");
    {
        PreferenceStore store(prefs);
        // The type is stored without any email or password, so the automatic login starts and is
        // then refused.
        store.setString("LoggedType", "EmailAccount");
        store.save();
    }
    Player& p = world.start("refused", prefs);
    EXPECT_TRUE(p.shown(kSplash));
    // The splash comes first and the dialog replaces it once the refusal arrives, so the dialog is
    // awaited and not checked at once.
    ASSERT_TRUE(world.runUntil([&] { return p.shown("LoginScene/IdLoginDialog"); }, 5));
    EXPECT_FALSE(p.shown(kSplash));
    // The dialog opens with the same notice as after a wrong password, so the player learns why he
    // is asked again.
    EXPECT_TRUE(p.shown(kEmail + "InvalidNotice"));
}

}  // namespace
}  // namespace ludo::menutest
