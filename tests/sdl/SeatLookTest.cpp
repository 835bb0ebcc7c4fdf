// The seat colours as the board art draws them, in both palettes: the colour-blind palette keeps
// its four seats apart for the three dichromacies, and every colour's shape is its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/SeatLook.h"
#include "platform/sdl/PictureArt.h"
#include "tests/sdl/ColourVision.h"

namespace ludo::sdl {
namespace {

using test::Vision;

Rgba at(const Picture& p, float fx, float fy) {
    const int x = static_cast<int>(fx * (p.width - 1)), y = static_cast<int>(fy * (p.height - 1));
    const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {px[0], px[1], px[2], px[3]};
}

// The smallest CIEDE2000 difference between two seats' yards of a board picture, as seen with v.
double closestSeats(const std::string& board, Vision v) {
    const Picture pic = drawPicture(board, 1).picture;
    const float corners[4][2] = {{0.03f, 0.97f}, {0.03f, 0.03f}, {0.97f, 0.03f}, {0.97f, 0.97f}};
    double closest = 1e9;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const Rgba a = at(pic, corners[i][0], corners[i][1]), b = at(pic, corners[j][0], corners[j][1]);
            closest = std::min(closest, test::ciede2000(test::labSeenWith(v, a.r, a.g, a.b), test::labSeenWith(v, b.r, b.g, b.b)));
        }
    return closest;
}

TEST(SeatPalette, ColourBlindSeatsStayApartUnderEveryDichromacy) {
    // The formula against a pair of its published test data (2.0425).
    EXPECT_NEAR(test::ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-3);

    const std::string accessible = boardPicture(SeatPalette::ColourBlind);
    for (Vision v : {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia})
        EXPECT_GT(closestSeats(accessible, v), 20.0) << "vision " << static_cast<int>(v);
    // The standard red and green fall together without red or green cones; that is what the
    // setting is for (and shows that the simulation does something).
    const std::string standard = boardPicture(SeatPalette::Standard);
    EXPECT_GT(closestSeats(standard, Vision::Normal), 20.0);
    EXPECT_LT(closestSeats(standard, Vision::Protanopia), 10.0);
    EXPECT_LT(closestSeats(standard, Vision::Deuteranopia), 10.0);
}

TEST(SeatPalette, EachColourHasItsOwnShapeDrawnOnTheBoard) {
    const SeatShape shapes[4] = {SeatShape::Circle, SeatShape::Square, SeatShape::Triangle, SeatShape::Diamond};
    // Pairwise, the four marks differ in a good part of their white area.
    auto white = [](const Picture& p, std::size_t i) { return p.rgba[i + 3] > 128 && p.rgba[i] > 200 && p.rgba[i + 2] > 200; };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shapeOfPicture(shapePicture(shapes[i])), shapes[i]);
        const Picture a = drawPicture(shapePicture(shapes[i]), 2).picture;
        for (int j = i + 1; j < 4; ++j) {
            const Picture b = drawPicture(shapePicture(shapes[j]), 2).picture;
            int differ = 0, pixels = a.width * a.height;
            for (std::size_t k = 0; k < a.rgba.size(); k += 4) differ += white(a, k) != white(b, k);
            EXPECT_GT(differ, pixels / 25) << shapeName(shapes[i]) << " against " << shapeName(shapes[j]);
        }
    }
    // The four hues carry four different shapes.
    std::set<SeatShape> distinct;
    for (int s = 0; s < 4; ++s) distinct.insert(shapeOf(hueOfBoardSeat(s)));
    EXPECT_EQ(distinct.size(), 4u);

    // On the board picture, each yard carries its colour's mark between its base slots: white
    // at its middle, the yard's colour at its rim, in both palettes.
    const int yard[4][2] = {{0, 9}, {0, 0}, {9, 0}, {9, 9}};
    for (SeatPalette palette : {SeatPalette::Standard, SeatPalette::ColourBlind}) {
        const Picture board = drawPicture(boardPicture(palette), 1).picture;
        for (int s = 0; s < 4; ++s) {
            const float cx = (yard[s][0] + 3.0f) / 15, cy = (yard[s][1] + 3.0f) / 15;
            EXPECT_EQ(at(board, cx, cy), (Rgba{255, 255, 255, 255})) << "seat " << s;
            EXPECT_EQ(at(board, (yard[s][0] + 0.1f) / 15, cy), seatColour(s, palette)) << "seat " << s;
        }
    }
}

}  // namespace
}  // namespace ludo::sdl
