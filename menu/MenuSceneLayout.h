// The menu scene "MenuScene" as content: the main menu with the player's name, avatar and coins,
// the game type buttons, the table canvas, the game configuration screen, the join-by-code,
// change-name, not-enough-coins, invitation and rate dialogs, the news panel template and the
// matchmaking screen, with InitMenuScript and the screens' controllers bound to them.
#pragma once

namespace ludo {

class Engine;
class GameObject;
class InitMenuScript;

inline constexpr const char* kMenuSceneName = "MenuScene";

namespace menu_layout {
inline constexpr const char* Root = "MenuScene";
inline constexpr const char* MenuCanvas = "MenuCanvas";
inline constexpr const char* QuickGameButton = "QuickGameButton";
inline constexpr const char* TwoPlayerButton = "TwoPlayerButton";
inline constexpr const char* FourPlayerButton = "FourPlayerButton";
inline constexpr const char* PrivateRoomButton = "PrivateRoomButton";
inline constexpr const char* OfflineButton = "OfflineButton";
inline constexpr const char* ChangeNameButton = "ChangeNameButton";
inline constexpr const char* SignOutButton = "SignOutButton";
inline constexpr const char* SettingsButton = "SettingsButton";
inline constexpr const char* PlayerName = "PlayerName";
inline constexpr const char* CoinsText = "CoinsText";
inline constexpr const char* TablesCanvas = "TablesCanvas";
inline constexpr const char* GameConfiguration = "GameConfiguration";
inline constexpr const char* StartButton = "StartButton";
inline constexpr const char* CreateRoomButton = "CreateRoomButton";
inline constexpr const char* PrivateRoomJoin = "PrivateRoomJoin";
inline constexpr const char* EnterCodeDialog = "EnterCodeDialog";
inline constexpr const char* CodeInput = "CodeInput";
inline constexpr const char* JoinButton = "JoinButton";
inline constexpr const char* FailedJoinDialog = "RoomNotFoundDialog";
inline constexpr const char* ChangeNameDialog = "ChangeNameDialog";
inline constexpr const char* NameInput = "NameInput";
inline constexpr const char* ConfirmNameButton = "ConfirmNameButton";
inline constexpr const char* NotEnoughCoinsDialog = "NotEnoughCoinsDialog";
inline constexpr const char* InvitationDialog = "InvitationDialog";
inline constexpr const char* RateWindow = "RateWindow";
inline constexpr const char* SignOutDialog = "SignOutDialog";
inline constexpr const char* ConfirmSignOutButton = "ConfirmSignOutButton";
inline constexpr const char* SettingsWindow = "SettingsWindow";
inline constexpr const char* FriendsScreen = "FriendsScreen";
inline constexpr const char* ShopWindow = "ShopWindow";
inline constexpr const char* ShopButton = "ShopButton";
inline constexpr const char* ProfileWindow = "ProfileWindow";
}  // namespace menu_layout

void buildMenuScene(Engine& engine);

namespace menu_layout_detail {
// The windows over the main menu, built by MenuWindowsLayout.cpp.
void buildTablesCanvas(GameObject& root, InitMenuScript& menu);
void buildGameConfiguration(GameObject& root, InitMenuScript& menu);
void buildDialogs(GameObject& root, InitMenuScript& menu);
void buildInvitationDialog(GameObject& root, InitMenuScript& menu);
// Built by MenuFriendsLayout.cpp.
void buildFriendsScreen(GameObject& root, InitMenuScript& menu);
void buildSettingsWindow(GameObject& root, InitMenuScript& menu);
void buildProfileWindow(GameObject& root, InitMenuScript& menu);
// Built by MenuShopLayout.cpp.
void buildPictureTable(Engine& engine);
void buildShop(GameObject& root, InitMenuScript& menu);
}  // namespace menu_layout_detail

}  // namespace ludo
