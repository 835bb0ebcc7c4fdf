// Keeps one dialog object for the whole process: the first one made is recorded and kept across
// scene loads; any later one (the menu scene loaded again) destroys itself.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;

class DialogGUIController : public Component {
public:
    Handle<GameObject> Other;

    void onCreated() override;

    // The kept instance of the current device (empty before the first one is made).
    static Handle<DialogGUIController>& instance();
};

}  // namespace ludo
