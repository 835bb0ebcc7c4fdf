// Registration of the three scenes.
#include "menu/GameScenes.h"

#include "match/GameSceneLayout.h"
#include "menu/LoginSceneLayout.h"
#include "menu/MenuSceneLayout.h"
#include "platform/engine/Engine.h"

namespace ludo {

// Registers the login and menu scenes by name with their build functions, and leaves the match
// scene to registerGameScene.
void registerGameScenes(Engine& engine) {
    engine.registerScene(kLoginSceneName, buildLoginScene);
    engine.registerScene(kMenuSceneName, buildMenuScene);
    registerGameScene(engine);
}

}  // namespace ludo
