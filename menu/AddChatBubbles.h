// Builds the shop's chat tab when it starts: one item per chat pack, in catalogue order.
#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class ChatShopController;
class GameObject;

class AddChatBubbles : public Component {
public:
    // Makes one item (carrying a ChatShopController) under the parent, at list position i.
    std::function<ChatShopController&(GameObject& parent, int i)> prefab;
    Handle<GameObject> parent;

    void start() override;
};

}  // namespace ludo
