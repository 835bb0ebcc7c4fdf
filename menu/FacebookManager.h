// The login screen's helper: starts the login stored on the device once per process, owns the
// e-mail login, registration and recovery dialogs, and hosts the quick-game start the menus
// share. No social sign-in client is part of the game: the Facebook button prepares its
// permission list and tells the player that this sign-in is not available.
#pragma once

#include <string>
#include <vector>

#include "online/OnlinePorts.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Button;
class FacebookFriendsMenu;
class GameObject;
class InputField;
class PlayFabManager;
class Text;

class FacebookManager : public Component, public ISignInScreen {
public:
    Handle<Button> facebookLoginButton;
    Handle<Button> guestLoginButton;
    Handle<PlayFabManager> playFabManager;
    Handle<GameObject> FbLoginButton;
    bool LoggedIn = false;
    // The social sign-in is meant to link the current account rather than log in.
    bool LinkFbAccount = false;
    Handle<FacebookFriendsMenu> facebookFriendsMenu;
    bool alreadyGotFriends = false;
    Handle<GameObject> splashCanvas;
    Handle<GameObject> loginCanvas;
    Handle<GameObject> idLoginDialog;
    Handle<GameObject> idRegisterDialog;
    Handle<GameObject> forgetPasswordDialog;
    Handle<InputField> loginEmail;
    Handle<InputField> loginPassword;
    Handle<GameObject> loginInvalidEmailorPassword;
    Handle<InputField> regiterEmail;
    Handle<InputField> registerPassword;
    Handle<InputField> registerNickname;
    Handle<Text> registerInvalidInput;
    Handle<InputField> resetPasswordEmail;
    Handle<Text> resetPasswordInformationText;
    Handle<InputField> resetCode;
    Handle<InputField> resetNewPassword;
    // Shown when the social sign-in is asked for: there is no client for it.
    Handle<GameObject> socialUnavailableNotice;

    // The read permissions the social sign-in asks for, kept from the last attempt.
    std::vector<std::string> permissions;

    void onCreated() override;
    void start() override;
    void update() override;

    void initSession();
    void GuestLogin();
    void FBLogin();
    void FBLinkAccount();
    void FBLoginWithoutLink();
    void IDLoginButtonPressed();
    void showRegisterDialog();
    void showForgetPasswordDialog();
    void CloseLoginDialog();
    void CloseRegisterDialog();
    void CloseForgetPasswordDialog();
    void IDLogin();
    void getFacebookInvitableFriends();

    // ISignInScreen
    void showLoadingCanvas() override;
    void startRandomGame() override;
    void destroy() override;

private:
    void wireOnlineManager();
    void preparePermissions();
};

// The quick-game start without a sign-in helper at hand: prepares the matchmaking screen and
// asks the online manager for a quick match.
void startQuickGameNow();

}  // namespace ludo
