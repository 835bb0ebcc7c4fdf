// The waiting indicator's turn.
#include "online/WaitSpinner.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

void WaitSpinner::update() {
    auto& t = gameObject().transform();
    // Frame time keeps the speed even: at -270, a 0.1 s frame turns -27 degrees. fmod keeps the
    // angle from growing without bound.
    t.rotation = std::fmod(t.rotation + degreesPerSecond * gameObject().engine().deltaTime(), 360.0f);
}

}  // namespace ludo
