// Builds the shop's emoji tab when it starts: one item per buyable emoji pack (every picture
// pack but the free first one).
#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class EmojiShopController;
class GameObject;

class AddEmojiBubbles : public Component {
public:
    std::function<EmojiShopController&(GameObject& parent, int i)> prefab;
    Handle<GameObject> parent;

    void start() override;
};

}  // namespace ludo
