// The layout of the matchmaking screen: its objects, pictures, texts and positions in the
// 720 x 1280 space, with SetMyData and ControlAvatars bound to them. The menu scene builds it
// under its canvas; the menu wires the back button and the invite buttons to its own screens.
#pragma once

namespace ludo {

class Engine;
class GameObject;

// Object names inside the screen, for the menu and for tests.
namespace matchmaking_layout {
inline constexpr const char* Root = "MatchPlayers";
inline constexpr const char* BackButton = "BackButton";
inline constexpr const char* CancelButton = "CancelButton";
inline constexpr const char* CancelGameButton = "CancelGameButton";
inline constexpr const char* StartButtonPrivate = "StartButtonPrivate";
inline constexpr const char* RoomID = "RoomID";
inline constexpr const char* FailedToJoinRoomWindow = "FailedToJoinRoomWindow";
}  // namespace matchmaking_layout

// Builds the screen (hidden until a search starts) and returns its root, which carries both
// components.
GameObject& buildMatchmakingScreen(Engine& engine, GameObject* parent = nullptr);

}  // namespace ludo
