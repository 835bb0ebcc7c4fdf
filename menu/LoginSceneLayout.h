// The login scene "LoginSplash" as content: the online manager, the connection-lost window, the
// splash (loading) screen, the login screen with its guest, e-mail and social buttons, and the
// e-mail login, registration and password recovery dialogs, with StartScriptController and
// FacebookManager bound to them.
#pragma once

namespace ludo {

class Engine;

inline constexpr const char* kLoginSceneName = "LoginSplash";

namespace login_layout {
inline constexpr const char* SplashCanvas = "SplashCanvas";
inline constexpr const char* LoginCanvas = "LoginCanvas";
inline constexpr const char* GuestButton = "GuestLoginButton";
inline constexpr const char* EmailButton = "EmailLoginButton";
inline constexpr const char* FacebookButton = "FbLoginButton";
inline constexpr const char* SocialUnavailable = "SocialUnavailableNotice";
inline constexpr const char* LoginDialog = "IdLoginDialog";
inline constexpr const char* RegisterDialog = "IdRegisterDialog";
inline constexpr const char* ForgetPasswordDialog = "ForgetPasswordDialog";
inline constexpr const char* FacebookManagerObject = "FacebookManager";
}  // namespace login_layout

// The avatar pictures of the game, "avatar_0" ... (what the game scene's table holds too).
inline constexpr int kAvatarPictureCount = 12;
// Fills the device's avatar picture table when it is still empty.
void fillAvatarPictureTable();

void buildLoginScene(Engine& engine);

}  // namespace ludo
