// Check marks following their toggles.
#include "menu/ToggleMark.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Toggle.h"

namespace ludo {

void ToggleMark::update() {
    auto* toggle = gameObject().getComponent<Toggle>();
    if (toggle && mark && mark->activeSelf() != toggle->isOn()) mark->setActive(toggle->isOn());
}

}  // namespace ludo
