// Layout of the menu scene in the 720 x 1280 space: the main menu itself and the drawing order
// of every window over it (later windows lie above earlier ones).
#include "menu/MenuSceneLayout.h"

#include <string>

#include "config/GameManager.h"
#include "menu/DialogGUIController.h"
#include "menu/InitMenuScript.h"
#include "menu/LoginSceneLayout.h"
#include "menu/MenuAnimations.h"
#include "menu/MenuEffect.h"
#include "menu/MenuPalette.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "online/ControlAvatars.h"
#include "online/MatchmakingScreenLayout.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/DimWhenDisabled.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"

namespace ludo {

using namespace layout;
using namespace menu_palette;

namespace {


// Builds the menu's object tree under one root object and gives InitMenuScript the handles it
// needs to reach the parts. buildMenuScene is the entry: it sets up animations and picture tables,
// creates the root with its controller, then adds the main menu and one window after another. The
// sequence is both the drawing order and a dependency order, since some builders look up objects
// made by earlier ones. Click handlers capture a Handle and test it before use, so a press does
// nothing once its target is gone.
Handle<InitMenuScript> handleOf(InitMenuScript& menu) { return Handle<InitMenuScript>(&menu); }

// One news panel: child 0 the close button, 1 the title, 2 the body, 3 the picture.
GameObject& newsPanel(GameObject& parent) {
    GameObject& panel = at(parent, "NewsPanel", {0, 0}, {600, 640});
    picture(panel, "dialog_news", {0.95f, 0.95f, 1, 1});
    // Closing destroys the panel instead of hiding it, so a closed one cannot be shown again;
    // another has to be made through the _notificationPanel function that buildMenuScene stores.
    Handle<GameObject> self = panel.handle();
    button(panel, "CloseButton", "", {265, 285}, {64, 64}, "button_close", [self] {
        if (self) self->destroy();
    });
    label(panel, "Title", "", {0, 250}, 36, {0.15f, 0.2f, 0.45f, 1}, {480, 60});
    label(panel, "Body", "", {0, -170}, 26, {0.2f, 0.2f, 0.25f, 1}, {540, 160});
    GameObject& image = at(panel, "Picture", {0, 50}, {520, 300});
    picture(image, "panel_news_picture", {0.85f, 0.88f, 0.95f, 1});
    return panel;
}

void buildTopBar(GameObject& canvas, InitMenuScript& menu) {
    Handle<InitMenuScript> m = handleOf(menu);
    // Positions are centres measured from the middle of the parent, with y upwards: 575 with a
    // height of 130 spans 510 to 640, which is flush with the top of the 1280-high canvas.
    GameObject& bar = at(canvas, "TopBar", {0, 575}, {720, 130});
    picture(bar, "panel_bar", {0.07f, 0.1f, 0.24f, 0.9f});
    GameObject& avatar = at(bar, "PlayerAvatar", {-290, 0}, {110, 110});
    menu.playerAvatar = picture(avatar, "avatar_0");
    // The box spans -220 to 60, between the avatar (right edge -235) and the Rename button (left
    // edge 70). Widening it by more than a few units makes it overlap one of them.
    Text& name = label(bar, menu_layout::PlayerName, "", {-80, 25}, 32, {1, 1, 1, 1}, {280, 46});
    name.setSingleLine(true);
    name.setAlign(TextAlign::Left);
    menu.playerName = name;
    GameObject& coin = at(bar, "Coin", {-205, -28}, {38, 38});
    picture(coin, "coin");
    // Left alignment keeps the number next to its coin whatever its length: the box starts at -185
    // and the coin ends at -186.
    Text& coins = label(bar, menu_layout::CoinsText, "0", {-95, -28}, 30, kGold, {180, 44});
    coins.setAlign(TextAlign::Left);
    coins.gameObject().addComponent<UpdateCoinsFrameValue>();
    menu.coinsText = coins;
    // Rename and Settings (70..220) and Sign out (230..354) sit side by side inside the bar.
    button(bar, menu_layout::ChangeNameButton, "Rename", {145, 28}, {150, 52}, "button_purple",
           [m] { if (m) m->showChangeDialog(); });
    button(bar, menu_layout::SettingsButton, "Settings", {145, -30}, {150, 52}, "button_grey", [m] {
        if (m) InitMenuScript::showWindow(m->settingsWindow);
    });
    Button& signOut = button(bar, menu_layout::SignOutButton, "Sign out", {292, -1}, {124, 110}, "button_red",
                             [m] { if (m) m->askSwitchUser(); });
    // A smaller caption keeps "Sign out" on one line within the button.
    if (GameObject* caption = signOut.gameObject().findChild("Label"))
        if (auto* text = caption->getComponent<Text>()) text->setFontSize(24);
}

void buildMainButtons(GameObject& canvas, InitMenuScript& menu) {
    Handle<InitMenuScript> m = handleOf(menu);
    // The 560 width matches the two columns below: buttons of 270 centred at -145 and 145 span
    // -280 to -10 and 10 to 280.
    button(canvas, menu_layout::QuickGameButton, "PLAY NOW", {0, 170}, {560, 130}, "button_green",
           [m] { if (m) m->playNow(); });
    label(canvas, "QuickHint", "Quick match against players or bots", {0, 85}, 24, kSoft, {560, 36});
    // The argument picks the mode of the configuration screen: 0 for two players, 1 for four and 2
    // for a private room. The "Play with friends" button on the table canvas passes the same 2, so
    // a renumbering has to reach both files.
    button(canvas, menu_layout::TwoPlayerButton, "2 Players", {-145, -20}, {270, 120}, "button_blue",
           [m] { if (m) m->ShowGameConfiguration(0); });
    Button& four = button(canvas, menu_layout::FourPlayerButton, "4 Players", {145, -20}, {270, 120}, "button_red",
                          [m] { if (m) m->ShowGameConfiguration(1); });
    menu.FourPlayerMenuButton = four.gameObject().handle();
    button(canvas, menu_layout::PrivateRoomButton, "Private Room", {-145, -160}, {270, 120}, "button_purple",
           [m] { if (m) m->ShowGameConfiguration(2); });
    button(canvas, menu_layout::OfflineButton, "Tables", {145, -160}, {270, 120}, "button_orange",
           [m] { if (m) m->showSelectTableScene(false); });

    Button& link = button(canvas, "FacebookLinkButton", "Link Facebook", {-145, -300}, {270, 100}, "button_blue",
                          [m] { if (m) m->LinkToFacebook(); });
    menu.FacebookLinkButton = link.gameObject().handle();
    // The caption hangs below the button as its child. In canvas units it covers -351 to -385,
    // which just fits between this row's lower edge at -350 and the next row's upper edge at -390.
    Text& reward = label(link.gameObject(), "Reward", "", {0, -68}, 24, kGold, {260, 34});
    menu.FacebookLinkReward = reward;
    button(canvas, "FriendsButton", "Friends", {145, -300}, {270, 100}, "button_pink",
           [m] { if (m) m->showFacebookFriends(); });
    button(canvas, "PlayOfflineButton", "Play Offline", {-145, -440}, {270, 100}, "button_grey",
           [m] { if (m) m->playOffline(); });
    // shopWindow is read at the moment of the click. buildShop fills it only after this button
    // exists, so capturing its value here would keep a handle that was not yet set.
    button(canvas, menu_layout::ShopButton, "Shop", {145, -440}, {270, 100}, "button_yellow",
           [m] { if (m) InitMenuScript::showWindow(m->shopWindow); });

    // The video reward is filled in but no video can be shown: kept out of sight.
    GameObject& video = at(canvas, "VideoReward", {0, -560}, {200, 40});
    menu.videoRewardText = video.addComponent<Text>("");
    video.setActive(false);

    // Sparkles beside the title, clear of its letters (they are drawn over it).
    constexpr Vec2 sparkles[3] = {{-290, 440}, {290, 440}, {-255, 345}};
    for (int i = 0; i < 3; ++i) {
        GameObject& spark = at(canvas, "Sparkle" + std::to_string(i), sparkles[i], {60, 60});
        picture(spark, "sparkle", {1, 0.95f, 0.7f, 1});
        spark.addComponent<Animator>();
        spark.addComponent<MenuEffect>();
    }
}

}  // namespace

// Expects to run once for a fresh scene, because it creates the root and the shared objects
// without looking for existing ones.
void buildMenuScene(Engine& engine) {
    defineMenuAnimations(engine);
    fillAvatarPictureTable();
    engine.createObject("DialogGUI").addComponent<DialogGUIController>();
    // Comes before the windows because the shop and the friends screen take their pictures from
    // this table.
    menu_layout_detail::buildPictureTable(engine);

    GameObject& root = engine.createObject(menu_layout::Root);
    root.transform().size = {720, 1280};
    // The controller has to exist before any layout is built: every builder below receives it, and
    // most store handles in its fields.
    InitMenuScript& menu = root.addComponent<InitMenuScript>();
    picture(root, "panel_background", {0.1f, 0.16f, 0.36f, 1});

    GameObject& titleObject = at(root, "GameTitle", {0, 400}, {600, 150});
    Text& title = titleObject.addComponent<Text>("LUDO");
    title.setFontSize(120);
    title.setColor(kGold);
    // The title is a sibling of the menu canvas, not its child, so switching the canvas off does
    // not reach it; the controller therefore holds a separate handle to each.
    menu.gameTitle = titleObject.handle();

    GameObject& canvas = at(root, menu_layout::MenuCanvas, {0, 0}, {720, 1280});
    menu.menuCanvas = canvas.handle();
    buildTopBar(canvas, menu);
    buildMainButtons(canvas, menu);
    // Stores a function, not a panel: each call builds a new news panel under the parent it is
    // given, and nothing is created now.
    menu._notificationPanel = [](GameObject& parent) -> GameObject& { return newsPanel(parent); };

    menu_layout_detail::buildTablesCanvas(root, menu);
    menu_layout_detail::buildGameConfiguration(root, menu);
    menu_layout_detail::buildSettingsWindow(root, menu);
    menu_layout_detail::buildShop(root, menu);
    menu_layout_detail::buildProfileWindow(root, menu);

    // The matchmaking screen covers the menu and its windows while a search runs.
    GameObject& matchmaking = buildMatchmakingScreen(engine, &root);
    // Both fields refer to the same screen object, so hiding it through one is seen through the
    // other.
    menu.matchPlayer = matchmaking.handle();
    menu.MatchPlayersCanvas = matchmaking.handle();
    // The private creator's Start greys while it cannot be pressed (until a second player sits).
    if (GameObject* start = matchmaking.findChild(matchmaking_layout::StartButtonPrivate)) start->addComponent<DimWhenDisabled>();
    if (GameObject* back = matchmaking.findChild(matchmaking_layout::BackButton)) {
        menu.backButtonMatchPlayers = back->handle();
        Handle<GameObject> screen = matchmaking.handle();
        if (auto* b = back->getComponent<Button>()) {
            // The search is cancelled before the screen is hidden. ControlAvatars is looked up on
            // each click, and if it is absent the screen still closes.
            b->addClickListener([screen] {
                if (!screen) return;
                if (auto* control = screen->getComponent<ControlAvatars>()) control->CancelWaitingForPlayer();
                screen->setActive(false);
            });
        }
    }

    // The private room's creator invites friends from the matchmaking screen.
    Handle<InitMenuScript> m = handleOf(menu);
    // Covers the paths Opponent0/Invite to Opponent2/Invite. A seat without an invite button is
    // skipped, so the matchmaking layout may leave some out.
    for (int i = 0; i < 3; ++i) {
        GameObject* invite = matchmaking.findChild("Opponent" + std::to_string(i) + "/Invite");
        if (auto* b = invite ? invite->getComponent<Button>() : nullptr)
            b->addClickListener([m] { if (m) m->showFacebookFriends(); });
    }
    // Built after the matchmaking screen so that it is drawn above it: the invite buttons open the
    // friends list while that screen is still showing.
    menu_layout_detail::buildFriendsScreen(root, menu);
    // Must follow buildGameConfiguration, because it finds that screen by name and dereferences
    // the result without a test. The invitation comes last and so lies over everything else.
    menu_layout_detail::buildDialogs(root, menu);
    menu_layout_detail::buildInvitationDialog(root, menu);
}

}  // namespace ludo
