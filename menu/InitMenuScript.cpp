// The main menu's start routine and button actions.
#include "menu/InitMenuScript.h"
#include "menu/SettingsWindowController.h"

#include <optional>
#include <string_view>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "menu/FacebookFriendsMenu.h"
#include "menu/FacebookManager.h"
#include "menu/SelectedTabluButtonClicked.h"
#include "menu/WindowTransitionController.h"
#include "online/OnlinePorts.h"
#include "online/PlayFabManager.h"
#include "platform/Backend.h"
#include "platform/Chat.h"
#include "platform/DeviceServices.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/PictureSource.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Connects the main menu to the rest of the game. Its start routine publishes this scene's objects
// in GameManager, where the configuration screen, the online code and the static dialog helpers
// find them, and requests the news, whose panels appear when the reply arrives. The play actions
// store type, mode, table and fee in GameManager first and then start through the sign-in port, or
// directly when no helper is registered. Switching the user tears down the long-lived managers and
// the stored data before loading the login scene.
std::vector<std::string> splitAt(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(sep, from);
        // There is one part more than there are separators: "Hello;pic" gives "Hello" and "pic",
        // "Hello" gives itself, and an empty text gives one empty part. showNewsItem relies on
        // this when it reads parts[0] unchecked.
        parts.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// May be null, for instance after switchUser has destroyed the manager, so callers check the
// result.
PlayFabManager* online() { return GameManager::Instance().playfabManager.get(); }

}  // namespace

void InitMenuScript::showWindow(const Handle<GameObject>& window) {
    if (!window) return;
    window->setActive(true);
}

void InitMenuScript::showNotEnoughCoins(ShortOf what) {
    // This is the dialog that start stored in GameManager, which lets other screens call this
    // static method without holding a menu handle. Until it is set, nothing is shown.
    const Handle<GameObject>& dialog = GameManager::Instance().dialog;
    if (!dialog) return;
    if (GameObject* message = dialog->findChild("Panel/Message"))
        if (auto* text = message->getComponent<Text>())
            text->setText(what == ShortOf::ShopPrice ? "You do not have enough coins for this pack. Win matches to earn more."
                                                     : "Your coins do not cover the entry fee of this table.");
    // The dialog opens even if its message label was not found; it then keeps the text it had.
    showWindow(dialog);
}

void InitMenuScript::hideWindow(const Handle<GameObject>& window) {
    if (!window) return;
    // A window with a transition controller is left to that controller to hide; deactivating it
    // here as well would cut its transition short.
    if (auto* transition = window->getComponent<WindowTransitionController>()) {
        transition->HideScreen();
    } else {
        window->setActive(false);
    }
}

void InitMenuScript::start() {
    GameManager& gm = GameManager::Instance();
    PreferenceStore& prefs = device().preferences();
    GetNews();
    // The stored value works as a mute flag: absent or 0 gives full volume, and any other number
    // gives silence.
    engine().setMasterVolume(prefs.getInt(StaticStrings::SoundsKey, 0) != 0 ? 0.0f : 1.0f);
    SettingsWindowController::applyTextSize(engine(), prefs);
    if (FacebookLinkReward) FacebookLinkReward->setText("+ " + std::to_string(StaticStrings::CoinsForLinkToFacebook));
    if (!StaticStrings::isFourPlayerModeEnabled) setShown(FourPlayerMenuButton, false);
    gm.FacebookLinkButton = FacebookLinkButton;
    gm.dialog = dialog;
    if (videoRewardText) videoRewardText->setText("+" + std::to_string(StaticStrings::rewardForVideoAd));
    gm.tablesCanvas = tablesCanvas;
    if (fbFriendsMenu)
        gm.facebookFriendsMenu = Handle<FacebookFriendsMenu>(fbFriendsMenu->getComponent<FacebookFriendsMenu>());
    gm.matchPlayerObject = matchPlayer;
    gm.backButtonMatchPlayers = backButtonMatchPlayers;
    if (playerName) playerName->setText(gm.nameMy);
    gm.MatchPlayersCanvas = MatchPlayersCanvas;
    if (prefs.getString("LoggedType") == "Facebook") setShown(FacebookLinkButton, false);
    if (!gm.avatarMy.empty() && playerAvatar) playerAvatar->setPicture(gm.avatarMy);
    gm.myAvatarGameObject = playerAvatar ? playerAvatar->gameObject().handle() : Handle<GameObject>();
    gm.myNameGameObject = playerName ? playerName->gameObject().handle() : Handle<GameObject>();
    gm.coinsTextMenu = coinsText;
    gm.coinsTextShop = coinsTextShop;
    gm.initMenuScript = Handle<InitMenuScript>(this);
    // The sign-in helper comes from the login scene, so its notice has to be pointed at the one in
    // this scene; otherwise FBLogin could not show it here.
    if (auto* fb = gm.facebookManager.get()) fb->socialUnavailableNotice = socialUnavailableNotice;
    if (StaticStrings::hideCoinsTabInShop) setShown(coinsTab, false);
    if (rewardDialogText)
        rewardDialogText->setText("1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins");
    int played = prefs.getInt("GamesPlayed", 1);
    // True for multiples of 8, so the question comes at 8, 16, 24 and so on, until GameRated is
    // set. The default count of 1 keeps a fresh install from being asked.
    if ((played & 7) == 0 && prefs.getInt("GameRated", 0) == 0) {
        showWindow(rateWindow);
        // Moves the count off the multiple, for example from 8 to 9, so that coming back to the
        // menu before another match does not ask again.
        prefs.setInt("GamesPlayed", played + 1);
        prefs.save();
    }
}

void InitMenuScript::GetNews() {
    IBackend* backend = device().service<IBackend>();
    if (!backend) return;
    // The reply can arrive after the menu is gone; the handle then tests false and the news is
    // dropped.
    Handle<InitMenuScript> me(this);
    backend->getTitleNews(
        10,
        [me](const std::vector<TitleNewsItem>& news) {
            if (!me) return;
            for (const auto& item : news) me->showNewsItem(item.title, item.body);
        },
        [](const ServiceError& error) { log(error.message); });
}

void InitMenuScript::showNewsItem(const std::string& title, const std::string& body) {
    if (!_notificationPanel || !menuCanvas) return;
    std::vector<std::string> parts = splitAt(body, ';');
    GameObject& panel = _notificationPanel(*menuCanvas);
    panel.transform().position = {0, 0};
    panel.transform().rotation = 0;
    // Starts at zero size so that the tween below can grow the panel to full size in a quarter of
    // a second.
    panel.transform().scale = {0, 0, 0};
    panel.setAsLastSibling();
    engine().tweens().scaleTo(panel, {1, 1, 1}, 0.25f);
    // The panel's children are found by position: 1 is the title, 2 the text and 3 the picture.
    // Reordering them in the prefab breaks this, while a missing child or component is skipped.
    if (auto* t = panel.child(1) ? panel.child(1)->getComponent<Text>() : nullptr) t->setText(title);
    if (auto* t = panel.child(2) ? panel.child(2)->getComponent<Text>() : nullptr) t->setText(parts[0]);
    // A body without a picture part keeps the panel's own picture.
    if (parts.size() > 1 && !parts[1].empty()) {
        if (auto* image = panel.child(3) ? panel.child(3)->getComponent<Image>() : nullptr)
            startRoutine(getImage(parts[1], Handle<Image>(image)));
    }
}

Routine InitMenuScript::getImage(std::string URL, Handle<Image> image) {
    // The panel's picture is tinted until the news picture replaces it.
    return showPictureWhenLoaded(URL, "news:" + URL, std::move(image),
                                 [](Image& shown) { shown.setColor({1, 1, 1, 1}); });
}

void InitMenuScript::QuitApp() {
    // Saved before the store opens, so start stops asking whether or not the player leaves a
    // rating.
    device().preferences().setInt("GameRated", 1);
    device().preferences().save();
    if (auto* opener = device().service<IAddressOpener>())
        opener->open("market://details?id=" + StaticStrings::AndroidPackageName);
}

void InitMenuScript::LinkToFacebook() {
    if (auto* fb = GameManager::Instance().facebookManager.get()) fb->FBLinkAccount();
}

// The type is stored before the window is shown, because the configuration screen reads it on
// being enabled to choose its title and the private room part. An index outside 0 to 2 keeps the
// previous type.
void InitMenuScript::ShowGameConfiguration(int index) {
    GameManager& gm = GameManager::Instance();
    if (index == 0) gm.type = MyGameType::TwoPlayer;
    if (index == 1) gm.type = MyGameType::FourPlayer;
    if (index == 2) gm.type = MyGameType::Private;
    showWindow(GameConfigurationScreen);
}

void InitMenuScript::TakeScreenshot() {
    if (auto* capture = device().service<IScreenCapture>()) capture->captureToFile("TestScreenshot.png");
}

void InitMenuScript::backToMenuFromTableSelect() {
    GameManager::Instance().offlineMode = false;
    setShown(tablesCanvas, false);
    setShown(menuCanvas, true);
    setShown(gameTitle, true);
}

void InitMenuScript::showSelectTableScene(bool) {
    // Reads offlineMode, so a caller such as playOffline has to set it before coming here.
    setShown(ZerEvovButton, !GameManager::Instance().offlineMode);
    setShown(menuCanvas, false);
    setShown(gameTitle, false);
    setShown(tablesCanvas, true);
}

void InitMenuScript::playOffline() {
    GameManager& gm = GameManager::Instance();
    gm.offlineMode = true;
    gm.roomOwner = true;
    showSelectTableScene(false);
}

void InitMenuScript::askSwitchUser() {
    // switchUser deletes everything stored on the device, so a guest is asked first. Other
    // accounts, and a guest without a dialog to show, are switched at once.
    const bool guest = device().preferences().getString("LoggedType", "") == "Guest";
    if (guest && signOutDialog) {
        showWindow(signOutDialog);
        return;
    }
    switchUser();
}

void InitMenuScript::playNow() {
    GameManager& gm = GameManager::Instance();
    auto coins = gm.myPlayerData.coinsFor("Play now");
    if (!coins) return;
    // The tables are the ones the table canvas offers.
    std::optional<int> fee;
    // Finds the lowest affordable fee among the tables numbered 2. With 600 coins and fees of 500,
    // 100 and 1000, the first sets 500, the second lowers it to 100, and the third is beyond the
    // coins.
    if (tablesCanvas)
        for (auto* table : tablesCanvas->getComponentsInChildren<SelectedTabluButtonClicked>(true))
            if (table->tableNumber == 2 && table->fee <= *coins && (!fee || table->fee < *fee)) fee = table->fee;
    if (!fee) {
        showWindow(dialog);
        return;
    }
    // An earlier visit to the offline tables may have left this set, and the quick game is played
    // online.
    gm.offlineMode = false;
    gm.type = MyGameType::TwoPlayer;
    gm.mode = MyGameMode::Classic;
    gm.requiredPlayers = 2;
    startQuickGameTableNumer(2, *fee);
}

void InitMenuScript::switchUser() {
    GameManager& gm = GameManager::Instance();
    Engine& eng = engine();
    Device& dev = device();
    // The sign-in helper is kept across scene loads, so loading the login scene would not remove
    // it. The managers are therefore destroyed explicitly, each through its own destroy.
    if (auto* manager = gm.playfabManager.get()) manager->destroy();
    if (auto* fb = gm.facebookManager.get()) fb->destroy();
    if (auto* lost = OnlinePorts::current().connectionLost.get()) lost->destroy();
    gm.avatarMy.clear();
    if (auto* realtime = dev.service<IRealtime>()) realtime->disconnect();
    // The signed-out account must not stay online in its friends' lists.
    if (auto* chat = dev.service<IChat>()) chat->disconnect();
    // This also removes LoggedType, so the next login scene finds no stored login to start and the
    // player can choose another account.
    dev.preferences().deleteAll();
    dev.preferences().save();
    gm.resetAllData();
    if (auto* notifications = dev.service<INotifications>()) notifications->clearShown();
    // Comes last, so that the login scene is built on cleared preferences and reset game data.
    eng.loadScene("LoginSplash");
}

void InitMenuScript::showChangeDialog() { showWindow(changeDialog); }

void InitMenuScript::changeUserName() {
    std::string newName = inputNewName ? inputNewName->text() : std::string();
    PlayFabManager* manager = online();
    if (newName == StaticStrings::addCoinsHackString) {
        if (manager) manager->addCoinsRequest(1000000);
        hideWindow(changeDialog);
        return;
    }
    if (newName.empty()) {
        setShown(tooShortText, true);
        return;
    }
    setShown(tooShortText, false);
    IBackend* backend = device().service<IBackend>();
    // Closed before any reply, so a failed request is written to the log and not shown in the
    // dialog.
    hideWindow(changeDialog);
    if (!backend || !manager) return;
    Handle<InitMenuScript> me(this);
    // Captured beside the menu handle, because the new name is still to be saved if the menu has
    // gone by the time the replies arrive.
    Device* dev = &device();
    // Runs in two steps: the display name first, then the public player data once that has
    // succeeded. The name on the device, in GameManager and on screen changes only after both, so
    // a failure in either keeps the old one there.
    backend->updateDisplayName(
        manager->PlayFabId,
        [me, newName, dev](const std::string&) {
            IBackend* b = dev->service<IBackend>();
            if (!b) return;
            b->updateUserData(
                {{std::string(MyPlayerData::PlayerName), newName}}, UserDataVisibility::Public,
                [me, newName, dev] {
                    dev->preferences().setString("GuestPlayerName", newName);
                    dev->preferences().save();
                    GameManager& g = GameManager::Instance();
                    g.nameMy = newName;
                    if (g.myPlayerData.data) {
                        auto& record = *g.myPlayerData.data;
                        auto it = record.find(std::string(MyPlayerData::PlayerName));
                        // Updates the cached record to match the backend; a record without a name
                        // entry is left without one.
                        if (it != record.end()) it->second.value = newName;
                    }
                    if (me && me->playerName) me->playerName->setText(newName);
                },
                [](const ServiceError& error) { log("Data updated error " + error.message); });
        },
        [](const ServiceError& error) {
            log("Title Display name updated error: " + std::string(errorCodeName(error.code)));
        });
}

void InitMenuScript::startQuickGame() {
    if (auto* signIn = OnlinePorts::current().signIn.get()) {
        signIn->startRandomGame();
    } else {
        startQuickGameNow();
    }
}

// The fee and table go through GameManager because startQuickGame takes no arguments; they must be
// stored before it runs.
void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
    GameManager& gm = GameManager::Instance();
    gm.payoutCoins = fee;
    gm.tableNumber = tableNumer;
    startQuickGame();
}

void InitMenuScript::showFacebookFriends() {
    if (auto* manager = online()) manager->GetPlayfabFriends();
}

void InitMenuScript::setTableNumber() {
    GameObject* object = engine().find("TextTableNumber", true);
    Text* text = object ? object->getComponent<Text>() : nullptr;
    if (!text) return;
    // Text that is not a number gives an empty result, and the previous table number stays in
    // force.
    if (auto number = parseDecimalInt(text->text())) {
        GameManager::Instance().tableNumber = *number;
    } else {
        log("Table number unreadable: " + text->text());
    }
}

void InitMenuScript::showAdStore() {}

}  // namespace ludo
