// The game window of the benchmarks, set up as the game sets up its own.
#include "bench/game_window/GameWindow.h"

#include <cstdlib>

#include "app/game/Autopilot.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "menu/GameScenes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/inproc/InprocClients.h"

namespace ludo::bench {
namespace {

DeviceOptions deviceNamed(const std::string& name) {
    DeviceOptions options;
    options.name = name;
    return options;
}

}  // namespace

GameWindow::GameWindow(const GameWindowOptions& options) : device_(deviceNamed(options.name)), scope_(device_) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    inproc::install(device_, services_);
    sdl::WindowOptions wo;
    wo.software = options.software;
    wo.sound = false;
    wo.launchBrowser = false;
    window_.emplace(device_, wo);
    // After a failure no scene is registered or loaded. window_ still holds the failed window, so
    // ok() and error() can be called, and the destructor skips the engine's shutdown.
    if (!window_->ok()) return;
    registerGameScenes(engine());
    if (options.autopilot) Autopilot::installIn(engine());
    engine().loadScene("LoginSplash");
}

GameWindow::~GameWindow() {
    // Shuts the engine down while the window, device and services still exist; they are destroyed
    // after this body, in reverse order of declaration.
    if (window_->ok()) engine().shutdown();
}

void GameWindow::stopAutopilot() {
    // Does nothing when there is no such object, as when the window was made without the autopilot
    // or it was stopped before.
    if (GameObject* pilot = engine().find("Autopilot")) engine().destroy(*pilot);
}

// The controller may be null, so it is tested before its flags are read.
bool matchUnderWay(Engine& engine) {
    const auto* gui = findGameGUIController(engine);
    return engine.activeScene() == kGameSceneName && gui && gui->AllPlayersReady && !gui->FinishWindowActive;
}

}  // namespace ludo::bench
