// The demo player's presses, one look every 0.6 s.
#include "app/game/Autopilot.h"

#include "config/GameManager.h"
#include "config/PlayerObject.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Toggle.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"

namespace ludo {

namespace {

bool press(Engine& engine, const char* path) {
    GameObject* o = engine.find(path);
    Button* b = o ? o->getComponent<Button>() : nullptr;
    return b && b->click();
}

}  // namespace

void Autopilot::installIn(Engine& engine) {
    GameObject& o = engine.createObject("Autopilot");
    o.addComponent<Autopilot>();
    engine.keepAcrossLoads(o);
}

void Autopilot::start() {
    scheduleRepeating("act", 0.6f, 0.6f, [this] { act(); });
}

void Autopilot::act() {
    Engine& e = engine();
    const std::string& scene = e.activeScene();
    if (scene == "LoginSplash") {
        askedMatch_ = false;
        if (!askedLogin_ && press(e, "LoginScene/LoginCanvas/GuestLoginButton")) {
            log("Autopilot: guest login");
            askedLogin_ = true;
        }
        return;
    }
    if (scene == "MenuScene") {
        askedLogin_ = false;
        if (askedMatch_) return;
        GameObject* config = e.find("MenuScene/GameConfiguration");
        if (!config) {
            press(e, "MenuScene/MenuCanvas/QuickGameButton");
            configOpenedAt_ = e.time();
        } else if (e.time() - configOpenedAt_ > 1.0f) {
            // The quick rules: the first pawn home wins, so a demo match ends in minutes.
            if (GameObject* quick = e.find("MenuScene/GameConfiguration/Panel/QuickToggle"))
                if (auto* t = quick->getComponent<Toggle>(); t && !t->isOn()) t->press();
            if (!press(e, "MenuScene/GameConfiguration/Panel/StartButton")) return;
            log("Autopilot: quick match");
            askedMatch_ = true;
        }
        return;
    }
    if (scene != kGameSceneName) return;
    askedMatch_ = false;
    GameGUIController* gui = findGameGUIController(e);
    // A finished match: look at the result a moment, then back to the menu for the next one.
    // Real seconds: a faster game clock (--speed) still leaves the result on screen a while.
    if (gui && gui->FinishWindowActive) {
        if (finishedAt_ < 0) finishedAt_ = e.unscaledTime();
        if (e.unscaledTime() - finishedAt_ > 4.0f) {
            if (GameObject* menu = e.find("MenuButton"))
                if (auto* b = menu->getComponent<Button>()) b->click();
        }
        return;
    }
    finishedAt_ = -1;
    if (!gui || !gui->AllPlayersReady || gui->playerObjects.empty() || gui->currentPlayerIndex != gui->myIndex) return;
    auto& me = *gui->playerObjects[static_cast<std::size_t>(gui->myIndex)];
    if (me.dice && me.dice->button && me.dice->button->interactable() && me.dice->button->click()) return;
    for (auto& pawn : me.pawns) {
        if (pawn && pawn->isHighlighted()) {
            if (auto* b = pawn->gameObject().getComponent<Button>(); b && b->click()) return;
        }
    }
}

}  // namespace ludo
