// Splash or login screen at the login scene's start.
#include "menu/StartScriptController.h"

#include <string>

#include "config/StaticStrings.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

// Decided when the scene is made, before its first frame is drawn, so the wrong screen never
// flashes up.
void StartScriptController::onCreated() {
    if (fbLoginCoinText) fbLoginCoinText->setText(std::to_string(StaticStrings::initCoinsCountFacebook));
    if (guestLoginCoinText) guestLoginCoinText->setText(std::to_string(StaticStrings::initCoinsCountGuest));
    log("START SCRIPT");
    bool stored = device().preferences().hasKey("LoggedType");
    if (splashCanvas) splashCanvas->setActive(stored);
    if (LoginCanvas) LoginCanvas->setActive(!stored);
}

void StartScriptController::HideAllElements() {
    if (menuCanvas) menuCanvas->setActive(true);
}

}  // namespace ludo
