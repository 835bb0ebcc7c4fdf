// The matchmaking screen: the own avatar, one place per opponent slot (waiting indicator,
// picture, invite button), the private room's code with copy and share, cancel and start. It
// keeps the count of seated players and, on the master client, starts the match when the table
// is full.
#pragma once

#include <array>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class AudioSource;
class Device;
class Button;
class GameObject;
class Image;
class Text;

class ControlAvatars : public Component {
public:
    // The address of the app's store page, before the package name.
    static constexpr const char* StorePageAddress = "market://details?id=";

    Handle<AudioSource> playerJoin;
    Handle<AudioSource> playerLeft;
    Handle<GameObject> FailedToJoinRoomWindow;
    Handle<GameObject> CancelButton;
    Handle<Button> startButtonPrivate;
    Handle<GameObject> RoomIDObject;
    Handle<Text> RoomIDText;
    std::array<Handle<GameObject>, 3> OppoProgressBar;
    std::array<Handle<GameObject>, 3> OppoAvatar;
    std::array<Handle<Image>, 3> OppoAvatarImage;
    std::array<Handle<GameObject>, 3> InviteToJoinButtons;
    Handle<GameObject> matchPlayersCanvas;
    Handle<GameObject> cancelGameButton;
    Handle<GameObject> longTimeMessage;
    Handle<Text> myName;  // the own name under the own avatar
    std::array<Handle<Text>, 3> OppoName;  // each arrived opponent's display name, under his picture
    Handle<Text> statusTitle;              // "Finding opponents", then a starting state when full

    static constexpr const char* SearchingTitle = "Finding opponents";
    static constexpr const char* StartingTitle = "Table full: starting...";

    void start() override;

    void reset();
    void setCancelButton();
    void updateRoomID(const std::string& id);
    void PlayerJoined(int index, const std::string& id);
    void PlayerDisconnected(int index);
    void ShowJoinFailed(const std::string& error);
    void CancelWaitingForPlayer();
    void cancelMatching();
    void StartGamePrivate();
    void CopyText();
    void ShareCode();
    void showLongTimeMessage();
    void hideLongTimeMessage();
    // A room was entered: in a quick room, the long-wait message shows once the player has
    // been alone there for LongWaitSeconds.
    void roomEntered();
    // The device reports the application going to the background (true) or returning.
    void OnApplicationPause(bool paused);
    // What the window reports when it is minimised, hidden or restored: the realtime
    // connection's background allowance starts or ends, and the matchmaking screen, when there
    // is one, flushes what it has to send.
    static void applicationPauseChanged(Device& device, bool paused);

    static constexpr float LongWaitSeconds = 20.0f;

    // The text offered by ShareCode for a room code.
    static std::string shareText(const std::string& roomCode);

private:
    static bool privateCreator();
    void showStatus();
};

}  // namespace ludo
