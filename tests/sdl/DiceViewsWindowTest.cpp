// The dice views in the real window: the profile's statistics of a player whose record holds
// the service's counts, and the verify view of one of his kept matches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "match/DiceReport.h"
#include "match/DiceVerifyWindow.h"
#include "menu/DiceStatsWindow.h"
#include "platform/engine/Text.h"
#include "platform/sdl/Window.h"
#include "protocol/DiceDraw.h"
#include "tests/sdl/TestDisplay.h"
#include "tests/support/menu/MenuWorld.h"

namespace ludo::sdl {
namespace {

// A checked match of the player against another, as the service would keep it.
dice::DrawRecord keptMatch(const std::string& me, int rolls) {
    // The seeds are new on each run, so the test can rely on the number of rolls but not on the
    // values rolled.
    const auto service = dice::randomSeed(), mine = dice::randomSeed(), theirs = dice::randomSeed();
    dice::DrawRecord r;
    r.room = "AB12CD34";
    r.timeMs = 1'798'000'000'000;
    r.serviceCommitment = dice::commitment(service);
    r.serviceSeed = dice::toHex(service.data(), service.size());
    r.seats = {{1, me, dice::commitment(mine), dice::toHex(mine.data(), mine.size())},
               {2, "other", dice::commitment(theirs), dice::toHex(theirs.data(), theirs.size())}};
    // Rolls count from 1, and the same k numbers the record and feeds the draw. Odd rolls go to
    // seat 2 and even ones to seat 1, so of 187 rolls the player has 93.
    for (int k = 1; k <= rolls; ++k)
        r.rolls.push_back({static_cast<std::uint64_t>(k), 1 + k % 2, dice::draw(service, {mine, theirs}, dice::Stream::Roll, k)});
    return r;
}

TEST(DiceViewsWindow, TheProfileShowsTheServicesCountsAndAKeptMatchChecksOut) {
    testing::TestDisplay display;
    menutest::MenuWorld world;
    auto& p = world.start("dice");
    ASSERT_TRUE(p.press("LoginScene/LoginCanvas/GuestLoginButton"));
    ASSERT_TRUE(world.runUntil([&] { return p.scene() == "MenuScene"; }, 10));
    const std::string me = p.gm().playfabManager->PlayFabId;
    // Four matches with 93 rolls of his own each give the 372 expected in the profile.
    for (int m = 0; m < 4; ++m) ASSERT_TRUE(world.services.core().records().keepDraws(keptMatch(me, 187)));
    world.advance(0.5);

    WindowOptions o;
    o.width = 450;
    o.height = 800;
    o.software = true;
    o.sound = false;
    o.installServices = false;
    Window window(*p.device, o);
    // Without a display the whole rest of the test is skipped, including the checks on text.
    if (!window.ok()) GTEST_SKIP() << "no display: " << window.error();

    ASSERT_TRUE(p.press("MenuScene/MenuCanvas/TopBar/PlayerAvatar"));
    world.advance(0.5);
    ASSERT_TRUE(p.press("MenuScene/ProfileWindow/Panel/DiceButton"));
    world.advance(0.5);  // the record's latest values arrive from the backend
    const std::string stats = p.text("MenuScene/DiceStatsWindow/Panel/Stats");
    EXPECT_NE(stats.find("All your rolls (372 rolls)"), std::string::npos) << stats;
    // Only the label is checked, because the verdict itself depends on the random rolls.
    EXPECT_NE(stats.find("Verdict: "), std::string::npos) << stats;
    window.draw();
    const char* out = std::getenv("LUDO_SCREENSHOT_DIR");
    // Pictures are written only when the environment variable names a directory.
    if (out) window.saveScreenshot(std::filesystem::path(out) / "dice-stats.png");

    // All four matches have the same length, so the expected verdict is the same whichever is
    // listed first.
    ASSERT_TRUE(p.press("MenuScene/DiceStatsWindow/Panel/Match0"));
    world.advance(0.5);
    // The verify view counts the rolls of both seats, so it says 187 where the profile counted 93
    // for this match.
    EXPECT_EQ(p.text("MenuScene/DiceVerifyWindow/Panel/Verdict"), "All 187 rolls check out");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(p.text("MenuScene/DiceVerifyWindow/Panel/Body").rfind("You: ", 0), 0u);
    window.draw();
    if (out) window.saveScreenshot(std::filesystem::path(out) / "dice-verify.png");
}

}  // namespace
}  // namespace ludo::sdl
