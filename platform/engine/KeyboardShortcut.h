// How the keyboard reaches a control besides Tab and the arrow keys. A default control takes
// Space and Enter while no other control has the keyboard focus (the die of the player whose
// turn it is); numbered controls are chosen with the number keys 1, 2, ... among those that can
// be pressed at that moment, in the order of their `order` (the pawns a roll lights up).
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class KeyboardShortcut : public Component {
public:
    enum class Role { Default, Numbered };

    KeyboardShortcut() = default;
    explicit KeyboardShortcut(Role r, int o = 0) : role(r), order(o) {}

    Role role = Role::Default;
    int order = 0;
};

}  // namespace ludo
