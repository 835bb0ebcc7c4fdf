// The scene as drawn, read back from SDL's software renderer on a memory surface (no display):
// pictures where their transforms put them, children over parents, tint and alpha, fill amount,
// run-time pictures and text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/engine/Image.h"
#include "platform/engine/Text.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/sdl/AssetCatalogue.h"
#include "platform/sdl/PictureArt.h"
#include "platform/sdl/PictureCanvas.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/TextRenderer.h"

namespace ludo::sdl {
namespace {

// Drawing at exactly the logical size (720 x 1280) keeps coordinates easy to read.
struct DrawFixture : ::testing::Test {
    // Members are built from top to bottom and destroyed in reverse. The renderer draws into the
    // surface, and the text, catalogue and scene objects all take the renderer, so each must come
    // after what it uses.
    TtfLibrary ttf;
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32)};
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
    TextRenderer text{renderer.get()};
    AssetCatalogue pictures{renderer.get(), text};
    SceneRenderer scene{renderer.get(), pictures, text};
    headless::HeadlessDevice dev;
    Engine& engine = dev.engine();

    // The catalogue is handed the engine's own picture store, so a picture put there by a test can
    // reach the drawing. The black background keeps expected blends simple: a colour at alpha 0.5
    // comes out at half its value.
    void SetUp() override {
        ASSERT_TRUE(renderer) << SDL_GetError();
        pictures.setRuntimePictures(&engine.pictures());
        scene.setBackground({0, 0, 0, 1});
    }
    // Takes the centre in pixels from the top left with y down, and turns it into the scene's
    // position, measured from the screen's middle with y up: {200, 300} becomes {-160, 340}. The
    // conversion ignores the parent, so tests that pass one set the child's position again
    // afterwards, relative to that parent.
    Image& image(const char* name, Vec2 centre, Vec2 size, Color c, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform().position = {centre.x - 360, 640 - centre.y};
        o.transform().size = size;
        Image& img = o.addComponent<Image>("white");
        img.setColor(c);
        return img;
    }
    // SDL may queue render commands, so the flush is needed before pixel() reads the surface
    // directly; without it the last drawing could be missing.
    void draw() {
        scene.draw(engine, 720, 1280);
        SDL_RenderFlush(renderer.get());
    }
    // RGBA32 means the bytes lie in the order r, g, b, a whatever the machine's endianness. Rows
    // are stepped by pitch, which may be larger than width times 4. There is no bounds check, so x
    // and y must lie within 720 x 1280.
    Rgba pixel(int x, int y) const {
        const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Alpha is left out of the comparison; only the three colour channels count.
    bool near(Rgba a, Rgba b, int tolerance = 3) const {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
};

TEST_F(DrawFixture, PicturesLandWhereTheirTransformsPutThemChildrenOnTop) {
    image("Red", {200, 300}, {100, 100}, {1, 0, 0, 1});
    Image& blue = image("Blue", {0, 0}, {40, 40}, {0, 0, 1, 1}, engine.find("Red"));
    blue.gameObject().transform().position = {0, 0};
    image("Green", {500, 300}, {100, 100}, {0, 1, 0, 0.5f});  // half transparent over black
    draw();
    // Red covers x 150 to 250 and its child x 180 to 220, so 160 is on the parent alone, 200 on
    // both and 260 beyond them.
    EXPECT_TRUE(near(pixel(160, 300), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(200, 300), {0, 0, 255, 255})) << "the child is drawn over its parent";
    EXPECT_TRUE(near(pixel(260, 300), {0, 0, 0, 255})) << "nothing outside the rectangle";
    EXPECT_TRUE(near(pixel(500, 300), {0, 128, 0, 255}, 4)) << "colour alpha blends";
}

TEST_F(DrawFixture, APressedControlIsDrawnDarkerItsContentIsNot) {
    Image& button = image("Button", {360, 640}, {200, 100}, {1, 1, 1, 1});
    Image& icon = image("Icon", {0, 0}, {20, 20}, {1, 1, 1, 1}, &button.gameObject());
    icon.gameObject().transform().position = {0, 0};
    scene.setPressed(&button.gameObject());
    draw();
    // The button spans x 260 to 460 and the icon 350 to 370, so x 300 shows the bare button. 199
    // of 255 is about 0.78 of the white it has when not pressed.
    EXPECT_TRUE(near(pixel(300, 640), {199, 199, 199, 255}));
    EXPECT_TRUE(near(pixel(360, 640), {255, 255, 255, 255}));
    scene.setPressed(nullptr);
    draw();
    EXPECT_TRUE(near(pixel(300, 640), {255, 255, 255, 255}));
}

TEST_F(DrawFixture, GroupAlphaAndHiddenObjects) {
    Image& parent = image("Panel", {360, 640}, {200, 200}, {1, 1, 1, 1});
    parent.gameObject().transform().alpha = 0.5f;
    // Two separate ways to hide are covered: this one switches off the whole object, the next only
    // its Image component.
    image("Hidden", {360, 200}, {100, 100}, {1, 1, 1, 1}).gameObject().setActive(false);
    image("Off", {360, 1000}, {100, 100}, {1, 1, 1, 1}).setEnabled(false);
    draw();
    EXPECT_TRUE(near(pixel(360, 640), {128, 128, 128, 255}, 4));
    EXPECT_TRUE(near(pixel(360, 200), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(360, 1000), {0, 0, 0, 255}));
}

TEST_F(DrawFixture, FillAmountShowsPartOfThePicture) {
    // The bar runs from x 260 to 460, so a quarter of it ends at 310: the samples at 270 and 330
    // fall on either side of that edge.
    image("Bar", {360, 300}, {200, 40}, {1, 1, 1, 1}).setFillAmount(0.25f);
    Image& ring = image("Timer", {360, 800}, {200, 200}, {1, 1, 1, 1});
    ring.setPicture("white_timer");  // radial: a quarter from twelve o'clock clockwise
    ring.setFillAmount(0.25f);
    draw();
    EXPECT_TRUE(near(pixel(270, 300), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(330, 300), {0, 0, 0, 255})) << "only the left quarter of the bar";
    // Each sample lies 62 pixels across and 62 down or up from the centre at {360, 800}, about 88
    // from it, which is near the rim of a ring with radius 100.
    const Rgba topRight = pixel(422, 738), topLeft = pixel(298, 738), bottomRight = pixel(422, 862);
    EXPECT_GT(topRight.r, 100) << "the ring's first quarter is drawn";
    EXPECT_LT(topLeft.r, 30);
    EXPECT_LT(bottomRight.r, 30);
}

// A frame drawn only where it changed, over the one shown, looks as the whole frame drawn
// afresh: nothing stale is left behind the change, nothing around it is spoilt, and scaled,
// turned and translucent pictures cut by the changed area join up with their uncut parts.
TEST_F(DrawFixture, DrawingOnlyWhatChangedLooksLikeDrawingItAll) {
    image("Back", {360, 640}, {720, 1280}, {1, 1, 1, 1}).setPicture("game_background");
    Image& dice = image("Dice", {200, 300}, {130, 130}, {1, 1, 1, 1});
    dice.setPicture("dice_background");
    Image& turned = image("Turned", {450, 500}, {300, 300}, {1, 1, 1, 1});
    turned.setPicture("avatar_default");
    turned.gameObject().transform().rotation = 30;
    Image& glass = image("Glass", {300, 900}, {400, 260}, {0.2f, 0.4f, 1, 0.5f});
    Image& ring = image("Ring", {560, 1000}, {180, 180}, {1, 1, 1, 1});
    ring.setPicture("white_timer");
    ring.setFillAmount(0.9f);
    Image& spark = image("Spark", {100, 1150}, {60, 60}, {1, 1, 0.8f, 1});
    spark.setPicture("sparkle");
    // The first full frame is the one that the partial drawing of the first case builds upon.
    draw();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in order on one scene and their changes add up, so the order matters: the dice
    // can only come back after the case that hides it.
    const Case cases[] = {
        {"a picture moves over a scaled one", [&] { dice.gameObject().transform().position.x += 37; }},
        {"a turned picture turns", [&] { turned.gameObject().transform().rotation += 20; }},
        {"a translucent panel fades", [&] { glass.setColor({0.2f, 0.4f, 1, 0.2f}); }},
        {"a timer runs down", [&] { ring.setFillAmount(0.4f); }},
        {"a sparkle grows", [&] { spark.gameObject().transform().scale = {1.6f, 1.6f, 1}; }},
        {"a picture goes", [&] { dice.gameObject().setActive(false); }},
        {"a picture comes back", [&] { dice.gameObject().setActive(true); }},
        {"two pictures far apart change", [&] {
             spark.gameObject().transform().position.x += 5;
             // Scene y grows upward, so taking off 200 moves the panel down the screen, from pixel
             // row 900 to 1100.
             glass.gameObject().transform().position.y -= 200;
         }},
    };
    // Returns a copy, because the next drawing overwrites the surface's own pixels.
    const auto frame = [&] {
        const auto* p = static_cast<const std::uint8_t*>(surface->pixels);
        return std::vector<std::uint8_t>(p, p + surface->pitch * surface->h);
    };
    for (const auto& c : cases) {
        c.change();
        // Must come after the change and before submitChanges(), which draws what was found here
        // over the frame already on the surface.
        const FrameChange& change = scene.prepare(engine, 720, 1280);
        ASSERT_TRUE(change.visible) << c.what;
        EXPECT_FALSE(change.whole) << c.what << ": only a part needs drawing";
        scene.submitChanges();
        SDL_RenderFlush(renderer.get());
        const auto partly = frame();
        // The full redraw gives the picture to compare with, and also the starting frame for the
        // next case, so a difference in one case is not carried into the following ones.
        draw();
        const auto whole = frame();
        int off = 0, worst = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const int d = std::abs(int(whole[i]) - int(partly[i]));
            off += d > 4;  // the triangle filler may round an edge pixel differently when cut
            worst = std::max(worst, d);
        }
        EXPECT_EQ(off, 0) << c.what << ": channels differing, the worst by " << worst;
    }
}

TEST_F(DrawFixture, RunTimePicturesReplaceTheDrawingUnderTheirName) {
    Image& avatar = image("Avatar", {360, 640}, {100, 100}, {1, 1, 1, 1});
    avatar.setPicture("downloaded_avatar");
    draw();
    // The fallback is read back rather than written down as a colour, so the test does not depend
    // on how the missing picture is drawn.
    const Rgba fallback = pixel(360, 640);
    auto pic = std::make_shared<Picture>();
    pic->width = pic->height = 4;
    // Sixteen pixels of four bytes fill the 4 x 4 picture. They all have one colour, so stretching
    // it to 100 x 100 cannot change the value sampled.
    for (int i = 0; i < 16; ++i) pic->rgba.insert(pic->rgba.end(), {0, 200, 100, 255});
    engine.pictures().put("downloaded_avatar", pic);
    draw();
    EXPECT_FALSE(near(pixel(360, 640), fallback));
    EXPECT_TRUE(near(pixel(360, 640), {0, 200, 100, 255}));
}

TEST_F(DrawFixture, TextIsDrawnInsideItsBoxAndCachedAcrossFrames) {
    if (!text.hasFont() || !text.measure("x", 10).first) GTEST_SKIP() << "DejaVu Sans is not installed";
    GameObject& o = engine.createObject("Label");
    // Centred on the screen, this box covers x 210 to 510 and y 610 to 670. The scan below reaches
    // past it on each side to catch text that spills out.
    o.transform().size = {300, 60};
    o.transform().position = {0, 0};
    auto& label = o.addComponent<Text>("Roll the dice");
    label.setColor({1, 1, 0, 1});
    draw();
    int lit = 0, outside = 0;
    for (int y = 600; y < 680; ++y)
        for (int x = 150; x < 570; ++x) {
            // Yellow on black has high red and low blue; faint edge pixels with red of 128 or less
            // are not counted.
            const bool yellow = pixel(x, y).r > 128 && pixel(x, y).b < 80;
            const bool inBox = x >= 210 && x < 510 && y >= 610 && y < 670;
            (inBox ? lit : outside) += yellow;
        }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(outside, 0);
    const auto cached = text.cachedCount();
    draw();
    EXPECT_EQ(text.cachedCount(), cached) << "an unchanged label is not rendered again";

    label.setText("A much longer line of text that cannot fit in one row of the box");
    draw();
    outside = 0;
    // The box is widened by one pixel on each side here, and the area scanned is larger, since
    // wrapped text could overflow above or below as well.
    for (int y = 560; y < 720; ++y)
        for (int x = 100; x < 620; ++x)
            if (!(x >= 209 && x < 511 && y >= 609 && y < 671)) outside += pixel(x, y).r > 128 && pixel(x, y).b < 80;
    EXPECT_EQ(outside, 0) << "long text wraps and shrinks into its box";
}

TEST_F(DrawFixture, ContentSizedLabelsStayOnOneLineAtAnyWindowSize) {
    if (!text.hasFont() || !text.measure("x", 10).first) GTEST_SKIP() << "DejaVu Sans is not installed";
    GameObject& o = engine.createObject("Leave");  // size 0: as wide as its text
    auto& label = o.addComponent<Text>("LEAVE 300");
    label.setFontSize(26);
    label.setColor({1, 1, 0, 1});
    // The heights come to 1280, 960 and 720, so each size fits on the 720 x 1280 surface and
    // pixel() stays within it.
    for (int width : {720, 540, 405}) {
        const int height = width * 16 / 9;
        scene.draw(engine, width, height);
        SDL_RenderFlush(renderer.get());
        // The bounds start inside out. If no text is lit, right minus left is negative and the
        // width check fails.
        int left = width, right = 0, top = height, bottom = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixel(x, y).r > 128 && pixel(x, y).b < 80) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        const float scale = width / 720.0f;
        // The lit pixels may be a little narrower than the measured text, hence the 0.85; a
        // wrapped or shrunken label would fall well below it.
        EXPECT_GT(right - left, text.measure("LEAVE 300", 26).first * scale * 0.85f) << width << ": not wrapped or shrunk";
        EXPECT_LT(bottom - top, 26 * scale * 1.2f) << width << ": one line";
    }
}

}  // namespace
}  // namespace ludo::sdl

namespace ludo::sdl {
namespace {

TEST_F(DrawFixture, EmojiPicturesComeFromTheColourFontWhenInstalled) {
    if (!std::filesystem::exists(kEmojiFontFile)) GTEST_SKIP() << "no colour emoji font installed";
    const auto face = pictures.get("emoji_0");
    ASSERT_TRUE(face.texture);
    const Vec2 plain = naturalSize("emoji_0");
    // Width tells the two sources apart: a face as wide as twice its natural size is taken to be
    // the plain one.
    EXPECT_NE(face.width, static_cast<int>(plain.x * 2)) << "drawn from the font, not the plain face";
    Image& img = image("Emoji", {360, 640}, {80, 80}, {1, 1, 1, 1});
    img.setPicture("emoji_0");
    draw();
    std::set<int> hues;
    // Each channel is cut to four levels and the three are packed into one number from 0 to 63, so
    // near shades count once: {255, 200, 0} gives 3, 3, 0, which is 60.
    for (int y = 600; y < 680; y += 4)
        for (int x = 320; x < 400; x += 4) hues.insert(pixel(x, y).r / 64 * 16 + pixel(x, y).g / 64 * 4 + pixel(x, y).b / 64);
    EXPECT_GT(hues.size(), 3u) << "a colour picture, scaled into its box";
}

}  // namespace
}  // namespace ludo::sdl
