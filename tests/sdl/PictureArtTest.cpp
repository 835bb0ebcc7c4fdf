// The catalogue's drawings: every picture the layouts name is drawn, seat pictures carry the
// seat's colour, dice faces show their pips, unknown names get the fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/sdl/PictureArt.h"
#include "platform/sdl/ToneSynth.h"

namespace ludo::sdl {
namespace {

// Draws catalogue pictures by name and checks the pixels that come back, then does the same for
// synthesised sound clips. Each drawing case asks drawPicture for an Artwork, whose known flag
// tells a real drawing from the fallback, and measures its row-by-row RGBA bytes with the small
// helpers here. Points are given as fractions of the picture, 0 being the first pixel and 1 the
// last, so the same point works at different drawing scales. The cases share no state and can run
// in any order.
Rgba at(const Picture& p, float fx, float fy) {
    const int x = static_cast<int>(fx * (p.width - 1)), y = static_cast<int>(fy * (p.height - 1));
    const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {px[0], px[1], px[2], px[3]};
}

// Starts at byte 3, the first alpha, and steps a whole pixel at a time. Pixels with alpha of 60 or
// less do not count, so a faint haze alone still reads as blank.
int opaquePixels(const Picture& p) {
    int n = 0;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) n += p.rgba[i] > 60;
    return n;
}

// Blue is not looked at, so a strong blue pixel counts as dark too. That is harmless for comparing
// dice faces with one another, but the count is not a general measure of darkness.
int darkPixels(const Picture& p) {
    int n = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) n += p.rgba[i + 3] > 128 && p.rgba[i] < 100 && p.rgba[i + 1] < 100;
    return n;
}

TEST(PictureArt, EveryNameInTheLayoutsIsDrawn) {
    const char* names[] = {"board", "square", "square_protected", "pawn_0", "pawn_1", "pawn_2", "pawn_3",
                           "pawn_double_0", "pawn_double_3", "pawn_highlight", "home_lock", "dice_background",
                           "dice_rolling", "dice_arrow", "dice_cover", "dice_1", "dice_6", "avatar_0", "avatar_7",
                           "fb_picture", "progress_ring", "frame", "button_green", "button_red", "button_blue",
                           "button_back", "panel_background", "panel_code", "panel_dialog", "dialog_background",
                           "emoji_0", "crown", "place_1", "badge", "coin", "chat_bubble",
                           // the game scene's own
                           "ludo_board", "game_background", "avatar_frame", "avatar_default", "timer_ring",
                           "left_marker", "window_background", "row_highlight", "prize_background",
                           "prize_first", "prize_second", "tip_background", "button_icon"};
    for (const char* n : names) {
        Artwork art = drawPicture(n, 1);
        EXPECT_TRUE(art.known) << n;
        // At scale 1 a picture must be exactly as wide as its natural size.
        const Vec2 size = naturalSize(n);
        EXPECT_EQ(art.picture.width, static_cast<int>(size.x)) << n;
        EXPECT_GT(opaquePixels(art.picture), 0) << n << " is blank";
    }
}

TEST(PictureArt, SeatPicturesTakeTheirTintAndTheBoardShowsTheSeats) {
    for (int seat = 0; seat < 4; ++seat) {
        const Rgba own = seatColour(seat);
        const Rgba body = at(drawPicture("pawn_" + std::to_string(seat), 2).picture, 0.5f, 0.65f);
        EXPECT_EQ(body.a, 255) << seat;
        // The match tints pawns with the seat colour: a light body keeps that colour strong.
        for (int tint = 0; tint < 4; ++tint) {
            const Rgba t = seatColour(tint);
            // Whole-number arithmetic on both sides: a tint channel of 200 over a body channel of
            // 180 gives 200 * 180 / 255 = 141, which passes the floor of 200 * 7 / 10 = 140. A
            // tint channel of 0 passes with any body.
            EXPECT_GE(t.r * body.r / 255, t.r * 7 / 10) << seat << " tinted " << tint;
            EXPECT_GE(t.g * body.g / 255, t.g * 7 / 10) << seat << " tinted " << tint;
            EXPECT_GE(t.b * body.b / 255, t.b * 7 / 10) << seat << " tinted " << tint;
        }
        // Untinted, the strongest channel is the seat's own.
        const int strongest = own.r >= own.g && own.r >= own.b ? 0 : own.g >= own.b ? 1 : 2;
        // Ties must break in the same order as for the seat's own colour, red before green before
        // blue, or a body with equal red and green could be given a different channel from its
        // seat.
        const int got = body.r >= body.g && body.r >= body.b ? 0 : body.g >= body.b ? 1 : 2;
        EXPECT_EQ(got, strongest) << seat;
    }
    // The board's yards: seat 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    const Picture board = drawPicture("board", 1).picture;
    // The points sit a little in from the edges, and the colours are compared exactly, so each
    // must fall on the flat fill of its yard.
    const float corners[4][2] = {{0.03f, 0.97f}, {0.03f, 0.03f}, {0.97f, 0.03f}, {0.97f, 0.97f}};
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(at(board, corners[seat][0], corners[seat][1]), seatColour(seat)) << seat;
}

TEST(PictureArt, DiceFacesShowMorePipsForMore) {
    // Starting from 0 means face 1 must show at least one dark pixel; after that each face must
    // beat the one before it.
    int previous = 0;
    for (int v = 1; v <= 6; ++v) {
        const int pips = darkPixels(drawPicture("dice_" + std::to_string(v), 2).picture);
        EXPECT_GT(pips, previous) << "face " << v;
        previous = pips;
    }
    EXPECT_FALSE(drawPicture("dice_7", 1).known) << "there is no seventh face";
}

TEST(PictureArt, UnknownNamesGetTheFallback) {
    Artwork art = drawPicture("something_new", 1);
    EXPECT_FALSE(art.known);
    // The fallback has to be visible, so that a missing drawing shows up on screen instead of
    // leaving a hole.
    EXPECT_GT(opaquePixels(art.picture), 0);
    EXPECT_EQ(art.picture.width, 100);
}

TEST(PictureArt, EmojiNames) {
    EXPECT_EQ(emojiIndex("emoji_12"), 12);
    // Covers a missing number, letters, a negative number, a missing underscore and another
    // family's prefix.
    for (const char* bad : {"emoji_", "emoji_x", "emoji_-1", "emoji", "avatar_1"}) EXPECT_FALSE(emojiIndex(bad)) << bad;
    std::set<std::string> distinct;
    for (int i = 0; i < emojiCount(); ++i) distinct.insert(emojiText(i));
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(emojiCount()));
    // An index one past the last wraps round to the first emoji.
    EXPECT_EQ(emojiText(emojiCount()), emojiText(0));
}

TEST(ToneSynth, EveryClipSoundsShortAndWithinRange) {
    // Clip length stands in for the sound itself: eight names must give at least five different
    // lengths.
    std::set<std::size_t> lengths;
    for (const char* clip : {"dice_roll", "pawn_step", "pawn_killed", "pawn_home", "player_join", "player_left", "click", "anything"}) {
        const auto s = synthesiseClip(clip, 22050);
        // Stops here on an empty clip, because the peak of no samples would say nothing.
        ASSERT_FALSE(s.empty()) << clip;
        EXPECT_LT(s.size(), 22050u) << clip << " lasts under a second";
        float peak = 0;
        // The absolute value lets a swing below zero count as much as one above it.
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.1f) << clip;
        EXPECT_LE(peak, 1.0f) << clip;
        lengths.insert(s.size());
    }
    EXPECT_GT(lengths.size(), 4u) << "the families sound different";
    // A sample rate of zero gives no samples at all.
    EXPECT_TRUE(synthesiseClip("x", 0).empty());
}

}  // namespace
}  // namespace ludo::sdl
