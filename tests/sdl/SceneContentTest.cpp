// The built scenes as the window draws them, checked for what can go wrong without anyone
// looking: a text that spills out of its box or its panel, a seat whose die, avatar, turn ring
// and name cover one another, a protected square without its star, emoji packs that repeat
// one another. The scenes are built on a headless device and measured with the window's own
// font and geometry at the logical size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "match/GameSceneLayout.h"
#include "menu/LoginSceneLayout.h"
#include "menu/MenuSceneLayout.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/SceneGeometry.h"
#include "platform/engine/Text.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/sdl/AssetCatalogue.h"
#include "platform/sdl/PictureArt.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/TextFit.h"
#include "platform/sdl/TextRenderer.h"
#include "rules/BoardBuilder.h"
#include "rules/BoardLayout.h"

namespace ludo::sdl {
namespace {

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool inside(const Box& o, float slack = 1) const {
        return left >= o.left - slack && right <= o.right + slack && top >= o.top - slack && bottom <= o.bottom + slack;
    }
    Vec2 centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

// An object's rectangle, or a part of it, on the logical screen.
Box onScreen(const Placed& at, const LocalRect& r) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 p : {Vec2{r.left, r.top}, Vec2{r.left + r.width, r.top}, Vec2{r.left, r.top + r.height},
                   Vec2{r.left + r.width, r.top + r.height}}) {
        const Vec2 s = at.toScreen.apply(p);
        b.left = std::min(b.left, s.x), b.right = std::max(b.right, s.x);
        b.top = std::min(b.top, s.y), b.bottom = std::max(b.bottom, s.y);
    }
    return b;
}

std::string pathOf(const GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

struct SceneFixture : ::testing::Test {
    TtfLibrary ttf;
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32)};
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
    TextRenderer text{renderer.get()};
    AssetCatalogue pictures{renderer.get(), text};
    SceneRenderer scene{renderer.get(), pictures, text};
    headless::HeadlessDevice dev;
    Engine& engine = dev.engine();

    void SetUp() override {
        ASSERT_TRUE(renderer) << SDL_GetError();
        if (!text.hasFont() || text.measure("A", 20).first == 0) GTEST_SKIP() << "no DejaVu Sans";
    }
};

struct Scene {
    const char* name;
    void (*build)(Engine&);
};

// Every object of an engine, shown or not, where it lands on the logical screen.
std::map<const GameObject*, Placed> placedIn(Engine& e, const ContentSize& content) {
    std::map<const GameObject*, Placed> placed;
    std::function<void(GameObject&, const Placed&)> down = [&](GameObject& o, const Placed& parent) {
        placed[&o] = place(o, parent, content);
        for (GameObject* c : o.children()) down(*c, placed[&o]);
    };
    for (GameObject* r : e.roots()) down(*r, screenRoot(Affine{}));
    return placed;
}

// Every text the layouts write, at its own size in its own box: it must fit (wrapped between
// words or shrunk on its line by at most the rule's limit), stay on the screen, and a text
// without a box of its own must stay inside the panel or button it is written on.
TEST_F(SceneFixture, EveryTextOfEveryBuiltSceneFitsInsideItsBox) {
    const Scene scenes[] = {{"login", buildLoginScene}, {"menu", buildMenuScene}, {"game", buildGameScene}};
    const MeasureLine measure = text.measurer();
    const Box screen{0, 0, 720, 1280};
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.name);
        headless::HeadlessDevice device;
        Device::Scope scope(device);
        s.build(device.engine());
        auto placed = placedIn(device.engine(), scene.contentSize());
        int checked = 0;
        for (const auto& [object, at] : placed) {
            const Text* t = object->getComponent<Text>();
            if (!t) continue;
            // Names are filled in at run time: a long one (22 letters) must stay on one line.
            const bool isName = object->name().ends_with("Name");
            const std::string shown = t->text().empty() && isName ? "Wwwwwwwwww Mmmmmmmmmmm" : t->text();
            if (shown.empty()) continue;
            ++checked;
            const std::string where = pathOf(*object) + " \"" + shown + "\"";
            const Vec2 size = object->transform().size;
            const int boxW = size.x > 0 ? static_cast<int>(std::ceil(at.rect.width)) : 0;
            const int boxH = size.y > 0 ? static_cast<int>(std::ceil(at.rect.height)) : 0;
            const FittedText fit = fitText(shown, t->fontSize(), boxW, boxH, measure, t->singleLine());
            EXPECT_TRUE(fit.fits) << where << " does not fit its box even at " << fit.pixelSize << " px";
            if (isName && t->text().empty()) {
                EXPECT_EQ(fit.lineCount, 1) << where << " breaks over lines";
            }
            // What is drawn: the fitted lines, centred in the box as the renderer places them.
            LocalRect drawn{at.rect.left + (at.rect.width - fit.width) / 2, at.rect.top + (at.rect.height - fit.height) / 2,
                            static_cast<float>(fit.width), static_cast<float>(fit.height)};
            if (t->align() == TextAlign::Left) drawn.left = at.rect.left;
            if (t->align() == TextAlign::Right) drawn.left = at.rect.left + at.rect.width - fit.width;
            const Box box = onScreen(at, drawn);
            // The nearest panel or button the text is written on.
            const GameObject* panelObject = nullptr;
            for (const GameObject* up = object->parent(); up && !panelObject; up = up->parent())
                if (up->getComponent<Image>() && up->transform().size.x > 0) panelObject = up;
            const Box panel = panelObject ? onScreen(placed[panelObject], placed[panelObject].rect) : screen;
            // A window parked off the screen until it slides in is checked against itself only.
            if (panel.inside(screen, 0)) {
                EXPECT_TRUE(box.inside(screen)) << where << " runs off the screen";
            }
            // Sized as its content, it must stay inside what it is written on.
            if (size.x <= 0 && panelObject && (panel.right - panel.left) < 719) {
                EXPECT_TRUE(box.inside(panel)) << where << " spills out of " << pathOf(*panelObject);
            }
        }
        EXPECT_GT(checked, 10) << "the scene was built with its texts";
    }
}

// A button drawn on a panel stays on it (a Share hanging past the edge of the code panel).
TEST_F(SceneFixture, EveryButtonOfEveryBuiltSceneSitsInsideThePanelItIsOn) {
    const Scene scenes[] = {{"login", buildLoginScene}, {"menu", buildMenuScene}, {"game", buildGameScene}};
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.name);
        headless::HeadlessDevice device;
        Device::Scope scope(device);
        s.build(device.engine());
        const auto placed = placedIn(device.engine(), scene.contentSize());
        for (const auto& [object, at] : placed) {
            const GameObject* parent = object->parent();
            if (!object->getComponent<Button>() || !parent || !parent->getComponent<Image>() || parent->transform().size.x <= 0)
                continue;
            const Box panel = onScreen(placed.at(parent), placed.at(parent).rect);
            EXPECT_TRUE(onScreen(at, at.rect).inside(panel)) << pathOf(*object) << " hangs off " << pathOf(*parent);
        }
    }
}

// Seat elements as the game scene places them. The seats do not move with the number of
// players (a two-player match uses two of the same four places), so checking all four covers
// two- and four-player tables.
TEST_F(SceneFixture, NoSeatsDieAvatarTimerRingOrNameCoverOneAnother) {
    Device::Scope scope(dev);
    buildGameScene(engine);
    const auto placed = placedIn(engine, scene.contentSize());
    auto boxOf = [&](const std::string& path) {
        GameObject* o = engine.find(path, true);
        EXPECT_NE(o, nullptr) << path;
        if (!o) return Box{};
        const Placed& at = placed.at(o);
        return onScreen(at, at.rect);
    };
    const Box screen{0, 0, 720, 1280};
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        const std::string s = std::to_string(seat);
        const Box die = boxOf("Board/Dice/Dice" + s);
        const Box avatar = boxOf("Seats/Player" + s + "/Main/Avatar");
        const Box frame = boxOf("Seats/Player" + s + "/Main");
        const Box ring = boxOf("Seats/Player" + s + "/Main/Timer");
        const Box name = boxOf("Seats/Player" + s + "/Main/Name");
        EXPECT_FALSE(die.overlaps(ring)) << "die under the turn ring";
        EXPECT_FALSE(die.overlaps(frame)) << "die under the avatar";
        EXPECT_FALSE(die.overlaps(name)) << "die over the name";
        EXPECT_FALSE(name.overlaps(ring)) << "name under the turn ring";
        // The ring runs round the avatar: it shares the centre and its hole holds the frame.
        EXPECT_NEAR(ring.centre().x, avatar.centre().x, 0.5f);
        EXPECT_NEAR(ring.centre().y, avatar.centre().y, 0.5f);
        const float hole = (ring.right - ring.left) * 0.4f;  // the inner radius of "timer_ring"
        EXPECT_GE(hole, (frame.right - frame.left) / 2) << "the ring covers the seat's frame";
        for (const Box& b : {die, ring, name}) EXPECT_TRUE(b.inside(screen, 0)) << "off the screen";
    }
    // No seat's die meets another seat's elements either.
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            if (a == b) continue;
            EXPECT_FALSE(boxOf("Board/Dice/Dice" + std::to_string(a)).overlaps(boxOf("Seats/Player" + std::to_string(b) + "/Main/Timer")))
                << a << " " << b;
        }
    }
}

// The board's art comes from the layout the rules read: each protected square carries a star,
// drawn where the square is, and the picture really shows one.
TEST_F(SceneFixture, EveryProtectedSquareOfTheLayoutCarriesASafeMarker) {
    Device::Scope scope(dev);
    const BuiltBoard board = buildBoard(engine);
    const BoardLayout& layout = standardBoardLayout();
    GameObject* art = board.board->findChild(kSquareArtObject);
    ASSERT_NE(art, nullptr);
    std::map<std::string, std::string> pictureAt;
    for (GameObject* o : art->children())
        if (auto* img = o->getComponent<Image>()) pictureAt[o->name()] = img->picture();
    int protectedSquares = 0;
    for (const auto& sq : layout.squares) {
        if (!sq.isProtectedPlace) continue;
        ++protectedSquares;
        ASSERT_TRUE(pictureAt.count(sq.name)) << sq.name << " has no marker";
        const std::string& p = pictureAt[sq.name];
        EXPECT_TRUE(p == kSafeSquarePicture || p == kStartSquarePicture) << sq.name << " shows " << p;
        GameObject* o = art->findChild(sq.name);
        EXPECT_EQ(o->transform().position, anchoredFromLayout(sq.position)) << sq.name;
    }
    EXPECT_EQ(protectedSquares, 8);
    // A star: the centre of the marker differs from its corners' background.
    for (const char* name : {kSafeSquarePicture, kStartSquarePicture}) {
        const Picture p = drawPicture(name, 2).picture;
        auto px = [&](int x, int y) { return std::array<int, 4>{p.rgba[(y * p.width + x) * 4], p.rgba[(y * p.width + x) * 4 + 1],
                                                                 p.rgba[(y * p.width + x) * 4 + 2], p.rgba[(y * p.width + x) * 4 + 3]}; };
        EXPECT_NE(px(p.width / 2, p.height / 2), px(1, 1)) << name;
    }
    // And no square is starred that the rules do not protect.
    for (const auto& sq : layout.squares) {
        if (!sq.isProtectedPlace && pictureAt.count(sq.name)) {
            EXPECT_NE(pictureAt[sq.name], kSafeSquarePicture) << sq.name;
        }
    }
}

// Each emoji pack shows its own pictures: drawn from the colour emoji font, no picture of one
// pack is a picture of another.
TEST_F(SceneFixture, EachEmojiPacksPicturesAreDistinctFromEveryOtherPacks) {
    constexpr int kPerPack = 8, kPacks = 6;
    std::map<std::vector<std::uint8_t>, int> packOfPicture;
    for (int i = 0; i < kPerPack * kPacks; ++i) {
        SurfacePtr s = text.emojiSurface(emojiText(i));
        if (!s) GTEST_SKIP() << "no colour emoji font (scripts/install-deps installs it)";
        SurfacePtr rgba(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
        ASSERT_TRUE(rgba);
        ASSERT_GT(rgba->w, 8) << "emoji " << i << " drew nothing";
        std::vector<std::uint8_t> pixels;
        const auto* bytes = static_cast<const std::uint8_t*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y) pixels.insert(pixels.end(), bytes + y * rgba->pitch, bytes + y * rgba->pitch + rgba->w * 4);
        const int pack = i / kPerPack;
        auto [it, fresh] = packOfPicture.emplace(std::move(pixels), pack);
        if (!fresh) {
            EXPECT_EQ(it->second, pack) << "emoji " << i << " of pack " << pack << " repeats one of pack " << it->second;
        }
    }
}

}  // namespace
}  // namespace ludo::sdl
