// The animation clips of the login and menu scenes, defined once per engine: window entrance
// and exit, the menu sparkle, and the invitation dialogs' slide in and out.
#pragma once

namespace ludo {

class Engine;

void defineMenuAnimations(Engine& engine);

}  // namespace ludo
