// Back key handling for the login and menu scenes.
#include "menu/BackNavigation.h"

#include <string>

#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "match/PlayerInfoController.h"
#include "menu/FacebookFriendsMenu.h"
#include "menu/FacebookManager.h"
#include "menu/InitMenuScript.h"
#include "menu/LoginSceneLayout.h"
#include "menu/MenuSceneLayout.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

namespace {

bool closeLoginDialog(Engine& engine) {
    FacebookManager* fb = GameManager::Instance().facebookManager.get();
    if (!fb) return false;
    auto open = [&](const char* name) {
        GameObject* o = engine.find(std::string("LoginScene/") + name);
        return o != nullptr;
    };
    if (open(login_layout::ForgetPasswordDialog)) return fb->CloseForgetPasswordDialog(), true;
    if (open(login_layout::RegisterDialog)) return fb->CloseRegisterDialog(), true;
    if (open(login_layout::LoginDialog)) return fb->CloseLoginDialog(), true;
    return false;
}

// The topmost shown window under the menu's root, by drawing order.
bool closeMenuWindow(Engine& engine) {
    GameObject* root = engine.find(menu_layout::Root);
    InitMenuScript* menu = GameManager::Instance().initMenuScript.get();
    if (!root || !menu) return false;
    auto children = root->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        GameObject& w = **it;
        if (!w.activeSelf() || w.isDestroying()) continue;
        const std::string& n = w.name();
        if (n == "MatchPlayers") {
            // The search is left only through its own back button, when it offers one.
            GameObject* back = w.findChild("BackButton");
            Button* b = back ? back->getComponent<Button>() : nullptr;
            return b && b->click();
        }
        if (n == menu_layout::FriendsScreen) {
            if (auto* f = w.getComponent<FacebookFriendsMenu>()) f->hideFriends();
            return true;
        }
        if (n == menu_layout::TablesCanvas) {
            menu->backToMenuFromTableSelect();
            return true;
        }
        if (n == menu_layout::InvitationDialog) continue;  // answered with its own buttons
        if (n == menu_layout::MenuCanvas || n == "GameTitle") continue;
        InitMenuScript::hideWindow(w.handle());
        return true;
    }
    // A news panel over the menu.
    if (GameObject* canvas = root->findChild(menu_layout::MenuCanvas)) {
        auto items = canvas->children();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if ((*it)->name() == "NewsPanel" && (*it)->activeSelf() && !(*it)->isDestroying()) {
                (*it)->destroy();
                return true;
            }
        }
    }
    return false;
}

// The match's windows that close without a decision, topmost first: the friend-request note,
// the player information and the chat. The friend-request question and the finish window are
// answered with their own buttons.
bool closeGameWindow(Engine& engine) {
    GameGUIController* gui = findGameGUIController(engine);
    if (!gui) return false;
    if (gui->addedFriendWindow && gui->addedFriendWindow->activeSelf()) {
        gui->addedFriendWindow->setActive(false);
        return true;
    }
    if (gui->PlayerInfoWindow && gui->PlayerInfoWindow->window && gui->PlayerInfoWindow->window->activeSelf()) {
        gui->PlayerInfoWindow->window->setActive(false);
        return true;
    }
    if (gui->ChatWindow && gui->ChatWindow->activeSelf()) {
        gui->ShowHideChatWindow();
        return true;
    }
    return false;
}

}  // namespace

bool goBack(Engine& engine) {
    const std::string& scene = engine.activeScene();
    if (scene == kLoginSceneName) return closeLoginDialog(engine);
    if (scene == kMenuSceneName) return closeMenuWindow(engine);
    if (scene == kGameSceneName) return closeGameWindow(engine);
    return false;
}

}  // namespace ludo
