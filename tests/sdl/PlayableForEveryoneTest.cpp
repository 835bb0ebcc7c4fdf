// The game's real scenes in a window under a display, played as a player who uses only the
// keyboard, sees the seat shapes, or reads large text: the keys go in as SDL key events through
// the window's own translation, and what is checked is what the window drew.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "config/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "menu/BackNavigation.h"
#include "menu/SettingsWindowController.h"
#include "platform/SeatLook.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Toggle.h"
#include "platform/sdl/PictureArt.h"
#include "platform/sdl/Window.h"
#include "rules/BoardBuilder.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"
#include "tests/support/menu/MenuWorld.h"
#include "tests/sdl/TestDisplay.h"

namespace ludo::sdl {
namespace {

using menutest::MenuWorld;
using menutest::Player;

// Drives the login, menu and match scenes through a real Window and judges them by focus, scene
// state and captured pixels. The fixture logs a guest in, opens a window on that player's device,
// and sends keys that are each followed by a redraw, so the next check sees their effect. Time
// passes only when the world is advanced, which is why openings, rolls and moves are followed by a
// wait. Points are logical, on a 720 by 1280 screen, and are converted to window pixels just
// before a screenshot is read.
const std::string kConfigPanel = "MenuScene/GameConfiguration/Panel/";

struct WindowPlayer : ::testing::Test {
    testing::TestDisplay display;
    MenuWorld world;
    // Declared after the world so that it is destroyed first: it refers to a device belonging to
    // one of the world's players.
    std::unique_ptr<Window> window;
    Player* p = nullptr;

    // A guest in the menu, with these preference entries set first, seen through a window.
    void SetUpPlayer(std::map<std::string, int> prefs = {}, const std::string& name = "keys", int width = 360,
                     int height = 640) {
        p = &world.start(name);
        for (auto& [key, value] : prefs) p->device->preferences().setInt(key, value);
        // A failed ASSERT leaves only this helper, with the window still null; that is what the
        // callers look for before going on.
        ASSERT_TRUE(p->press("LoginScene/LoginCanvas/GuestLoginButton"));
        ASSERT_TRUE(world.runUntil([&] { return p->scene() == "MenuScene"; }, 10));
        world.advance(0.5);
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.software = true;
        o.sound = false;
        o.installServices = false;  // the headless recorders stay
        window = std::make_unique<Window>(*p->device, o);
        if (!window->ok()) GTEST_SKIP() << "no display: " << window->error();
        // The window passes a back request on to the menu's own navigation and gets its answer
        // back, so Escape does what a back button would.
        window->setBackListener([this] { return goBack(p->device->engine()); });
        window->draw();
    }
    Engine& engine() { return p->device->engine(); }

    // A key as SDL reports it, through the window's translation.
    bool key(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
        // Only the type, key code and modifiers are filled in; everything else stays zero, and no
        // key release follows.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        const bool used = window->handle(e);
        // Redrawn at once, so that a capture or a focus check after the key sees the new state.
        window->draw();
        return used;
    }
    GameObject* focused() { return window->input().focused(engine()); }
    std::string path(const GameObject* o) {
        std::string out;
        // Puts each parent's name in front on the way up to the root, giving the same form that
        // engine().find takes, such as MenuScene/MenuCanvas/ShopButton. A null object gives an
        // empty string.
        for (; o; o = o->parent()) out = o->name() + (out.empty() ? "" : "/" + out);
        return out;
    }
    // Tabs round once; the set of controls the focus visited.
    std::set<GameObject*> tabRound() {
        std::set<GameObject*> seen;
        // With controls A, B and C the fourth Tab comes back to A and ends the round. The limit of
        // 200 stops a focus that finds new controls without end, and an unused Tab ends the round
        // early.
        for (int i = 0; i < 200; ++i) {
            if (!key(SDLK_TAB)) break;
            // A null focus is put in the set as well, so that the caller can report it.
            if (!seen.insert(focused()).second) break;
        }
        return seen;
    }
    // Tabs until the control at this path has the focus, then presses Enter.
    bool tabToAndEnter(const std::string& at) {
        for (int i = 0; i < 200; ++i) {
            // Tab goes first, so a control that already has the focus is reached again only after
            // a full round.
            key(SDLK_TAB);
            if (focused() && path(focused()) == at) return key(SDLK_RETURN);
        }
        ADD_FAILURE() << "Tab never reached " << at;
        return false;
    }
    // Every control shown under `root` that a press would work on.
    std::set<GameObject*> pressableUnder(GameObject& root) {
        std::set<GameObject*> out;
        // Hidden or disabled controls are left out, and an object carrying two kinds of control
        // appears once because the result is a set.
        auto add = [&](Component* c, bool interactable) {
            if (c && interactable && c->isActiveAndEnabled()) out.insert(&c->gameObject());
        };
        for (auto* b : root.getComponentsInChildren<Button>()) add(b, b->interactable());
        for (auto* t : root.getComponentsInChildren<Toggle>()) add(t, t->interactable());
        for (auto* f : root.getComponentsInChildren<InputField>()) add(f, f->interactable());
        return out;
    }
    void expectTabReachesEvery(GameObject& root, const char* where) {
        // Checked both ways: each pressable control under the root was visited, and each visited
        // object is such a control. The second half is what catches focus slipping to the screen
        // behind an open window.
        const std::set<GameObject*> reached = tabRound();
        for (GameObject* c : pressableUnder(root))
            EXPECT_TRUE(reached.count(c)) << where << ": Tab never reaches " << path(c);
        for (GameObject* c : reached)
            EXPECT_TRUE(c && pressableUnder(root).count(c)) << where << ": Tab left the window for " << path(c);
    }
    // The screenshot's colour at a logical point.
    std::array<int, 3> pixel(const Screenshot& shot, Vec2 logical) {
        // The window position is used directly as the index into the screenshot, so the point must
        // lie on the screen and the shot must have the window's own size.
        const Vec2 w = window->toWindow(logical);
        const std::uint8_t* px = &shot.rgba[(static_cast<std::size_t>(w.y) * shot.width + static_cast<std::size_t>(w.x)) * 4];
        return {px[0], px[1], px[2]};
    }

    // A quick two-player match against a bot, started with the keyboard from the menu.
    void startMatchWithKeys() {
        ASSERT_TRUE(tabToAndEnter("MenuScene/MenuCanvas/TwoPlayerButton"));
        world.advance(1.0);
        ASSERT_TRUE(tabToAndEnter("MenuScene/GameConfiguration/Panel/StartButton"));
        ASSERT_TRUE(world.runUntil([&] { return p->scene() == kGameSceneName; }, 20));
        // The scene can be current before its controller is found or the players are ready, so
        // both are waited for before a caller touches the match.
        ASSERT_TRUE(world.runUntil([&] {
            auto* gui = findGameGUIController(engine());
            return gui && gui->AllPlayersReady;
        }, 20));
    }
};

TEST_F(WindowPlayer, TabReachesEveryButtonOfTheMenuAndItsWindowsEscapeClosesThem) {
    SetUpPlayer();
    if (!window) return;
    GameObject& canvas = *engine().find("MenuScene/MenuCanvas");
    expectTabReachesEvery(canvas, "menu");

    // The focus ring is drawn, in its light band, just outside the focused control.
    ASSERT_TRUE(tabToAndEnter("MenuScene/MenuCanvas/TopBar/SettingsButton"));
    auto settings = engine().find("MenuScene/SettingsWindow");
    ASSERT_TRUE(settings && settings->activeInHierarchy()) << "Enter on the focused Settings button opens the window";
    // Gives the window time to finish opening before its controls are visited.
    world.advance(1.0);
    expectTabReachesEvery(*settings, "settings");
    key(SDLK_TAB);
    auto ring = window->input().focusRing(engine());
    ASSERT_TRUE(ring);
    auto shot = window->capture();
    ASSERT_TRUE(shot);
    bool yellow = false;
    // Walks outward from the ring's left edge at half its height. In a window 360 wide two logical
    // units make one pixel, so steps of half a unit skip no pixel of the band.
    for (float dx = 1; dx <= 9; dx += 0.5f) {
        const auto band = pixel(*shot, {ring->left - dx, ring->top + ring->height / 2});
        // Yellow here means strong red and green with little blue.
        yellow = yellow || (band[0] > 200 && band[1] > 170 && band[2] < 90);
    }
    EXPECT_TRUE(yellow) << "a yellow ring just outside the focused control";

    // The new display choices are switches of the window, reached and flipped by the keyboard.
    auto* palette = engine().find("MenuScene/SettingsWindow/Panel/ColourBlindPalette")->getComponent<Toggle>();
    // The switch must start off, or the press below would turn it off and prove nothing.
    ASSERT_FALSE(palette->isOn());
    ASSERT_TRUE(tabToAndEnter("MenuScene/SettingsWindow/Panel/ColourBlindPalette"));
    EXPECT_TRUE(palette->isOn());
    // The choice must reach the stored preferences as well as the switch on screen.
    EXPECT_EQ(p->device->preferences().getInt(StaticStrings::SeatPaletteKey, 0), 1);
    ASSERT_TRUE(tabToAndEnter("MenuScene/SettingsWindow/Panel/LargeText"));
    EXPECT_FLOAT_EQ(engine().textScale(), kLargeTextScale);
    // The focus is still on the large text switch after Enter, so Space acts on that same control.
    key(SDLK_SPACE);
    EXPECT_FLOAT_EQ(engine().textScale(), 1.0f) << "Space flips the focused switch back";

    EXPECT_TRUE(key(SDLK_ESCAPE));
    world.advance(1.0);
    EXPECT_FALSE(settings->activeInHierarchy()) << "Escape closes the topmost window";

    // Every other window the menu opens: Tab stays inside it and reaches all its controls.
    for (const char* opener : {"ShopButton", "FriendsButton", "OfflineButton", "PrivateRoomButton"}) {
        ASSERT_TRUE(tabToAndEnter(std::string("MenuScene/MenuCanvas/") + opener));
        world.advance(1.0);
        GameObject* root = engine().find("MenuScene");
        // The opened window is found by what it shows: an active child of the scene, other than
        // the menu canvas, with something to press. If several match, the last one is taken.
        GameObject* top = nullptr;
        for (GameObject* c : root->children())
            if (c->activeInHierarchy() && c->name() != "MenuCanvas" && !pressableUnder(*c).empty()) top = c;
        ASSERT_TRUE(top) << opener << " opened nothing";
        SCOPED_TRACE(top->name());
        expectTabReachesEvery(*top, opener);
        EXPECT_TRUE(key(SDLK_ESCAPE)) << opener;
        world.advance(1.0);
        // Each window must be gone before the next opener is tried, since Tab stays inside an open
        // one and would not reach the menu's buttons.
        EXPECT_FALSE(top->activeInHierarchy()) << "Escape closes " << top->name();
    }
}

TEST_F(WindowPlayer, AWholeTurnWithTheKeyboardOnlyRollChooseMove) {
    SetUpPlayer();
    if (!window) return;
    startMatchWithKeys();
    auto* gui = findGameGUIController(engine());
    auto& me = *gui->playerObjects[static_cast<std::size_t>(gui->myIndex)];
    int moves = 0, rolls = 0;
    // Until a roll lights a pawn: Space rolls, the number key chooses, Enter moves.
    for (int turn = 0; turn < 40 && moves == 0; ++turn) {
        // Waits out the bot's turn, and the rest of the player's own after a roll that lit
        // nothing.
        ASSERT_TRUE(world.runUntil([&] { return me.dice->button->interactable(); }, 60)) << "no turn of mine came";
        ASSERT_TRUE(key(SDLK_SPACE)) << "Space rolls on my turn";
        ++rolls;
        // The die locks as soon as it is rolled, so a second Space cannot roll again in the same
        // turn.
        EXPECT_FALSE(me.dice->button->interactable());
        // Lets the roll finish before looking for lit pawns.
        world.advance(0.8);
        std::vector<LudoPawnController*> lit;
        for (auto& pawn : me.pawns)
            if (pawn && pawn->isHighlighted()) lit.push_back(pawn.get());
        // No legal choice came of this roll, so the loop waits for the next turn.
        if (lit.empty()) continue;
        const int choose = static_cast<int>(lit.size());  // the last lit pawn, by number
        // The digit key codes follow one another, so adding the count gives the right key. Digits
        // count lit pawns, not all pawns: with only the second and fourth lit, 2 chooses the
        // fourth.
        ASSERT_TRUE(key(SDLK_0 + choose));
        ASSERT_EQ(focused(), &lit.back()->gameObject()) << "the number key focuses that lit pawn";
        ASSERT_TRUE(window->input().focusRing(engine())) << "and its ring shows";
        // Positions are noted before Enter, in the same order as the lit pawns, so that each can
        // be compared with itself afterwards.
        std::vector<int> before;
        for (auto* pawn : lit) before.push_back(pawn->currentPosition);
        ASSERT_TRUE(key(SDLK_RETURN)) << "Enter moves the chosen pawn";
        world.advance(2.0);
        EXPECT_NE(lit.back()->currentPosition, before.back());
        // Stops one short of the end, because the last lit pawn is the one that was meant to move.
        for (std::size_t i = 0; i + 1 < lit.size(); ++i) EXPECT_EQ(lit[i]->currentPosition, before[i]) << "only the chosen pawn moved";
        ++moves;
    }
    EXPECT_EQ(moves, 1) << "no roll lit a pawn in " << rolls << " turns";
}

TEST_F(WindowPlayer, EverySeatShowsTheShapeOfItsColourOnItsPawnsInBothPalettes) {
    for (int palette : {0, 1}) {
        SCOPED_TRACE(palette ? "colour-blind palette" : "standard palette");
        // Each palette gets its own player, so the first round's stored choice cannot carry over.
        // The window is larger than usual to give the small marks more pixels.
        SetUpPlayer({{StaticStrings::SeatPaletteKey, palette}}, "shapes" + std::to_string(palette), 540, 960);
        if (!window) return;
        startMatchWithKeys();
        auto* gui = findGameGUIController(engine());
        auto* board = gui->ludoBoard->getComponent<Image>();
        EXPECT_EQ(board->picture(), boardPicture(static_cast<SeatPalette>(palette)));
        window->draw();
        auto shot = window->capture();
        ASSERT_TRUE(shot);
        std::set<std::string> shapesSeen;
        for (int s = 0; s < 4; ++s) {
            // A two-player match leaves two of the four seats empty.
            if (!gui->Players[s] || !gui->Players[s]->activeInHierarchy()) continue;
            // The dice background carries the seat's colour, so the hue is read from the screen's
            // own objects and not assumed from the seat number.
            const Color tint = gui->diceBackgrounds[s]->color();
            // Which hue this seat has on this device, by its colour in the chosen palette.
            std::optional<SeatHue> hue;
            for (SeatHue h : {SeatHue::Yellow, SeatHue::Green, SeatHue::Red, SeatHue::Blue}) {
                const Rgb8 c = seatRgb(h, static_cast<SeatPalette>(palette));
                // The tint runs from 0 to 1 and the palette from 0 to 255. A tint of 0.784 becomes
                // 199.92 and matches a palette value of 200; the tolerance absorbs such rounding.
                if (std::abs(c.r - tint.r * 255) < 2 && std::abs(c.g - tint.g * 255) < 2 && std::abs(c.b - tint.b * 255) < 2) hue = h;
            }
            ASSERT_TRUE(hue) << "seat " << s << " is tinted outside the palette";
            const SeatShape shape = shapeOf(*hue);
            for (auto& pawnObject : gui->PlayersPawns[s].objectsArray) {
                GameObject* mark = pawnObject->findChild(kShapeMarkObject);
                ASSERT_TRUE(mark);
                EXPECT_EQ(mark->getComponent<Image>()->picture(), shapePicture(shape));
                // What the window drew there: the white of the mark, compared with each
                // shape's own picture on a grid over the mark.
                auto centre = window->centreOf(*mark);
                ASSERT_TRUE(centre);
                // Below any possible score, so the first candidate is taken even if it agrees
                // nowhere.
                int bestScore = -1;
                SeatShape best = SeatShape::Circle;
                for (SeatShape candidate : {SeatShape::Circle, SeatShape::Square, SeatShape::Triangle, SeatShape::Diamond}) {
                    const Picture pic = drawPicture(shapePicture(candidate), 1).picture;
                    int score = 0;
                    // Nine by nine samples, so a shape scores from 0 to 81.
                    for (int gy = -4; gy <= 4; ++gy)
                        for (int gx = -4; gx <= 4; ++gx) {
                            // Samples run from 0.1 to 0.9 of the picture. Each step of 0.1 is
                            // paired with 2 logical units on screen, which lines up for a mark 20
                            // units across; a change to the mark's size needs a change here.
                            const float fx = 0.5f + gx * 0.1f, fy = 0.5f + gy * 0.1f;
                            const std::uint8_t* px = &pic.rgba[(static_cast<std::size_t>(fy * (pic.height - 1)) * pic.width +
                                                                static_cast<std::size_t>(fx * (pic.width - 1))) * 4];
                            const bool white = px[3] > 128 && px[0] > 200 && px[1] > 200 && px[2] > 200;
                            const auto seen = pixel(*shot, {centre->x + gx * 2.0f, centre->y + gy * 2.0f});
                            const bool drawnWhite = seen[0] > 200 && seen[1] > 200 && seen[2] > 200;
                            // Agreement counts for white and for not white alike, so a shape
                            // cannot win just by covering more of the grid.
                            score += white == drawnWhite;
                        }
                    // Only a strictly better score replaces the best, so a tie goes to the earlier
                    // candidate.
                    if (score > bestScore) bestScore = score, best = candidate;
                }
                EXPECT_EQ(best, shape) << "seat " << s << " pawn " << pawnObject->name();
            }
            GameObject* badge = gui->seatShapes[s].objectsArray.at(0).get();
            EXPECT_EQ(badge->getComponent<Image>()->picture(), shapePicture(shape)) << "the seat frame shows it too";
            ASSERT_EQ(gui->seatSquares[s].size(), 6u) << "a start square and five home column squares";
            for (auto& square : gui->seatSquares[s]) {
                GameObject* mark = square->gameObject().findChild(kShapeMarkObject);
                ASSERT_TRUE(mark && mark->activeInHierarchy());
                EXPECT_EQ(mark->getComponent<Image>()->picture(), shapePicture(shape)) << "and its start and home squares";
            }
            shapesSeen.insert(shapePicture(shape));
        }
        // Collected by picture name, so two seats sharing a shape would leave only one entry.
        EXPECT_EQ(shapesSeen.size(), 2u) << "two players, two colours, two shapes";
        // The window goes before the player is stopped, since it refers to that player's device.
        // It also leaves the pointer null for the check in the next round.
        window.reset();
        world.stop(*p);
    }
}

// Draws the scene at normal and at large text: at large text no text leaves its box (nor the
// screen, for a label sized by its text), no text is drawn smaller than at normal size, and
// texts with room to grow do.
void expectLargeTextFits(Window& window, Engine& engine, const std::string& where) {
    SCOPED_TRACE(where);
    // The normal drawing is the baseline, so it has to come first. The scale is left at large on
    // return, which is what later scenes are opened with.
    engine.setTextScale(1.0f);
    window.draw();
    std::map<const GameObject*, int> normal;
    for (const auto& t : window.drawnTexts()) normal[t.object] = t.pixelSize;
    engine.setTextScale(kLargeTextScale);
    window.draw();
    // The two opposite corners of the logical screen, in output pixels. They bound texts without a
    // box and give the scale for the slack below.
    const Vec2 output = window.toWindow({720, 1280}), origin = window.toWindow({0, 0});
    int grown = 0, compared = 0;
    for (const auto& t : window.drawnTexts()) {
        const std::string name = t.object->parent() ? t.object->parent()->name() + "/" + t.object->name() : t.object->name();
        // Texts land on whole output pixels: up to a pixel and a half past the box's edge.
        const float slack = 1.5f * 720 / (output.x - origin.x);
        // A text may shrink to fit its box, but not below the smallest allowed size.
        EXPECT_TRUE(t.fits) << name << " fits its box only squeezed past the smallest text size";
        if (t.sizedX) {
            // The slack is in logical units: in a window 360 wide, one and a half pixels come to
            // 1.5 * 720 / 360 = 3 units.
            EXPECT_GE(t.drawn.left, t.box.left - slack) << name;
            EXPECT_LE(t.drawn.left + t.drawn.width, t.box.left + t.box.width + slack) << name;
        }
        if (t.sizedY) {
            EXPECT_GE(t.drawn.top, t.box.top - slack) << name;
            EXPECT_LE(t.drawn.top + t.drawn.height, t.box.top + t.box.height + slack) << name;
        }
        // Without a width of its own a text has no box to be held to, so its drawn extent is
        // compared with the screen, here in output pixels.
        if (!t.sizedX) {
            EXPECT_GE(t.outputMin.x, origin.x - 1) << name << " runs off the screen";
            EXPECT_LE(t.outputMax.x, output.x + 1) << name << " runs off the screen";
        }
        // Only texts drawn at both scales can be compared; one that appears in the second drawing
        // alone is passed over.
        if (auto it = normal.find(t.object); it != normal.end() && it->second > 0) {
            ++compared;
            // Counts growth of at least 15 percent without fractions: from 20 pixels, 23 counts
            // because 2300 reaches 2300, while 22 does not.
            grown += t.pixelSize * 100 >= it->second * 115;
            // One pixel of shrinkage is allowed for rounding.
            EXPECT_GE(t.pixelSize, it->second - 1) << name << " is smaller at large text than at normal";
        }
    }
    // Without a single compared text, the size checks above would pass without having looked at
    // anything.
    EXPECT_GT(compared, 0);
    EXPECT_GT(grown, 0) << "large text is larger somewhere";
}

TEST_F(WindowPlayer, LargeTextFitsItsBoxInEveryScene) {
    // Chosen before the first screen: the login scene already draws large.
    p = &world.start("large");
    p->device->preferences().setInt(StaticStrings::TextSizeKey, 1);
    // Lets the device take up the new preference before the scale is read.
    world.advance(0.5);
    EXPECT_FLOAT_EQ(engine().textScale(), kLargeTextScale);
    WindowOptions o;
    o.width = 360;
    o.height = 640;
    o.software = true;
    o.sound = false;
    o.installServices = false;
    window = std::make_unique<Window>(*p->device, o);
    if (!window->ok()) GTEST_SKIP() << "no display: " << window->error();
    expectLargeTextFits(*window, engine(), "login");
    ASSERT_TRUE(p->press("LoginScene/LoginCanvas/GuestLoginButton"));
    ASSERT_TRUE(world.runUntil([&] { return p->scene() == "MenuScene"; }, 10));
    world.advance(0.5);
    expectLargeTextFits(*window, engine(), "menu");
    for (const char* opener : {"TopBar/SettingsButton", "TopBar/ChangeNameButton", "ShopButton", "FriendsButton",
                               "OfflineButton", "TwoPlayerButton"}) {
        ASSERT_TRUE(p->press(std::string("MenuScene/MenuCanvas/") + opener));
        world.advance(1.0);
        expectLargeTextFits(*window, engine(), opener);
        // Closes what was opened, so that the next press finds the menu in front again.
        goBack(engine());
        world.advance(1.0);
    }
    // The loop has closed this panel, so it is opened once more to start a match from it.
    ASSERT_TRUE(p->press("MenuScene/MenuCanvas/TwoPlayerButton"));
    world.advance(1.0);
    ASSERT_TRUE(p->press(kConfigPanel + "StartButton"));
    // A short wait on purpose: the matchmaking screen has to be measured before the match replaces
    // it.
    world.advance(0.5);
    expectLargeTextFits(*window, engine(), "matchmaking");
    ASSERT_TRUE(world.runUntil([&] { return p->scene() == kGameSceneName; }, 20));
    world.advance(3);
    expectLargeTextFits(*window, engine(), "match");
    // Chat is measured last, on top of the running match.
    findGameGUIController(engine())->ShowHideChatWindow();
    world.advance(0.5);
    expectLargeTextFits(*window, engine(), "chat");
}

}  // namespace
}  // namespace ludo::sdl
