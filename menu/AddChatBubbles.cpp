// The chat tab's list builder.
#include "menu/AddChatBubbles.h"

#include "config/StaticStrings.h"
#include "menu/ChatShopController.h"
#include "platform/engine/GameObject.h"

namespace ludo {

void AddChatBubbles::start() {
    if (!prefab || !parent) return;
    // The loop index serves as both list position and pack number, so the items follow the order
    // of chatNames.
    for (std::size_t i = 0; i < StaticStrings::chatNames.size(); ++i) {
        ChatShopController& item = prefab(*parent, static_cast<int>(i));
        // Sets the scale to 1 whatever the factory left on the item.
        item.gameObject().transform().scale = {1, 1, 1};
        item.fillData(static_cast<int>(i));
    }
}

}  // namespace ludo
