// The menu scene's controller. On start it publishes the menu's windows and texts to the shared
// state, shows the player's name, avatar and coins, fills the reward texts, loads the title news
// and decides on the rate prompt. Its operations are bound to the menu's buttons: quick game,
// the three game types, offline play, friends, switching user, changing the display name,
// linking the account, rating and a screenshot.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace ludo {

class GameObject;
class Image;
class InputField;
class Text;

class InitMenuScript : public Component {
public:
    // Makes one news panel under the given parent: child 1 the title text, child 2 the body
    // text, child 3 the picture (the layout's template of a panel).
    std::function<GameObject&(GameObject& parent)> _notificationPanel;
    Handle<GameObject> rateWindow;
    Handle<Text> FacebookLinkReward;
    Handle<Text> rewardDialogText;
    Handle<GameObject> FacebookLinkButton;
    Handle<Text> playerName;
    Handle<Text> videoRewardText;
    Handle<Image> playerAvatar;
    Handle<GameObject> fbFriendsMenu;
    Handle<GameObject> matchPlayer;
    Handle<GameObject> backButtonMatchPlayers;
    Handle<GameObject> MatchPlayersCanvas;
    Handle<GameObject> menuCanvas;
    Handle<GameObject> tablesCanvas;
    Handle<GameObject> gameTitle;
    Handle<GameObject> changeDialog;
    Handle<InputField> inputNewName;
    Handle<GameObject> tooShortText;
    Handle<Text> coinsText;
    Handle<Text> coinsTextShop;
    Handle<GameObject> coinsTab;
    Handle<GameObject> ZerEvovButton;
    Handle<GameObject> dialog;
    Handle<GameObject> GameConfigurationScreen;
    Handle<GameObject> FourPlayerMenuButton;
    // Where the sign-in helper says that the social sign-in is not available.
    Handle<GameObject> socialUnavailableNotice;
    Handle<GameObject> settingsWindow;
    Handle<GameObject> shopWindow;
    // Asks a guest before his sign-out deletes the device's only key to his account.
    Handle<GameObject> signOutDialog;

    void start() override;

    void GetNews();
    Routine getImage(std::string URL, Handle<Image> image);
    void QuitApp();
    void LinkToFacebook();
    void ShowGameConfiguration(int index);
    void TakeScreenshot();
    void backToMenuFromTableSelect();
    void showSelectTableScene(bool challengeFriend);
    void playOffline();
    void switchUser();
    // The Sign out button: a guest is asked first (signOutDialog), an e-mail account signs out.
    void askSwitchUser();
    // PLAY NOW: a quick Classic match for two at the lowest table the balance covers.
    void playNow();
    void showChangeDialog();
    void changeUserName();
    void startQuickGame();
    void startQuickGameTableNumer(int tableNumer, int fee);
    void showFacebookFriends();
    void setTableNumber();
    void showAdStore();

    // Shows a window (through its entrance animation when it has one) or hides it (through its
    // exit animation).
    static void showWindow(const Handle<GameObject>& window);
    // The not-enough-coins dialog (GameManager's `dialog`), its message saying what the coins
    // fall short of: a table's entry fee or a pack in the shop.
    enum class ShortOf { TableFee, ShopPrice };
    static void showNotEnoughCoins(ShortOf what);
    static void hideWindow(const Handle<GameObject>& window);

private:
    void showNewsItem(const std::string& title, const std::string& body);
};

}  // namespace ludo
