// Shows a toggle's state: its check mark object is visible exactly while the toggle is on.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;

class ToggleMark : public Component {
public:
    Handle<GameObject> mark;

    void update() override;
};

}  // namespace ludo
