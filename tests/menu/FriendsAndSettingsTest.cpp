// The friends screen filled from the backend and the chat service, and the settings switches.
#include <gtest/gtest.h>

#include "tests/support/menu/MenuWorld.h"
#include "config/StaticStrings.h"
#include "menu/FacebookFriendsMenu.h"
#include "menu/PlayFabFriendScript.h"
#include "platform/Backend.h"
#include "platform/Realtime.h"
#include "platform/engine/Image.h"
#include "platform/engine/Toggle.h"

namespace ludo::menutest {
namespace {

// The friends path has no trailing slash because it is also passed whole to shown(); the settings
// path ends in one because switch names are appended straight to it.
const std::string kFriends = "MenuScene/FriendsScreen";
const std::string kSettings = "MenuScene/SettingsWindow/Panel/";

// This id stays empty until a login has gone through, so ask for it after guestInMenu.
std::string idOf(Player& p) { return p.gm().playfabManager->PlayFabId; }

// Adds other to p's friends and steps the world until the backend answers, for at most 2 seconds.
// The ASSERT ends this helper alone, not the calling test, so a failure here is reported while the
// test runs on.
void befriend(MenuWorld& world, Player& p, Player& other) {
    bool done = false;
    {
        // The scope covers the backend call and is closed before the world runs.
        auto s = p.scope();
        p.device->service<IBackend>()->addFriend(idOf(other), [&] { done = true; }, {});
    }
    ASSERT_TRUE(world.runUntil([&] { return done; }, 2));
}

// The shown items of the list, by their name text.
std::vector<std::string> shownNames(Player& p) {
    // A missing list gives an empty result instead of a failure, so the tests can poll this while
    // the screen is still being filled.
    std::vector<std::string> names;
    auto* list = p.find(kFriends + "/List");
    if (!list) return names;
    // Two kinds of item are left out: those that are inactive, as when the filter hides them, and
    // those already being destroyed.
    for (GameObject* item : list->children())
        if (item->activeSelf() && !item->isDestroying())
            names.push_back(item->findChild("FriendName")->getComponent<Text>()->text());
    return names;
}

// Unlike shownNames, this also finds inactive items, so a null result means the friend has no item
// at all, not even a hidden one. With equal names the first item wins. The list itself must exist
// before the call.
GameObject* itemOf(Player& p, const std::string& name) {
    for (GameObject* item : p.find(kFriends + "/List")->children())
        if (!item->isDestroying() && item->findChild("FriendName")->getComponent<Text>()->text() == name) return item;
    return nullptr;
}

TEST(FriendsScreen, ListsFriendsWithNameAndStatusFiltersAndRemoves) {
    MenuWorld world;
    Player& me = world.guestInMenu("me");
    Player& anna = world.guestInMenu("anna");
    Player& stan = world.guestInMenu("stan");
    Player& bob = world.guestInMenu("bob");
    struct Rename {
        Player* who;
        const char* name;
    };
    // Each friend writes the name into his own record, within his own scope. The befriending comes
    // after that scope has closed, since it opens one for the other player.
    for (Rename r : {Rename{&anna, "Anna"}, Rename{&stan, "Stan"}, Rename{&bob, "Bob"}}) {
        {
            auto s = r.who->scope();
            r.who->gm().myPlayerData.UpdateUserData({{"PlayerName", r.name}});
        }
        befriend(world, me, *r.who);
    }
    // UpdateUserData is given no callback here, so the test lets time pass instead of waiting for
    // an answer.
    world.advance(0.5);

    ASSERT_TRUE(me.press("MenuScene/MenuCanvas/FriendsButton"));
    ASSERT_TRUE(world.runUntil([&] { return shownNames(me).size() == 3; }, 3));
    EXPECT_TRUE(me.shown(kFriends));
    // The status is polled separately from the names, so it may arrive later than the item that
    // shows it.
    ASSERT_TRUE(world.runUntil([&] {
        auto* item = itemOf(me, "Stan");
        return item && item->findChild("Status")->getComponent<Text>()->text() == "Online";
    }, 3));
    EXPECT_TRUE(itemOf(me, "Anna")->findChild("Avatar/FriendAvatar")->activeSelf());

    // The filter ignores case and matches anywhere in the name: "AN" finds the start of Anna and
    // the end of Stan, and nothing in Bob.
    me.type(kFriends + "/Filter", "AN");
    EXPECT_EQ(shownNames(me), (std::vector<std::string>{"Anna", "Stan"}));
    me.type(kFriends + "/Filter", "");
    EXPECT_EQ(shownNames(me).size(), 3u);

    // Bob goes offline.
    world.stop(bob);
    // Bob's item must stay in the list and change its status. From here on he is looked up by
    // name, since his device has been stopped.
    ASSERT_TRUE(world.runUntil([&] {
        return itemOf(me, "Bob")->findChild("Status")->getComponent<Text>()->text() == "Offline";
    }, 5));

    ASSERT_TRUE(itemOf(me, "Anna")->findChild("DeleteFriend")->getComponent<Button>()->click());
    world.advance(0.3);
    // The dialog names the friend, which shows that the click reached Anna's item and not a
    // neighbour's.
    EXPECT_EQ(me.text(kFriends + "/ConfirmDialog/Panel/Message"), "Remove Anna from your friends?");
    ASSERT_TRUE(me.press(kFriends + "/ConfirmDialog/Panel/ConfirmButton"));
    ASSERT_TRUE(world.runUntil([&] { return shownNames(me).size() == 2; }, 3));
    // A removed friend stays out of the list whatever the filter.
    me.type(kFriends + "/Filter", "a");
    // "a" would match both Anna and Stan, so Anna's absence comes from the removal and not from
    // the filter.
    EXPECT_EQ(shownNames(me), (std::vector<std::string>{"Stan"}));
    me.type(kFriends + "/Filter", "");
    EXPECT_EQ(shownNames(me).size(), 2u);

    ASSERT_TRUE(me.press(kFriends + "/BackButton"));
    world.advance(0.5);
    EXPECT_FALSE(me.shown(kFriends));
    ASSERT_TRUE(me.press("MenuScene/MenuCanvas/FriendsButton"));
    ASSERT_TRUE(world.runUntil([&] { return shownNames(me).size() == 2; }, 3));
    // The extra second gives a late answer the chance to bring Anna back before the check, which
    // would also notice a hidden item.
    world.advance(1);
    EXPECT_EQ(itemOf(me, "Anna"), nullptr);
}

TEST(FriendsScreen, AFriendIsShownFromHisOwnRecordWhateverDisplayNameHeChose) {
    // The display name is the friend's to choose; it must not decide whose record is shown.
    MenuWorld world;
    Player& me = world.guestInMenu("me");
    Player& anna = world.guestInMenu("anna");
    bool renamed = false;
    {
        auto s = anna.scope();
        anna.gm().myPlayerData.UpdateUserData({{"PlayerName", "Anna"}});
        // The two names differ on purpose: the record says "Anna", the display name "Someone
        // else". The list must show the first.
        anna.device->service<IBackend>()->updateDisplayName("Someone else", [&](const std::string&) { renamed = true; }, {});
    }
    ASSERT_TRUE(world.runUntil([&] { return renamed; }, 2));
    befriend(world, me, anna);
    world.advance(0.5);

    ASSERT_TRUE(me.press("MenuScene/MenuCanvas/FriendsButton"));
    // The whole vector is compared, so a second item or the display name would both keep this from
    // passing.
    EXPECT_TRUE(world.runUntil([&] { return shownNames(me) == std::vector<std::string>{"Anna"}; }, 3));
}

TEST(FriendsScreen, InvitingWithoutARoomOpensOneThatTheFriendJoins) {
    MenuWorld world;
    Player& me = world.guestInMenu("host");
    Player& pal = world.guestInMenu("pal");
    {
        auto s = pal.scope();
        pal.gm().myPlayerData.UpdateUserData({{"PlayerName", "Pal"}});
    }
    befriend(world, me, pal);
    world.advance(0.5);
    ASSERT_TRUE(me.press("MenuScene/MenuCanvas/FriendsButton"));
    // The invitation needs Pal's item, and the count of one confirms that nobody else is listed.
    ASSERT_TRUE(world.runUntil([&] { return itemOf(me, "Pal") != nullptr && shownNames(me).size() == 1; }, 3));
    ASSERT_TRUE(itemOf(me, "Pal")->findChild("InviteFriendButton")->getComponent<Button>()->click());
    // The inviter waits in his new private room, its code shown.
    ASSERT_TRUE(world.runUntil([&] { return me.gm().privateRoomID.size() == 8; }, 5));
    // A copy of the code is kept, so that the host's room and later the friend's are compared with
    // the same value.
    const std::string code = me.gm().privateRoomID;
    EXPECT_TRUE(me.shown("MenuScene/MatchPlayers"));
    EXPECT_EQ(me.device->service<IRealtime>()->currentRoom()->name, code);
    EXPECT_EQ(me.gm().type, MyGameType::Private);
    // The invitation carries that code, and accepting it joins the inviter.
    ASSERT_TRUE(world.runUntil([&] { return pal.shown("MenuScene/InvitationDialog/Window"); }, 3));
    ASSERT_TRUE(pal.press("MenuScene/InvitationDialog/Window/AcceptButton"));
    // isInRoom is tested first, so currentRoom is not read before the friend has joined a room.
    ASSERT_TRUE(world.runUntil([&] {
        auto* r = pal.device->service<IRealtime>();
        return r->isInRoom() && r->currentRoom()->name == code;
    }, 5));
    // The host's own count is awaited separately: the friend being in the room does not yet mean
    // the host has counted him. Two is the host plus Pal.
    ASSERT_TRUE(world.runUntil([&] { return me.gm().currentPlayersCount == 2; }, 3));
}

// Thirteen characters pass unchanged. Fourteen are cut to the first twelve plus three dots, so
// "Fourteen-chars" becomes "Fourteen-cha...", which is 15 long. An empty name stays empty.
TEST(FriendsScreen, NamesKnownWhenTheListIsBuiltAreShortenedFromFourteenCharacters) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (Case c : {Case{"Thirteen-char", "Thirteen-char"}, Case{"Fourteen-chars", "Fourteen-cha..."}, Case{"", ""}})
        EXPECT_EQ(FacebookFriendsMenu::shortName(c.name), c.shown) << c.name;
}

// The stored number is the opposite of the switch: 1 means off and 0 means on.
TEST(Settings, SwitchesStoreTheirInverseAndTakeEffect) {
    MenuWorld world;
    Player& p = world.guestInMenu("tuner");
    EXPECT_EQ(p.device->engine().masterVolume(), 1.0f);
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TopBar/SettingsButton"));
    world.advance(0.5);
    // The switch is looked up again on every call, because the scene is reloaded halfway and an
    // earlier pointer would belong to the old scene.
    auto toggle = [&](const char* name) { return p.find(kSettings + name)->getComponent<Toggle>(); };
    for (const char* name : {"Sounds", "Vibrations", "Notifications", "FriendsRequests", "PrivateRoomRequests"})
        EXPECT_TRUE(toggle(name)->isOn()) << name << " starts on";

    ASSERT_TRUE(toggle("Sounds")->press());
    // The default of -1 tells a value that was never written from a stored 0.
    EXPECT_EQ(p.device->preferences().getInt(StaticStrings::SoundsKey, -1), 1);
    EXPECT_EQ(p.device->engine().masterVolume(), 0.0f);
    // Two presses turn the switch off and on again. The single recorded cancellation comes from
    // the first, and the stored value ends at 0.
    ASSERT_TRUE(toggle("Notifications")->press());
    ASSERT_TRUE(toggle("Notifications")->press());
    EXPECT_EQ(p.device->recorders().notifications->cancelled, std::vector<int>{1}) << "only turning off cancels";
    EXPECT_EQ(p.device->preferences().getInt(StaticStrings::NotificationsKey, -1), 0);
    ASSERT_TRUE(toggle("PrivateRoomRequests")->press());
    EXPECT_EQ(p.device->preferences().getInt(StaticStrings::PrivateRoomKey, -1), 1);

    // The next menu start keeps the game muted and shows the stored switches.
    {
        auto s = p.scope();
        p.device->engine().loadScene("MenuScene");
    }
    world.advance(0.3);
    // The volume is checked before the settings window is opened, so the mute must come from the
    // menu start and not from the window.
    EXPECT_EQ(p.device->engine().masterVolume(), 0.0f);
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TopBar/SettingsButton"));
    world.advance(0.5);
    EXPECT_FALSE(toggle("Sounds")->isOn());
    EXPECT_FALSE(toggle("PrivateRoomRequests")->isOn());
    // Vibrations was not touched, so it must still be on; the stored switches do not affect one
    // another.
    EXPECT_TRUE(toggle("Vibrations")->isOn());
    ASSERT_TRUE(toggle("Sounds")->press());
    EXPECT_EQ(p.device->engine().masterVolume(), 1.0f);
}

}  // namespace
}  // namespace ludo::menutest

namespace ludo::menutest {
namespace {

TEST(Profile, SavingWritesTheChosenAvatarAndNameToRecordAndMenu) {
    MenuWorld world;
    Player& p = world.guestInMenu("vain");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TopBar/PlayerAvatar"));
    world.advance(0.5);
    const std::string panel = "MenuScene/ProfileWindow/Panel/";
    EXPECT_EQ(p.text(panel + "NameInput"), p.gm().nameMy);
    // The record must already hold an avatar number: std::stoi below throws on empty text. It must
    // also differ from 5, or picking that avatar would prove nothing.
    std::string before = p.gm().myPlayerData.value("AvatarIndex").value_or("");
    ASSERT_NE(before, "5") << "the test picks avatar 5 as a change";
    // Reads the colour of one avatar's image in the grid; opaque green marks the chosen one.
    auto frameColour = [&](int n) {
        return p.find(panel + "Grid/Avatar" + std::to_string(n))->getComponent<Image>()->color();
    };
    EXPECT_EQ(frameColour(std::stoi(before)), (Color{0, 1, 0, 1})) << "the stored avatar is marked";
    ASSERT_TRUE(p.press(panel + "Grid/Avatar5"));
    // The mark moves at the press, before anything is saved.
    EXPECT_EQ(frameColour(5), (Color{0, 1, 0, 1}));
    p.type(panel + "NameInput", "Vera");
    ASSERT_TRUE(p.press(panel + "SaveButton"));
    world.advance(1);
    EXPECT_FALSE(p.shown("MenuScene/ProfileWindow"));
    EXPECT_EQ(p.text("MenuScene/MenuCanvas/TopBar/PlayerName"), "Vera");
    EXPECT_EQ(p.find("MenuScene/MenuCanvas/TopBar/PlayerAvatar")->getComponent<Image>()->picture(), "avatar_5");
    EXPECT_EQ(p.gm().avatarMy, "avatar_5");
    std::string stored;
    {
        // The record is read back from the backend, so the check does not rest on the local copy.
        // The slash between the two values keeps the text from being empty once the answer is in,
        // which is what the wait below looks for.
        auto s = p.scope();
        p.device->service<IBackend>()->getUserData(
            p.gm().playfabManager->PlayFabId, [&](const UserData& d) { stored = d.at("AvatarIndex").value + "/" + d.at("PlayerName").value; }, {});
    }
    ASSERT_TRUE(world.runUntil([&] { return !stored.empty(); }, 2));
    EXPECT_EQ(stored, "5/Vera");
}

}  // namespace
}  // namespace ludo::menutest
