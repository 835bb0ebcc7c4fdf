// The settings window: five switches (sounds, vibrations, notifications, friend requests,
// private-room invitations), each stored at once in the preference store as its inverse
// (1 off, 0 on) and read by the part of the game it governs; and two display choices of our own,
// stored as plain numbers (1 chosen, 0 or nothing not): the seat palette for colour-blind
// players, read when a match sets up its board, and large text, applied at once.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Engine;
class GameObject;
class PreferenceStore;

// How much larger "large" text is drawn than normal text.
inline constexpr float kLargeTextScale = 1.3f;

class SettingsWindowController : public Component {
public:
    Handle<GameObject> Sounds;
    Handle<GameObject> Vibrations;
    Handle<GameObject> Notifications;
    Handle<GameObject> FriendsRequests;
    Handle<GameObject> PrivateRoomRequests;
    Handle<GameObject> ColourBlindPalette;
    Handle<GameObject> LargeText;

    void start() override;

    // Sets the engine's text scale from the stored text size.
    static void applyTextSize(Engine& engine, const PreferenceStore& prefs);
};

}  // namespace ludo
