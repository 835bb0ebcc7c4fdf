// The avatar frame of one seat: the flags that say whether its player still takes turns or has
// been placed, and the frame's pieces (name, picture, timer, crown, place badge, "left" marker).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class AudioSource;
class GameObject;
class Image;
class Text;

class PlayerAvatarController : public Component {
public:
    // Still in the turn order; cleared when the player finishes or leaves.
    bool Active = true;
    // Placed (finished).
    bool finished = false;

    Handle<Text> Name;
    Handle<Image> Avatar;
    Handle<GameObject> Timer;
    Handle<GameObject> MainObject;
    Handle<GameObject> Crown;
    Handle<Image> Position;
    Handle<GameObject> leftRoomObject;
    Handle<GameObject> reconnectingObject;  // "Reconnecting..." while the seat is held
    // Place badges for places 1, 2, 3, ...
    std::vector<std::string> PositionSprites;
    Handle<AudioSource> PlayerLeftRoomAudio;

    // Marks the frame as gone; a placed player's frame keeps its badge and changes nothing.
    void PlayerLeftRoom();
    // The marker of a player whose connection was cut and whose seat the service holds.
    void showReconnecting(bool on);
    // Shows the badge of a place (1-based); places beyond the badge table show the last badge.
    void showPlace(int place);
};

}  // namespace ludo
