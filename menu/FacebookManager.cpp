// The login screen's helper: stored login, dialogs, and the shared quick-game start.
#include "menu/FacebookManager.h"
#include "menu/SettingsWindowController.h"

#include "config/GameManager.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "platform/DeviceServices.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Runs the login scene and hands the player over to the online manager. Creation registers this
// helper in GameManager and as the sign-in port, copies the dialogs' handles into the online
// manager, and only then starts the stored login. Button actions swap canvases and dialogs, while
// update watches the loading screen for a refused e-mail login. The object outlives its scene, so
// the menu can still reach the quick-game start through the port; a later login scene's helper
// replaces it.
void clear(const Handle<InputField>& field) {
    if (field) field->setText("");
}

}  // namespace

// Prepares the matchmaking screen before asking for a room. A missing screen object or SetMyData
// skips just that part, and the join request still goes out. Nothing is passed in: callers leave
// the fee and table number in GameManager beforehand.
void startQuickGameNow() {
    GameManager& gm = GameManager::Instance();
    if (gm.matchPlayerObject) {
        if (auto* me = gm.matchPlayerObject->getComponent<SetMyData>()) {
            me->MatchPlayer();
            me->setBackButton(true);
        }
    }
    if (auto* online = gm.playfabManager.get()) online->JoinRoomAndStartGame();
}

void FacebookManager::onCreated() {
    log("FBManager awake");
    GameManager& gm = GameManager::Instance();
    // A helper left from an earlier login scene points at screens that are gone: this one
    // replaces it.
    if (gm.facebookManager && gm.facebookManager.get() != this) gm.facebookManager->destroy();
    gm.facebookManager = Handle<FacebookManager>(this);
    OnlinePorts::current().signIn.set(this);
    // The menu scene uses this helper through GameManager and the sign-in port, so it must survive
    // the scene change.
    engine().keepAcrossLoads(gameObject());
    playFabManager = gm.playfabManager;
    // Needs playFabManager from the line above, and must come before initSession, whose login may
    // fail and show its notice through the handles copied here.
    wireOnlineManager();
    // The flag lives in GameManager, not in this object, so a replacement helper does not start
    // the stored login again while it stays set.
    if (!gm.logged) {
        initSession();
        gm.logged = true;
    }
}

void FacebookManager::start() {
    // The player's text size from the first screen on.
    SettingsWindowController::applyTextSize(engine(), device().preferences());
    log("FBManager start");
    GameManager& gm = GameManager::Instance();
    gm.facebookManager = Handle<FacebookManager>(this);
    if (auto* app = device().service<IApplication>()) app->setSleepTimeout(kSleepNever);
    if (GameObject* button = engine().find("FbLoginButton", true)) FbLoginButton = button->handle();
    facebookFriendsMenu = gm.facebookFriendsMenu;
}

// A stored e-mail login the backend refuses (the password was changed elsewhere) would leave
// the player on the loading screen for good: the login dialog comes back with its notice.
void FacebookManager::update() {
    if (!splashCanvas || !splashCanvas->activeSelf()) return;
    if (!loginInvalidEmailorPassword || !loginInvalidEmailorPassword->activeSelf()) return;
    // With the splash hidden, the next frame leaves at the first check, so the dialog is brought
    // up once per refusal and not on every frame.
    splashCanvas->setActive(false);
    setShown(idLoginDialog, true);
}

// The online manager reads the dialogs' inputs and shows their notices itself.
void FacebookManager::wireOnlineManager() {
    PlayFabManager* online = playFabManager.get();
    if (!online) return;
    online->loginEmail = loginEmail;
    online->loginPassword = loginPassword;
    online->loginInvalidEmailorPassword = loginInvalidEmailorPassword;
    online->loginCanvas = idLoginDialog;
    online->regiterEmail = regiterEmail;
    online->registerPassword = registerPassword;
    online->registerNickname = registerNickname;
    online->registerInvalidInput = registerInvalidInput;
    online->registerCanvas = idRegisterDialog;
    online->resetPasswordEmail = resetPasswordEmail;
    online->resetPasswordInformationText = resetPasswordInformationText;
    online->resetCode = resetCode;
    online->resetNewPassword = resetNewPassword;
}

// Picks the login by the stored type. "Facebook" merely marks the player as logged in and sends no
// request; a type matching none of the three does nothing, which leaves the choice to the player.
void FacebookManager::initSession() {
    log("FbManager init session");
    std::string type = device().preferences().getString("LoggedType");
    PlayFabManager* online = playFabManager.get();
    if (type == "Facebook") {
        LoggedIn = true;
    } else if (type == "Guest") {
        if (online) online->Login();
    } else if (type == "EmailAccount") {
        if (online) online->LoginWithEmailAccount();
    }
}

void FacebookManager::GuestLogin() {
    if (LoggedIn) return;
    if (auto* online = playFabManager.get()) online->Login();
}

void FacebookManager::preparePermissions() { permissions = {"public_profile", "email", "user_friends"}; }

void FacebookManager::FBLogin() {
    if (LoggedIn) {
        if (auto* online = playFabManager.get()) online->JoinRoomAndStartGame();
        return;
    }
    preparePermissions();
    // Without a social sign-in client no access token can be had; say so rather than wait.
    log("Social sign-in is not available");
    setShown(socialUnavailableNotice, true);
}

void FacebookManager::FBLinkAccount() {
    LinkFbAccount = true;
    FBLogin();
}

void FacebookManager::FBLoginWithoutLink() {
    LinkFbAccount = false;
    FBLogin();
}

void FacebookManager::IDLoginButtonPressed() {
    setShown(loginCanvas, false);
    setShown(idLoginDialog, true);
}

void FacebookManager::showRegisterDialog() {
    setShown(idLoginDialog, false);
    setShown(idRegisterDialog, true);
}

void FacebookManager::showForgetPasswordDialog() {
    setShown(forgetPasswordDialog, true);
    setShown(idLoginDialog, false);
}

void FacebookManager::CloseLoginDialog() {
    // update takes this notice as the sign of a refused login. Left active, it would pull down the
    // loading screen as soon as a new attempt showed it.
    setShown(loginInvalidEmailorPassword, false);
    clear(loginEmail);
    clear(loginPassword);
    setShown(loginCanvas, true);
    setShown(idLoginDialog, false);
}

void FacebookManager::CloseRegisterDialog() {
    clear(regiterEmail);
    clear(registerPassword);
    clear(registerNickname);
    if (registerInvalidInput) registerInvalidInput->gameObject().setActive(false);
    setShown(loginCanvas, true);
    setShown(idRegisterDialog, false);
}

void FacebookManager::CloseForgetPasswordDialog() {
    clear(resetPasswordEmail);
    clear(resetCode);
    clear(resetNewPassword);
    if (resetPasswordInformationText) resetPasswordInformationText->gameObject().setActive(false);
    setShown(forgetPasswordDialog, false);
    setShown(loginCanvas, true);
}

void FacebookManager::IDLogin() {
    if (!LoggedIn) preparePermissions();
}

void FacebookManager::getFacebookInvitableFriends() {}

void FacebookManager::showLoadingCanvas() {
    setShown(loginCanvas, false);
    setShown(splashCanvas, true);
}

void FacebookManager::startRandomGame() { startQuickGameNow(); }

void FacebookManager::destroy() {
    // A repeated call, or one made while the object is already going away, must not destroy it
    // twice.
    if (!alive() || gameObject().isDestroying()) return;
    engine().destroyImmediate(gameObject());
}

}  // namespace ludo
