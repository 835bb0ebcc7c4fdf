// One pack of the shop's chat tab: its name, price, six preview bubbles and the buy button.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Button;
class GameObject;
class Text;

class ChatShopController : public Component {
public:
    Handle<Text> priceText;
    Handle<Text> chatName;
    Handle<Button> button;
    Handle<Text> buttonText;
    int price = 0;
    int index = 0;
    // Preview bubbles; the text is on child 0 of each.
    std::vector<Handle<GameObject>> bubbles;

    void fillData(int i);
    void buyChat();
    void buyEmoji();

private:
    void buy(bool chat);
};

// The purchase both shop items make: the balance check, the coin deduction, the owned-list
// append and the button marked as owned at once. Returns whether it bought.
bool buyPack(int price, int index, bool chat, const Handle<Button>& button, const Handle<Text>& buttonText);
void markOwned(const Handle<Button>& button, const Handle<Text>& buttonText);

}  // namespace ludo
