// Layout of the login scene in the 720 x 1280 space.
#include "menu/LoginSceneLayout.h"

#include <string>

#include "config/GameManager.h"
#include "config/MyPlayerData.h"
#include "match/ConnectionLostController.h"
#include "menu/FacebookManager.h"
#include "menu/MenuAnimations.h"
#include "menu/MenuPalette.h"
#include "menu/StartScriptController.h"
#include "menu/WindowTransitionController.h"
#include "online/PlayFabManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"

namespace ludo {

using namespace layout;
using namespace menu_palette;

namespace {


// Builds the login scene in code: buildLoginScene prepares clips, avatar names and managers, then
// the builders hang the splash, the login screen and the e-mail dialogs under one root object.
// Besides creating objects, the builders write handles to them into StartScriptController and
// FacebookManager, so both components must exist before the first builder runs. Screens and
// dialogs alike are left inactive, and nothing here activates one. Button callbacks keep a handle
// or look the manager up when pressed, and do nothing if it is gone.
void title(GameObject& parent, float y) {
    label(parent, "GameTitle", "LUDO", {0, y}, 120, kGold, {600, 160});
    label(parent, "Subtitle", "classic board game with friends", {0, y - 100}, 30, {0.85f, 0.9f, 1, 1}, {600, 50});
    // The four seat colours as a ribbon under the title.
    for (int i = 0; i < 4; ++i) {
        // With a start of -105 and a step of 70 the pawns stand at x -105, -35, 35 and 105, which
        // keeps the ribbon centred under the title.
        GameObject& pawn = at(parent, "Pawn" + std::to_string(i), {-105.0f + 70.0f * static_cast<float>(i), y - 170}, {50, 64});
        picture(pawn, "pawn_" + std::to_string(i));
    }
}

// The starting coins of an account kind, to the right of its button.
Text& coinsBeside(GameObject& parent, Vec2 buttonAt) {
    // The offset is measured from the button's centre: a 420 wide button ends at 210 and the 40
    // wide coin spans 225 to 265, so 15 stay free between them. A wider button needs a larger
    // offset.
    GameObject& coin = at(parent, "Coin", {buttonAt.x + 245, buttonAt.y}, {40, 40});
    picture(coin, "coin");
    // The amount is a child of the coin, so 58 counts from the coin's centre and the text moves
    // along with it. It starts empty; the callers store the returned text in
    // StartScriptController.
    return label(coin, "Coins", "", {58, 0}, 26, kGold, {84, 40});
}

// Finds the component on the object, so FacebookManager has to be added before a builder calls
// this. The callbacks copy the handle and test it at the moment of the click.
Handle<FacebookManager> managerOf(GameObject& o) { return Handle<FacebookManager>(o.getComponent<FacebookManager>()); }

// Both controllers receive a handle to the same splash object, so a change one of them makes to
// its visibility holds for the other too.
void buildSplash(GameObject& root, StartScriptController& start, FacebookManager& fb) {
    GameObject& splash = canvas(root, login_layout::SplashCanvas, kBackdrop);
    title(splash, 300);
    label(splash, "Loading", "Loading...", {0, -250}, 40, {1, 1, 1, 1}, {400, 60});
    GameObject& ring = at(splash, "Spinner", {0, -120}, {110, 110});
    picture(ring, "progress_ring", kGold);
    splash.setActive(false);
    start.splashCanvas = splash.handle();
    fb.splashCanvas = splash.handle();
}

// The buttons are 100 high and 130 apart (y 0, -130, -260), which leaves 30 between them. Only the
// guest and the social button have a coin amount beside them; the e-mail button has none.
void buildLoginScreen(GameObject& root, StartScriptController& start, FacebookManager& fb, GameObject& fbObject) {
    GameObject& login = canvas(root, login_layout::LoginCanvas, kBackdrop);
    title(login, 380);
    Handle<FacebookManager> m = managerOf(fbObject);

    Button& guest = button(login, login_layout::GuestButton, "Play as Guest", {0, 0}, {420, 100}, "button_green",
                           [m] { if (m) m->GuestLogin(); });
    // The position repeats the guest button's centre by hand, as the later call does for the
    // social button; move a button and its coins must be moved in the same way.
    Text& guestCoins = coinsBeside(login, {0, 0});
    fb.guestLoginButton = guest;
    start.guestLoginCoinText = guestCoins;

    button(login, login_layout::EmailButton, "Sign in with E-mail", {0, -130}, {420, 100}, "button_orange",
           [m] { if (m) m->IDLoginButtonPressed(); });

    Button& social = button(login, login_layout::FacebookButton, "Sign in with Facebook", {0, -260}, {420, 100},
                            "button_blue", [m] { if (m) m->FBLoginWithoutLink(); });
    Text& fbCoins = coinsBeside(login, {0, -260});
    fb.facebookLoginButton = social;
    start.fbLoginCoinText = fbCoins;
    // The social button is stored twice in different forms: FacebookManager holds its Button
    // component, StartScriptController the whole object.
    start.fbButton = social.gameObject().handle();

    Text& unavailable = label(login, login_layout::SocialUnavailable,
                              "Facebook sign-in is not available in this version. Play as guest or with an e-mail account.",
                              {0, -380}, 26, kNotice, {620, 90});
    // Hidden from the start; FacebookManager keeps the handle, so the notice can be turned on
    // without searching the scene for it.
    unavailable.gameObject().setActive(false);
    fb.socialUnavailableNotice = unavailable.gameObject().handle();

    label(login, "Hint", "Guests start with the coins shown on their button.", {0, -560}, 22, {0.7f, 0.75f, 0.9f, 1},
          {640, 40});
    login.setActive(false);
    start.LoginCanvas = login.handle();
    fb.loginCanvas = login.handle();
}

// The transition controller sits on the child "Panel", not on the dialog object, so the dialog kit
// has to supply a child of that name. The dialog is returned inactive, and callers fill its panel
// in that state.
GameObject& windowed(GameObject& root, const char* name, const char* heading, Vec2 size) {
    GameObject& d = dialog(root, name, heading, size);
    d.findChild("Panel")->addComponent<WindowTransitionController>();
    d.setActive(false);
    return d;
}

// Callbacks are split by task: opening and closing dialogs goes to FacebookManager, while login,
// registration and password recovery go to the online manager. The input fields and notices of all
// three dialogs are stored in FacebookManager, whichever of the two the button calls.
void buildEmailDialogs(GameObject& root, FacebookManager& fb, GameObject& fbObject) {
    Handle<FacebookManager> m = managerOf(fbObject);
    // The lookup runs at each press and not while the scene is built, so a button uses the manager
    // GameManager holds at that moment and does nothing when there is none.
    auto online = [] { return GameManager::Instance().playfabManager.get(); };

    GameObject& loginDialog = windowed(root, login_layout::LoginDialog, "E-mail login", {620, 700});
    GameObject& lp = *loginDialog.findChild("Panel");
    fb.loginEmail = inputField(lp, "Email", "E-mail", {0, 170}, {520, 80});
    fb.loginEmail->setContent(InputField::Content::Email);
    fb.loginPassword = inputField(lp, "Password", "Password", {0, 60}, {520, 80});
    fb.loginPassword->setContent(InputField::Content::Password);
    Text& invalid = label(lp, "InvalidNotice", "Invalid e-mail or password", {0, -20}, 26, kNotice, {520, 40});
    invalid.gameObject().setActive(false);
    fb.loginInvalidEmailorPassword = invalid.gameObject().handle();
    button(lp, "LoginButton", "Login", {0, -100}, {300, 90}, "button_green", [online] {
        if (auto* o = online()) o->LoginWithEmailAccount();
    });
    button(lp, "RegisterButton", "Create account", {-140, -220}, {250, 70}, "button_blue",
           [m] { if (m) m->showRegisterDialog(); });
    button(lp, "ForgotButton", "Forgot password", {140, -220}, {250, 70}, "button_purple",
           [m] { if (m) m->showForgetPasswordDialog(); });
    // The close button's centre lies 40 inside the panel's top right corner: a 620 x 700 panel has
    // it at (310, 350), hence (270, 310). The taller dialogs follow the same rule, with y 340 for
    // a height of 760 and 370 for 820.
    button(lp, "CloseButton", "", {270, 310}, {70, 70}, "button_close", [m] { if (m) m->CloseLoginDialog(); });
    fb.idLoginDialog = loginDialog.handle();

    GameObject& registerDialog = windowed(root, login_layout::RegisterDialog, "New account", {620, 760});
    GameObject& rp = *registerDialog.findChild("Panel");
    fb.regiterEmail = inputField(rp, "Email", "E-mail", {0, 200}, {520, 80});
    fb.regiterEmail->setContent(InputField::Content::Email);
    fb.registerPassword = inputField(rp, "Password", "Password (at least 6 characters)", {0, 90}, {520, 80});
    fb.registerPassword->setContent(InputField::Content::Password);
    fb.registerNickname = inputField(rp, "Nickname", "Nickname", {0, -20}, {520, 80});
    Text& regInvalid = label(rp, "InvalidNotice", "Invalid input specified", {0, -100}, 24, kNotice, {540, 50});
    regInvalid.gameObject().setActive(false);
    // Here the Text itself is kept, as for the recovery information below, so the wording can be
    // changed too; the login notice keeps only its object, with fixed words.
    fb.registerInvalidInput = regInvalid;
    button(rp, "RegisterButton", "Register", {0, -200}, {300, 90}, "button_green", [online] {
        if (auto* o = online()) o->RegisterNewAccountWithID();
    });
    button(rp, "CloseButton", "", {270, 340}, {70, 70}, "button_close", [m] { if (m) m->CloseRegisterDialog(); });
    fb.idRegisterDialog = registerDialog.handle();

    // First the e-mail that gets the code, then the code from it with the new password.
    GameObject& forgetDialog = windowed(root, login_layout::ForgetPasswordDialog, "Reset password", {620, 820});
    GameObject& fp = *forgetDialog.findChild("Panel");
    fb.resetPasswordEmail = inputField(fp, "Email", "E-mail of your account", {0, 250}, {520, 80});
    fb.resetPasswordEmail->setContent(InputField::Content::Email);
    button(fp, "SendButton", "Send e-mail", {0, 155}, {300, 80}, "button_green", [online] {
        if (auto* o = online()) o->resetPassword();
    });
    Text& info = label(fp, "Information", "", {0, 75}, 24, {0.9f, 0.95f, 1, 1}, {540, 60});
    info.gameObject().setActive(false);
    fb.resetPasswordInformationText = info;
    fb.resetCode = inputField(fp, "ResetCode", "Code from the e-mail", {0, -15}, {520, 80});
    fb.resetNewPassword = inputField(fp, "NewPassword", "New password", {0, -110}, {520, 80});
    fb.resetNewPassword->setContent(InputField::Content::Password);
    button(fp, "SetPasswordButton", "Set password", {0, -210}, {300, 80}, "button_green", [online] {
        if (auto* o = online()) o->redeemResetCode();
    });
    button(fp, "CloseButton", "", {270, 370}, {70, 70}, "button_close",
           [m] { if (m) m->CloseForgetPasswordDialog(); });
    fb.forgetPasswordDialog = forgetDialog.handle();
}

}  // namespace

// Adds names only to an empty table, so repeated calls create no duplicates and existing entries
// stay. Each name's number equals its index, from "avatar_0" to "avatar_11" with a count of 12.
void fillAvatarPictureTable() {
    auto& table = AvatarPictureTable::current();
    if (!table.avatars.empty()) return;
    for (int i = 0; i < kAvatarPictureCount; ++i) table.avatars.push_back("avatar_" + std::to_string(i));
}

void buildLoginScene(Engine& engine) {
    defineMenuAnimations(engine);
    fillAvatarPictureTable();
    // The online manager first: the sign-in helper's creation may start the stored login at once.
    PlayFabManager::createIn(engine);
    ConnectionLostController::ensureIn(engine);

    GameObject& root = engine.createObject("LoginScene");
    root.transform().size = {720, 1280};
    GameObject& fbObject = engine.createObject(login_layout::FacebookManagerObject);
    // Both components are added before the builders run, because the builders write straight into
    // their fields and managerOf looks the FacebookManager up on its object.
    FacebookManager& fb = fbObject.addComponent<FacebookManager>();
    StartScriptController& start = root.addComponent<StartScriptController>();
    // An empty, inactive object that gives StartScriptController a menu canvas to refer to; no
    // menu content is built under it here.
    GameObject& menuCanvas = at(root, "MenuCanvas", {0, 0}, {720, 1280});
    menuCanvas.setActive(false);
    start.menuCanvas = menuCanvas.handle();

    buildSplash(root, start, fb);
    buildLoginScreen(root, start, fb, fbObject);
    buildEmailDialogs(root, fb, fbObject);
}

}  // namespace ludo
