// Chat packs of the shop and the purchase both kinds of pack share.
#include "menu/ChatShopController.h"

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "menu/InitMenuScript.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

// Fills one shop pack and sells it, with the sale itself in free functions so that another kind of
// pack can use them. Filling stores the index and price that a later purchase reads, so it has to
// run before a buy action. A pack found in the player's owned list ends in the same state as one
// just bought: button disabled, caption changed.
void markOwned(const Handle<Button>& button, const Handle<Text>& buttonText) {
    if (button) button->setInteractable(false);
    if (buttonText) buttonText->setText("Owned");
}

// An unknown balance ends the purchase silently, while a short one opens the not-enough-coins
// window. A balance equal to the price is enough: 500 coins buy a pack priced 500, 499 do not.
bool buyPack(int price, int index, bool chat, const Handle<Button>& button, const Handle<Text>& buttonText) {
    GameManager& gm = GameManager::Instance();
    auto coins = gm.myPlayerData.coinsFor("Purchase");
    if (!coins) return false;
    if (*coins < price) {
        InitMenuScript::showNotEnoughCoins(InitMenuScript::ShortOf::ShopPrice);
        return false;
    }
    if (auto* online = gm.playfabManager.get()) {
        online->addCoinsRequest(-price);
        if (chat) {
            online->updateBoughtChats(index);
        } else {
            online->UpdateBoughtEmojis(index);
        }
    }
    markOwned(button, buttonText);
    return true;
}

void ChatShopController::fillData(int i) {
    // The index goes straight into the price, name and phrase tables, so the caller must pass one
    // that exists in each.
    index = i;
    auto at = static_cast<std::size_t>(i);
    price = StaticStrings::chatPrices[at];
    if (priceText) priceText->setText(UpdateCoinsFrameValue::grouped(price));
    if (chatName) chatName->setText(StaticStrings::chatNames[at]);
    const auto& phrases = StaticStrings::chatMessagesExtended[at];
    for (std::size_t j = 0; j < bubbles.size(); ++j) {
        if (!bubbles[j]) continue;
        bool has = j < phrases.size();
        // Bubbles beyond the pack's phrases are hidden: four phrases leave bubbles 0 to 3 showing
        // and switch off 4 and 5.
        bubbles[j]->setActive(has);
        if (!has) continue;
        if (GameObject* t = bubbles[j]->child(0))
            if (auto* text = t->getComponent<Text>()) text->setText(phrases[j]);
    }
    // Stays empty when the record cannot be read, and the button is then left as it was.
    std::string owned;
    try {
        owned = GameManager::Instance().myPlayerData.GetChats();
    } catch (const PlayerDataError& error) {
        log(std::string("Owned chats unknown: ") + error.what());
    }
    if (!owned.empty() && MyPlayerData::ownsItem(owned, i)) markOwned(button, buttonText);
}

void ChatShopController::buyChat() { buy(true); }
void ChatShopController::buyEmoji() { buy(false); }

void ChatShopController::buy(bool chat) {
    try {
        buyPack(price, index, chat, button, buttonText);
    } catch (const PlayerDataError& error) {
        log(std::string("Purchase not made: ") + error.what());
    }
}

}  // namespace ludo
