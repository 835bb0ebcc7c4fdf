// The chat window's buttons in paged grids: cells inside their area, and page turners for a
// record that owns more phrases and emojis than one page holds.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "config/StaticStrings.h"
#include "match/ChatWindowController.h"
#include "match/GridPages.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"

using namespace ludo;
using namespace ludo::test;

TEST(GridPages, CellsFillRowsThenPagesAndStayInsideTheArea) {
    const GridPages g{{300, 200}, 3, 2, 10};
    EXPECT_EQ(g.perPage(), 6);
    EXPECT_EQ(g.pageCount(0), 1);
    EXPECT_EQ(g.pageCount(6), 1);
    EXPECT_EQ(g.pageCount(7), 2);
    EXPECT_EQ(g.pageOf(5), 0);
    EXPECT_EQ(g.pageOf(6), 1);
    const Vec2 cell = g.cellSize();
    EXPECT_FLOAT_EQ(cell.x, (300 - 20) / 3.0f);
    EXPECT_FLOAT_EQ(cell.y, 95);
    struct Case { int index; Vec2 centre; };
    for (const Case& c : {Case{0, {-150 + cell.x / 2, 100 - 47.5f}}, Case{2, {150 - cell.x / 2, 52.5f}},
                          Case{3, {-150 + cell.x / 2, -52.5f}}, Case{6, {-150 + cell.x / 2, 52.5f}}}) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(g.centreOf(c.index).x, c.centre.x, 1e-3);
        EXPECT_NEAR(g.centreOf(c.index).y, c.centre.y, 1e-3);
    }
}

TEST(ChatPages, MorePhrasesThanAPageTurnWithTheButtonsAndOnePageHidesThem) {
    MatchPlan plan;
    plan.customize = [](GameManager& gm, int device) {
        // The first device owns every phrase pack; the second none.
        gm.myPlayerData = recordWith(1000, 0, 8, 2, 1, "", device == 0 ? "'0';'1';'2';'3';'4';'5'" : "");
    };
    MatchWorld w{plan};
    for (auto& d : w.devices) d.autoPlay = false;
    w.start();
    w.run(0.5);
    Device::Scope s(*w.devices[0].device);
    ChatWindowController& rich = *w.gui(0)->ChatWindowControl;
    ChatWindowController& poor = *w.gui(1)->ChatWindowControl;
    const int perPage = rich.phraseGrid.perPage();
    const int phrases = static_cast<int>(rich.gridView->childCount());
    ASSERT_GT(phrases, perPage);
    auto shown = [](const ChatWindowController& c) {
        int n = 0;
        for (std::size_t i = 0; i < c.gridView->childCount(); ++i) n += c.gridView->child(i)->activeSelf();
        return n;
    };
    EXPECT_EQ(shown(rich), perPage);
    EXPECT_TRUE(rich.gridView->child(0)->activeSelf());
    EXPECT_TRUE(rich.phrasesNext->gameObject().activeSelf());
    w.gui(0)->ShowHideChatWindow();
    ASSERT_TRUE(rich.phrasesNext->click());
    EXPECT_EQ(rich.phrasePage(), 1);
    EXPECT_FALSE(rich.gridView->child(0)->activeSelf());
    EXPECT_TRUE(rich.gridView->child(static_cast<std::size_t>(perPage))->activeSelf());
    // Back past the first page wraps to the last, which holds the rest.
    ASSERT_TRUE(rich.phrasesPrevious->click());
    ASSERT_TRUE(rich.phrasesPrevious->click());
    EXPECT_EQ(rich.phrasePage(), rich.phraseGrid.pageCount(phrases) - 1);
    EXPECT_EQ(shown(rich), phrases - perPage * rich.phrasePage());
    // The free phrases fit one page: no turners.
    EXPECT_EQ(static_cast<int>(poor.gridView->childCount()), static_cast<int>(StaticStrings::chatMessages.size()));
    EXPECT_FALSE(poor.phrasesNext->gameObject().activeSelf());
    EXPECT_FALSE(poor.emojiPrevious->gameObject().activeSelf());
}
