// Driving the road of a match without the menu: what the menu's quick-game start and the table
// selection do, for tools and tests that run devices headless.
#pragma once

#include <string>

#include "config/MyGameType.h"

namespace ludo {

class Engine;

// Scenes for a device that runs the road without the menu: "LoginSplash" makes the online
// manager, "MenuScene" carries only the matchmaking screen (published as the shared
// matchPlayerObject). The game scene is the match's own.
void registerHeadlessRoadScenes(Engine& engine);

// The guest login, as the login screen runs it for a stored "Guest". False without a manager.
bool startGuestLogin();

struct QuickMatchChoice {
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    int fee = 0;
};

// Sets the table choice in the shared state, prepares the matchmaking screen when one is
// registered (the seat count then follows the type, as on screen) and asks the online manager
// for a quick match. Returns false when the device has no online manager yet.
bool startQuickMatch(const QuickMatchChoice& choice);

// Opens a private room with this stake (the creator's side).
bool createPrivateMatch(int fee);
// Joins a private room by its code (the side that typed the code).
bool joinPrivateMatch(const std::string& code, int fee);

}  // namespace ludo
