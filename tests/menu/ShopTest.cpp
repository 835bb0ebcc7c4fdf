// The shop: prices, purchases paid in coins, owned packs, and the refusal of a price above the
// balance.
#include <gtest/gtest.h>

#include "tests/support/menu/MenuWorld.h"
#include "menu/UpdateCoinsFrameValue.h"

namespace ludo::menutest {
namespace {

const std::string kChat = "MenuScene/ShopWindow/Pages/ChatPage/";
const std::string kEmoji = "MenuScene/ShopWindow/Pages/EmojiPage/";

TEST(Shop, PricesAndCountersGroupDigitsByThree) {
    struct Case {
        long long value;
        const char* text;
    };
    for (Case c : {Case{0, "0"}, Case{7, "7"}, Case{1000, "1 000"}, Case{15000, "15 000"}, Case{250000, "250 000"},
                   Case{1005000, "1 005 000"}})
        EXPECT_EQ(UpdateCoinsFrameValue::grouped(c.value), c.text) << c.value;
}

TEST(Shop, BuyingAPackPaysItsPriceAndMarksItOwned) {
    MenuWorld world;
    Player& p = world.guestInMenu("buyer");
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/ShopButton"));
    world.advance(0.5);
    EXPECT_EQ(p.text(kChat + "ChatPack1/Price"), "5 000");
    EXPECT_EQ(p.text(kChat + "ChatPack0/Bubble5/Text"), "You're great!");
    EXPECT_EQ(p.text("MenuScene/ShopWindow/Coins"), "5 000");

    // The balance is exactly the price of pack 1.
    ASSERT_TRUE(p.press(kChat + "ChatPack1/BuyButton"));
    EXPECT_EQ(p.text(kChat + "ChatPack1/BuyButton/Label"), "Owned");
    EXPECT_FALSE(p.press(kChat + "ChatPack1/BuyButton"));
    world.advance(0.5);
    EXPECT_EQ(p.coins(), 0);
    EXPECT_EQ(p.text("MenuScene/ShopWindow/Coins"), "0");
    EXPECT_EQ(p.text("MenuScene/MenuCanvas/TopBar/CoinsText"), "0");

    // Nothing more is affordable.
    ASSERT_TRUE(p.press("MenuScene/ShopWindow/Tabs/EmojiTab"));
    world.advance(0.2);
    ASSERT_TRUE(p.press(kEmoji + "EmojiPack0/BuyButton"));
    EXPECT_TRUE(p.shown("MenuScene/NotEnoughCoinsDialog"));
    // It speaks of the pack, not of a table's fee.
    EXPECT_NE(p.text("MenuScene/NotEnoughCoinsDialog/Panel/Message").find("pack"), std::string::npos);
    EXPECT_EQ(p.text(kEmoji + "EmojiPack0/BuyButton/Label"), "Buy");

    // The record keeps the pack: the next menu shows it owned.
    {
        auto s = p.scope();
        p.device->engine().loadScene("MenuScene");
    }
    world.advance(0.3);
    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/ShopButton"));
    world.advance(0.5);
    EXPECT_EQ(p.text(kChat + "ChatPack1/BuyButton/Label"), "Owned");
    EXPECT_EQ(p.text(kChat + "ChatPack0/BuyButton/Label"), "Buy");
}

}  // namespace
}  // namespace ludo::menutest
