// The settings window: five switches (sounds, vibrations, notifications, friend requests,
// private-room invitations), each stored at once in the preference store as its inverse
// (1 off, 0 on) and read by the part of the game it governs.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;

class SettingsWindowController : public Component {
public:
    Handle<GameObject> Sounds;
    Handle<GameObject> Vibrations;
    Handle<GameObject> Notifications;
    Handle<GameObject> FriendsRequests;
    Handle<GameObject> PrivateRoomRequests;

    void start() override;
};

}  // namespace ludo
