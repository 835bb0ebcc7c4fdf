// Layout of the shop window: coin counter, tabs (coins, emoji, chat phrases) and the pack lists,
// and the menu's table of avatar and emoji pictures the shop and the friends screen read.
#include <string>

#include "config/StaticStrings.h"
#include "match/StaticGameVariablesController.h"
#include "menu/AddChatBubbles.h"
#include "menu/AddEmojiBubbles.h"
#include "menu/ChangeStoreTabsColor.h"
#include "menu/ChatShopController.h"
#include "menu/EmojiShopController.h"
#include "menu/InitMenuScript.h"
#include "menu/LoginSceneLayout.h"
#include "menu/MenuPalette.h"
#include "menu/MenuSceneLayout.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "menu/WindowTransitionController.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"

namespace ludo::menu_layout_detail {

using namespace layout;
using namespace menu_palette;
namespace L = menu_layout;

namespace {

// What the game scene's own table holds: the match reads the same pictures by index.
constexpr int kEmojiPerPack = 8;
// Together with the pack size this fixes the length of the emoji list in buildPictureTable: 6
// packs of 8 give 48 names.
constexpr int kEmojiPacks = 6;
// The distance between row centres. Rows are 140 high, which leaves a gap of 10.
constexpr float kItemHeight = 150;
// Centre of row 0; row 1 lies at 150 and row 2 at 0. The first row's upper edge is 370, 30 below
// the tab bar's lower edge at 400.
constexpr float kListTop = 300;

// Name at the top left, price at the top right, the buy button at the right.
template <class Item>
Item& packItem(GameObject& parent, int i, const char* name) {
    GameObject& row = at(parent, name + std::to_string(i), {0, kListTop - kItemHeight * static_cast<float>(i)}, {660, 140});
    picture(row, "panel_row", {0.22f, 0.3f, 0.55f, 1});
    // Any Item type must offer chatName, priceText, button and buttonText, since the shared row
    // fills those four. The emoji controller uses chatName for its title too.
    Item& item = row.addComponent<Item>();
    Text& title = label(row, "Name", "", {-150, 45}, 28, {1, 1, 1, 1}, {320, 40});
    title.setAlign(TextAlign::Left);
    item.chatName = title;
    GameObject& coin = at(row, "Coin", {150, 45}, {32, 32});
    picture(coin, "coin");
    Text& price = label(row, "Price", "", {225, 45}, 26, kGold, {120, 36});
    price.setAlign(TextAlign::Left);
    item.priceText = price;
    // Created without a click handler because the purchase differs by item type; chatItem and
    // emojiItem each attach their own.
    Button& buy = button(row, "BuyButton", "Buy", {250, -20}, {130, 64}, "button_green");
    item.button = buy;
    // Relies on button() naming its caption child "Label"; the result is used without a test, so
    // renaming that child would break every shop row.
    item.buttonText = buy.gameObject().findChild("Label")->getComponent<Text>();
    return item;
}

// Builds one row of phrases: the shared row first, then six bubbles in two lines of three, then
// the purchase handler.
ChatShopController& chatItem(GameObject& parent, int i) {
    auto& item = packItem<ChatShopController>(parent, i, "ChatPack");
    for (int j = 0; j < 6; ++j) {
        // Two lines of a phrase fit its bubble, so a long phrase wraps instead of shrinking
        // out of reading.
        float x = -235.0f + 165.0f * static_cast<float>(j % 3);
        // The first three bubbles take the upper line, the rest the lower one. For j = 4 the
        // column is 1, so x is -70 and y is -44. The last column ends at 174, just left of the Buy
        // button's edge at 185.
        float y = j < 3 ? 2.0f : -44.0f;
        GameObject& bubble = at(item.gameObject(), "Bubble" + std::to_string(j), {x, y}, {158, 44});
        picture(bubble, "panel_bubble", {1, 1, 1, 1});
        label(bubble, "Text", "", {0, 0}, 17, kInk, {150, 42});
        // Handles are stored in reading order, left to right and top line first, so an index in
        // the list equals the number in the bubble's name.
        item.bubbles.push_back(bubble.handle());
    }
    Handle<ChatShopController> c(&item);
    item.button->addClickListener([c] { if (c) c->buyChat(); });
    return item;
}

EmojiShopController& emojiItem(GameObject& parent, int i) {
    auto& item = packItem<EmojiShopController>(parent, i, "EmojiPack");
    // Packs count from 0 in code but from 1 on screen: index 0 reads "Emoji pack 1".
    item.chatName->setText("Emoji pack " + std::to_string(i + 1));
    GameObject& row = at(item.gameObject(), "Previews", {-60, -20}, {480, 60});
    item.parent = row.handle();
    // Makes one preview per call under the parent passed in. Positions 0 to 7 run from x = -205 to
    // 201, so eight pictures of 52 fit the 480-wide strip; a ninth would be centred at 259,
    // outside it.
    item.emojiPrefab = [](GameObject& p, int position) -> GameObject& {
        GameObject& e = at(p, "Emoji" + std::to_string(position), {-205.0f + 58.0f * static_cast<float>(position), 0}, {52, 52});
        picture(e, "emoji_0");
        return e;
    };
    Handle<EmojiShopController> c(&item);
    item.button->addClickListener([c] { if (c) c->buyEmoji(); });
    return item;
}

}  // namespace

// Entry n of each list holds the name ending in n, the emoji list running from emoji_0 to
// emoji_47. Readers address pictures by index, so new names belong at the end: inserting one in
// the middle would shift all that follow.
void buildPictureTable(Engine& engine) {
    auto& vars = engine.createObject(StaticGameVariablesController::ObjectName).addComponent<StaticGameVariablesController>();
    for (int i = 0; i < kAvatarPictureCount; ++i) vars.avatars.push_back("avatar_" + std::to_string(i));
    for (int i = 0; i < kEmojiPerPack * kEmojiPacks; ++i) vars.emoji.push_back("emoji_" + std::to_string(i));
    vars.emojiPerPack = kEmojiPerPack;
    vars.packsCount = kEmojiPacks;
}

// The pages are built before the tabs because each tab's handler keeps handles to all three. The
// whole window is switched off at the end, ready for showWindow.
void buildShop(GameObject& root, InitMenuScript& menu) {
    GameObject& shop = canvas(root, L::ShopWindow, {0.1f, 0.14f, 0.3f, 1});
    shop.addComponent<WindowTransitionController>();
    label(shop, "Title", "Shop", {0, 560}, 52, kGold, {400, 70});
    Handle<GameObject> self = shop.handle();
    button(shop, "CloseButton", "", {300, 560}, {70, 70}, "button_close", [self] { InitMenuScript::hideWindow(self); });
    GameObject& coin = at(shop, "Coin", {-290, 560}, {40, 40});
    picture(coin, "coin");
    Text& coins = label(shop, "Coins", "0", {-190, 560}, 30, kGold, {160, 44});
    coins.setAlign(TextAlign::Left);
    coins.gameObject().addComponent<UpdateCoinsFrameValue>();
    menu.coinsTextShop = coins;

    GameObject& pages = at(shop, "Pages", {0, 0}, {720, 1280});
    GameObject& coinsPage = at(pages, "CoinsPage", {0, 0}, {720, 1280});
    label(coinsPage, "Notice", "Coins come from winning matches.", {0, 200}, 30, {1, 1, 1, 1}, {600, 50});
    GameObject& emojiPage = at(pages, "EmojiPage", {0, 0}, {720, 1280});
    auto& emojiList = emojiPage.addComponent<AddEmojiBubbles>();
    emojiList.parent = emojiPage.handle();
    // No rows are made here. The list component receives the parent and a function that builds row
    // i, and the chat page below is set up the same way.
    emojiList.prefab = [](GameObject& parent, int i) -> EmojiShopController& { return emojiItem(parent, i); };
    GameObject& chatPage = at(pages, "ChatPage", {0, 0}, {720, 1280});
    auto& chatList = chatPage.addComponent<AddChatBubbles>();
    chatList.parent = chatPage.handle();
    chatList.prefab = [](GameObject& parent, int i) -> ChatShopController& { return chatItem(parent, i); };

    GameObject& bar = at(shop, "Tabs", {0, 440}, {660, 80});
    auto& tabs = bar.addComponent<ChangeStoreTabsColor>();
    Handle<ChangeStoreTabsColor> t(&tabs);
    const char* names[3] = {"CoinsTab", "EmojiTab", "ChatTab"};
    const char* captions[3] = {"Coins", "Emoji", "Chat"};
    // Names, captions and pages are three parallel arrays: index 0 is coins, 1 emoji and 2 chat. A
    // new tab needs an entry in each, plus larger loop bounds.
    Handle<GameObject> page[3] = {coinsPage.handle(), emojiPage.handle(), chatPage.handle()};
    for (int i = 0; i < 3; ++i) {
        // Centres fall at -220, 0 and 220; with a width of 210 that leaves gaps of 10 and just
        // fits the 660-wide bar.
        Button& tab = button(bar, names[i], captions[i], {-220.0f + 220.0f * static_cast<float>(i), 0}, {210, 74}, "button_white");
        auto* image = tab.gameObject().getComponent<Image>();
        image->setColor({0.95f, 0.55f, 0.1f, 1});
        tabs.tabs.push_back(Handle<Image>(image));
        // The handle array is copied into each handler, as the local one is gone when buildShop
        // returns. A click marks the tab, then sets all three pages, so exactly one ends up
        // active.
        tab.addClickListener([t, i, page] {
            if (t) t->SetSelectectedTab(i);
            for (int k = 0; k < 3; ++k)
                if (page[k]) page[k]->setActive(k == i);
        });
    }
    // The tab is hidden, not left out, so the emoji and chat tabs keep indices 1 and 2 and the
    // coinsTab lookup below still finds an object.
    if (StaticStrings::hideCoinsTabInShop) bar.findChild("CoinsTab")->setActive(false);
    menu.coinsTab = bar.findChild("CoinsTab")->handle();
    // With coins and emoji switched off, the chat page is the one left active until a tab is
    // pressed.
    coinsPage.setActive(false);
    emojiPage.setActive(false);
    shop.setActive(false);
    menu.shopWindow = self;
}

}  // namespace ludo::menu_layout_detail
