// Emoji packs of the shop.
#include "menu/EmojiShopController.h"

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "match/StaticGameVariablesController.h"
#include "menu/ChatShopController.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

// Prepares one emoji pack for sale, taking the picture table and pack size from the shared game
// object when it is found and keeping its own values otherwise. The index and price stored here
// are what the later purchase uses, so filling comes first. The index must exist in the price
// table.
void EmojiShopController::fillData(int i) {
    if (GameObject* o = engine().find(StaticGameVariablesController::ObjectName, true)) {
        if (auto* vars = o->getComponent<StaticGameVariablesController>()) {
            emojiSprites = vars->emoji;
            emojiPerPack = vars->emojiPerPack;
            packsCount = vars->packsCount;
        }
    }
    index = i;
    price = StaticStrings::emojisPrices[static_cast<std::size_t>(i)];
    if (priceText) priceText->setText(UpdateCoinsFrameValue::grouped(price));
    if (parent && emojiPrefab) {
        for (int j = 0; j < emojiPerPack; ++j) {
            // Skips the free first pack. With 12 pictures a pack, shop pack 0 starts at picture
            // 12, and place 3 of shop pack 1 is 12 * 2 + 3 = 27.
            auto picture = static_cast<std::size_t>(emojiPerPack * (i + 1) + j);
            GameObject& preview = emojiPrefab(*parent, j);
            // A picture number past the end of the table leaves the preview as the prefab made it.
            if (auto* image = preview.getComponent<Image>(); image && picture < emojiSprites.size())
                image->setPicture(emojiSprites[picture]);
        }
    }
    std::string owned;
    try {
        owned = GameManager::Instance().myPlayerData.GetEmoji();
    } catch (const PlayerDataError& error) {
        log(std::string("Owned emoji unknown: ") + error.what());
    }
    if (!owned.empty() && MyPlayerData::ownsItem(owned, i)) markOwned(button, buttonText);
}

void EmojiShopController::buyEmoji() {
    try {
        // The false argument sends the index to the list of bought emoji instead of the chats.
        buyPack(price, index, false, button, buttonText);
    } catch (const PlayerDataError& error) {
        log(std::string("Purchase not made: ") + error.what());
    }
}

}  // namespace ludo
