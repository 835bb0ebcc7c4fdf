// The emoji tab's list builder.
#include "menu/AddEmojiBubbles.h"

#include "config/StaticStrings.h"
#include "match/StaticGameVariablesController.h"
#include "menu/EmojiShopController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

void AddEmojiBubbles::start() {
    if (!prefab || !parent) return;
    // Used when the container object or its component is not found.
    int packs = 6;
    if (GameObject* o = engine().find(StaticGameVariablesController::ObjectName, true))
        if (auto* vars = o->getComponent<StaticGameVariablesController>()) packs = vars->packsCount;
    // Six packs give i = 0 to 4, five items; zero or one pack gives none. The second bound stops
    // the list where the price table ends, even if more picture packs exist.
    for (int i = 0; i <= packs - 2 && i < static_cast<int>(StaticStrings::emojisPrices.size()); ++i) {
        EmojiShopController& item = prefab(*parent, i);
        item.gameObject().transform().scale = {1, 1, 1};
        item.fillData(i);
    }
}

}  // namespace ludo
