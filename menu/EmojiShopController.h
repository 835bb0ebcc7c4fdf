// One pack of the shop's emoji tab: its price, a row of its pictures and the buy button. Shop
// pack i is picture pack i + 1 (pack 0 is free).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Button;
class GameObject;
class Text;

class EmojiShopController : public Component {
public:
    Handle<Text> priceText;
    Handle<Text> chatName;
    Handle<Button> button;
    Handle<Text> buttonText;
    int price = 0;
    int index = 0;
    std::vector<Handle<GameObject>> bubbles;
    Handle<GameObject> parent;
    // Makes one preview picture under the given parent.
    std::function<GameObject&(GameObject& parent, int position)> emojiPrefab;
    std::vector<std::string> emojiSprites;
    int emojiPerPack = 12;
    int packsCount = 6;

    void fillData(int i);
    void buyEmoji();
};

}  // namespace ludo
