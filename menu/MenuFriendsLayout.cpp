// Layout of the friends screen (its item template and the remove confirmation), the settings
// window and the profile window, over the main menu.
#include <string>

#include "match/DiceVerifyWindow.h"
#include "menu/DiceStatsWindow.h"
#include "menu/EditProfileController.h"
#include "menu/FacebookFriendsMenu.h"
#include "menu/InitMenuScript.h"
#include "menu/InviteRewardTextScript.h"
#include "menu/MenuPalette.h"
#include "menu/MenuSceneLayout.h"
#include "menu/PlayFabFriendScript.h"
#include "menu/ProfilePictureController.h"
#include "menu/SettingsWindowController.h"
#include "menu/ToggleMark.h"
#include "menu/WindowTransitionController.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"
#include "platform/engine/Toggle.h"

namespace ludo::menu_layout_detail {

using namespace layout;
using namespace menu_palette;
namespace L = menu_layout;

namespace {


// Builds the friends screen, the settings window and the profile window, each as a tree of objects
// with a controller whose fields are filled here. The friend row and the avatar cell are handed
// over as functions, so the controllers can create as many as they need later. The windows are
// left inactive; the menu script gets handles to the first two, while the profile window is opened
// by a click on the player's picture. The menu's name and avatar must be bound before
// buildProfileWindow, which copies those handles.
GameObject& friendItem(GameObject& parent) {
    GameObject& item = at(parent, "Friend", {0, 0}, {620, 100});
    picture(item, "panel_row", {0.22f, 0.3f, 0.55f, 1});
    GameObject& avatar = at(item, "Avatar", {-255, 0}, {84, 84});
    GameObject& picture_ = at(avatar, "FriendAvatar", {0, 0}, {84, 84});
    picture(picture_, "avatar_0");
    picture_.setActive(false);
    Text& name = label(item, "FriendName", "", {-60, 14}, 30, {1, 1, 1, 1}, {280, 40});
    name.setAlign(TextAlign::Left);
    GameObject& dot = at(item, "StatusDot", {-190, -24}, {18, 18});
    Image& indicator = picture(dot, "badge_status", {0.6f, 0.6f, 0.65f, 1});
    Text& status = label(item, "Status", "", {-90, -24}, 22, kSoft, {180, 30});
    status.setAlign(TextAlign::Left);
    // Both buttons are created without a callback: the row belongs to no friend yet, and its name
    // and status are still empty.
    button(item, "InviteFriendButton", "Invite", {170, 0}, {130, 64}, "button_green");
    button(item, "DeleteFriend", "", {270, 0}, {60, 60}, "button_close");
    auto& script = item.addComponent<PlayFabFriendScript>();
    script.statusIndicator = indicator;
    script.statusIndicatorText = status;
    return item;
}

// The ON face has the same size as the OFF track and lies over it, so showing or hiding that one
// object is enough to change the look; ToggleMark receives it as its mark. The row comes back
// switched on.
Toggle& settingRow(GameObject& parent, const char* name, const char* caption, float y) {
    GameObject& row = at(parent, name, {0, y}, {520, 84});
    picture(row, "panel_row", {0.25f, 0.32f, 0.55f, 1});
    Text& text = label(row, "Label", caption, {-50, 0}, 30, {1, 1, 1, 1}, {380, 44});
    text.setAlign(TextAlign::Left);
    GameObject& track = at(row, "Switch", {200, 0}, {90, 48});
    picture(track, "button_grey");
    label(track, "Off", "OFF", {0, 0}, 24, {1, 1, 1, 1}, {80, 40});
    GameObject& on = at(track, "On", {0, 0}, {90, 48});
    picture(on, "button_green");
    label(on, "Label", "ON", {0, 0}, 24, {1, 1, 1, 1}, {80, 40});
    Toggle& toggle = row.addComponent<Toggle>();
    // Set without notification, so that building a row does not pass for a change made by the
    // player.
    toggle.setIsOnWithoutNotify(true);
    row.addComponent<ToggleMark>().mark = on.handle();
    return toggle;
}

}  // namespace

// The controller sits on the screen it manages and holds a handle to it as friendsMenu, which the
// menu script also gets as fbFriendsMenu. List rows are not created here; only their container and
// the function that makes them are handed over.
void buildFriendsScreen(GameObject& root, InitMenuScript& menu) {
    GameObject& screen = canvas(root, L::FriendsScreen, {0.1f, 0.14f, 0.3f, 1});
    screen.addComponent<WindowTransitionController>();
    label(screen, "Title", "Friends", {0, 540}, 52, kGold, {500, 70});
    label(screen, "InviteReward", "", {0, -480}, 26, kGold, {500, 40}).gameObject().addComponent<InviteRewardTextScript>();
    auto& friends = screen.addComponent<FacebookFriendsMenu>();
    // The Back button captures this handle instead of the reference, so a click after the
    // component is gone does nothing.
    Handle<FacebookFriendsMenu> f(&friends);
    friends.friendsMenu = screen.handle();
    friends.filterInputField = Handle<InputField>(&inputField(screen, "Filter", "Search by name", {0, 440}, {560, 80}));
    GameObject& list = at(screen, "List", {0, 0}, {640, 900});
    friends.list = list.handle();
    friends.friendPrefab2 = [](GameObject& parent) -> GameObject& { return friendItem(parent); };
    Text& none = label(screen, "NoFriends", "No friends yet. Add your opponents as friends during a match.", {0, 200}, 28,
                       kSoft, {560, 100});
    friends.emptyNotice = none.gameObject().handle();
    button(screen, "BackButton", "Back", {0, -560}, {260, 90}, "button_grey", [f] { if (f) f->hideFriends(); });

    // The confirmation is a child of the friends screen, so it cannot stay visible once the screen
    // is hidden.
    GameObject& confirm = dialog(screen, "ConfirmDialog", "Remove friend", {560, 380});
    confirm.addComponent<WindowTransitionController>();
    GameObject& panel = *confirm.findChild("Panel");
    friends.confirmDialogText = label(panel, "Message", "", {0, 30}, 28, {1, 1, 1, 1}, {480, 100});
    // Built without an action, unlike the Keep button. The button and the empty message are stored
    // in FacebookFriendsMenu, because both depend on the friend to be removed.
    friends.confirmDialogButton = button(panel, "ConfirmButton", "Remove", {-120, -110}, {200, 80}, "button_red");
    Handle<GameObject> confirmHandle = confirm.handle();
    button(panel, "CancelButton", "Keep", {120, -110}, {200, 80}, "button_grey",
           [confirmHandle] { InitMenuScript::hideWindow(confirmHandle); });
    confirm.setActive(false);
    friends.confirmDialog = confirmHandle;
    screen.setActive(false);
    menu.fbFriendsMenu = screen.handle();
}

// The seven rows are 84 high and 95 apart, from y 285 down to -285, which leaves 11 between
// neighbours. One more row at -380 would collide with the Done button at -385.
void buildSettingsWindow(GameObject& root, InitMenuScript& menu) {
    const Vec2 size{620, 900};
    GameObject& window = dialog(root, L::SettingsWindow, "Settings", size);
    window.addComponent<WindowTransitionController>();
    GameObject& panel = *window.findChild("Panel");
    auto& settings = window.addComponent<SettingsWindowController>();
    settings.Sounds = settingRow(panel, "Sounds", "Sounds", 285).gameObject().handle();
    settings.Vibrations = settingRow(panel, "Vibrations", "Vibration", 190).gameObject().handle();
    settings.Notifications = settingRow(panel, "Notifications", "Notifications", 95).gameObject().handle();
    settings.FriendsRequests = settingRow(panel, "FriendsRequests", "Friend requests", 0).gameObject().handle();
    settings.PrivateRoomRequests = settingRow(panel, "PrivateRoomRequests", "Room invitations", -95).gameObject().handle();
    // Display choices of our own, off on a new device.
    Toggle& palette = settingRow(panel, "ColourBlindPalette", "Colour-blind colours", -190);
    // settingRow returns its toggle switched on, so these two rows have to be switched off again
    // afterwards, once more without notification.
    palette.setIsOnWithoutNotify(false);
    settings.ColourBlindPalette = palette.gameObject().handle();
    Toggle& large = settingRow(panel, "LargeText", "Large text", -285);
    large.setIsOnWithoutNotify(false);
    settings.LargeText = large.gameObject().handle();
    Handle<GameObject> self = window.handle();
    // Derived from the window size, so the button stays 40 inside the top right corner: 620 x 900
    // gives (270, 410).
    button(panel, "CloseButton", "", {size.x / 2 - 40, size.y / 2 - 40}, {64, 64}, "button_close",
           [self] { InitMenuScript::hideWindow(self); });
    button(panel, "DoneButton", "Done", {0, -385}, {240, 80}, "button_green",
           [self] { InitMenuScript::hideWindow(self); });
    window.setActive(false);
    menu.settingsWindow = self;
}

// Here, as in the other two builders, the transition controller is attached to the window object
// itself, while the login dialogs carry it on their panel.
void buildProfileWindow(GameObject& root, InitMenuScript& menu) {
    const Vec2 size{640, 980};
    GameObject& window = dialog(root, L::ProfileWindow, "Your profile", size);
    window.addComponent<WindowTransitionController>();
    GameObject& panel = *window.findChild("Panel");
    auto& profile = window.addComponent<EditProfileController>();
    Handle<EditProfileController> p(&profile);
    profile.changeName = Handle<InputField>(&inputField(panel, "NameInput", "Your name", {0, 330}, {480, 80}));
    profile.changeName->setCharacterLimit(24);
    label(panel, "AvatarsLabel", "Choose your picture", {0, 250}, 28, kSoft, {500, 40});
    GameObject& grid = at(panel, "Grid", {0, -20}, {560, 480});
    profile.gridView = grid.handle();
    profile.buttonPrefab = [](GameObject& parent, int n) -> ProfilePictureController& {
        // Four cells to a row: the remainder picks the column, the integer quotient the row.
        // Picture 5 is column 1 of row 1, at x -70 and y 45. Twelve pictures fill three rows; a
        // fourth at y -215 would reach down to -274, past the grid's lower edge at -240.
        float x = -210.0f + 140.0f * static_cast<float>(n % 4);
        float y = 175.0f - 130.0f * static_cast<float>(n / 4);
        GameObject& b = at(parent, "Avatar" + std::to_string(n), {x, y}, {118, 118});
        auto& c = b.addComponent<ProfilePictureController>();
        // The frame is on the cell and the picture is a child, 100 wide in 118, so a rim of 9
        // stays visible on each side.
        c.frame = picture(b, "frame_avatar");
        GameObject& pic = at(b, "Picture", {0, 0}, {100, 100});
        c.picture = picture(pic, "avatar_0");
        b.addComponent<Button>();
        return c;
    };
    // These are handles to the menu's own name and picture, so the profile controller can reach
    // them without going through the menu script.
    profile.PlayerNameMain = menu.playerName;
    profile.PlayerAvatarMain = menu.playerAvatar;
    button(panel, "SaveButton", "Save", {-150, -380}, {260, 90}, "button_green", [p] { if (p) p->Save(); });
    // The player's dice: the service's counts of his rolls and his last checked matches, over
    // the profile and the menu, with the verify view above them.
    auto& diceStats = buildDiceStatsWindow(root);
    // Both windows go under the root, not under the profile window, so hiding the profile does not
    // hide them.
    diceStats.verifyWindow = Handle<DiceVerifyWindow>(&buildDiceVerifyWindow(root, ButtonLook{}));
    Handle<DiceStatsWindow> stats(&diceStats);
    button(panel, "DiceButton", "My dice", {150, -380}, {260, 90}, "button_green", [stats] { if (stats) stats->open(); });
    Handle<GameObject> self = window.handle();
    button(panel, "CloseButton", "", {size.x / 2 - 40, size.y / 2 - 40}, {64, 64}, "button_close",
           [self] { InitMenuScript::hideWindow(self); });
    window.setActive(false);
    // The player's own picture in the menu opens the window.
    if (menu.playerAvatar) {
        GameObject& avatar = menu.playerAvatar->gameObject();
        // A picture that already has a Button is left alone, so running this twice does not stack
        // a second listener. It also means that a Button added earlier elsewhere would not open
        // the profile.
        if (!avatar.getComponent<Button>())
            avatar.addComponent<Button>().addClickListener([self] { InitMenuScript::showWindow(self); });
    }
}

}  // namespace ludo::menu_layout_detail
