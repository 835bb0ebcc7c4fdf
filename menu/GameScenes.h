// The game's three scenes, registered by name with their layouts: "LoginSplash", "MenuScene" and
// "GameScene". The app and the tests call this once per device, then load "LoginSplash".
#pragma once

namespace ludo {

class Engine;

void registerGameScenes(Engine& engine);

}  // namespace ludo
