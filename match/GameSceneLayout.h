// The game scene as content: the board picture and the board, the four seats (avatar frame,
// timer ring, chat bubble, home lock), the prize display, the chat, information, friend-request
// and finish windows, the static game variables object with its picture tables, and the match
// controller wired to all of them. The app and the tests register it under "GameScene".
#pragma once

#include "platform/engine/Handle.h"

namespace ludo {

class Engine;
class GameGUIController;

inline constexpr const char* kGameSceneName = "GameScene";

// Builds the scene's objects into the engine (a scene builder).
void buildGameScene(Engine& engine);

// Registers "GameScene" with the engine.
void registerGameScene(Engine& engine);

// The match controller of the loaded game scene, or null.
GameGUIController* findGameGUIController(Engine& engine);

}  // namespace ludo
