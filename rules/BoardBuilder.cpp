// The board's scene objects, made from the layout.
#include "rules/BoardBuilder.h"

#include <string>

#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/KeyboardShortcut.h"
#include "platform/SeatLook.h"
#include "rules/DiceController2.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"

namespace ludo {
namespace {

// Turns a BoardLayout into scene objects: the squares' pictures, one marker per square, the rules
// controller, then each seat's lock, die and pawns. Positions, routes and flags flow from the
// layout through small helpers into components, and handles to the results are gathered in the
// returned BuiltBoard. The order of creation matters twice: markers, controller and die must exist
// before the pawns that refer to them, and later siblings are meant to cover earlier ones.
constexpr float kWidth = 720.0f;
constexpr float kHeight = 1280.0f;

// Positions are relative to the parent. Containers such as "Squares" and "Pawns" take the default
// zero position, so coordinates from anchoredFromLayout mean the same inside them as directly
// under the board.
GameObject& child(GameObject& parent, std::string name, Vec2 position = {}) {
    auto& o = parent.createChild(std::move(name));
    o.transform().position = position;
    return o;
}

GameObject& picture(GameObject& parent, std::string name, std::string pictureName, bool shown) {
    auto& o = child(parent, std::move(name));
    o.addComponent<Image>(std::move(pictureName));
    o.setActive(shown);
    return o;
}

// Each clip gets a child object of its own, which lets one pawn carry three separate sources.
Handle<AudioSource> sound(GameObject& parent, std::string name, std::string clip) {
    auto& o = child(parent, std::move(name));
    return Handle<AudioSource>(&o.addComponent<AudioSource>(std::move(clip)));
}

}  // namespace

// Shifts the origin by half the space and flips y. Seat 0's start square in the standard layout
// lies at (314, 916) and becomes (314 - 360, 640 - 916) = (-46, -276); the board's centre (360,
// 640) becomes (0, 0).
Vec2 anchoredFromLayout(LayoutPoint p) { return Vec2{p.x - kWidth / 2, kHeight / 2 - p.y}; }

void defineBoardAnimations(Engine& engine) {
    // Keeps a clip that is already defined, and makes repeated calls harmless when several boards
    // are built in one engine.
    if (engine.animations().find(DiceController2::kRollClip)) return;
    AnimationClip clip;
    clip.name = DiceController2::kRollClip;
    clip.length = kRollAnimationLength;
    clip.tracks.push_back({ClipTrack::Property::Rotation, 0.0f, 360.0f, Ease::OutQuad});
    engine.animations().define(std::move(clip));
}

// Expects each route entry to be a valid index into layout.squares; the entries are used
// unchecked. The board and the rules object become siblings under parent.
BuiltBoard buildBoard(Engine& engine, const BoardLayout& layout, GameObject* parent,
                      Handle<GameObject> gameGui) {
    defineBoardAnimations(engine);
    BuiltBoard out;
    auto& board = engine.createObject(kBoardObject, parent);
    board.transform().size = Vec2{kWidth, kHeight};
    out.board = board.handle();

    // The squares' art, under the markers and the pawns. Which square is whose start and which
    // form a home column comes from the routes; which carry a star from the protected flags.
    auto& art = child(board, kSquareArtObject);
    // Seat that colours each square, or -1 for none. Start squares and home columns get an owner;
    // the rest of the track is shared and stays at -1.
    std::vector<int> owner(layout.squares.size(), -1);
    std::vector<bool> start(layout.squares.size(), false), lastOfRoute(layout.squares.size(), false);
    for (int seat = 0; seat < BoardLayout::kSeats; ++seat) {
        const auto& route = layout.routes[seat];
        start[route[0]] = true;
        owner[route[0]] = seat;
        for (int i = BoardLayout::kRouteLength - BoardLayout::kHomeColumn; i < BoardLayout::kRouteLength; ++i) owner[route[i]] = seat;
        lastOfRoute[route[BoardLayout::kRouteLength - 1]] = true;
    }
    for (std::size_t i = 0; i < layout.squares.size(); ++i) {
        const auto& place = layout.squares[i];
        // The home square itself is the centre's triangle, drawn by the board picture.
        if (lastOfRoute[i]) continue;
        // The order of the tests decides: Square0 is start, owned and protected at once and must
        // get the start picture, so start comes first. Home0_0 is owned but no start, so it gets
        // the home picture. A plain track square gets nullptr and no art at all.
        const char* name = start[i] ? kStartSquarePicture : owner[i] >= 0 ? kHomeSquarePicture
                           : place.isProtectedPlace ? kSafeSquarePicture : nullptr;
        if (!name) continue;
        auto& o = child(art, place.name, anchoredFromLayout(place.position));
        o.transform().size = Vec2{layout.cellSize, layout.cellSize};
        auto& image = o.addComponent<Image>(name);
        if (owner[i] >= 0) {
            const LayoutColour c = layout.seatColours[owner[i]];
            // The layout's channels run from 0 to 255, the image's from 0 to 1: seat 0's (255,
            // 163, 0) becomes about (1, 0.64, 0), fully opaque.
            image.setColor({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1});
            // In the standard layout each seat collects six images: its start square and the five
            // home column squares before the home square, which was skipped above.
            out.seatSquares[owner[i]].emplace_back(&image);
            // The colour's shape on the square (over the start square's star); the match sets it
            // with the colour.
            auto& mark = picture(o, kShapeMarkObject, shapePicture(shapeOf(hueOfBoardSeat(owner[i]))), true);
            // With 46-unit cells the mark is about 19 units wide on a start square, where it
            // shares the space with the star, and 23 on a home column square.
            const float side = layout.cellSize * (start[i] ? 0.42f : 0.5f);
            mark.transform().size = Vec2{side, side};
        }
    }

    auto& squares = child(board, "Squares");
    // Unlike the art, this loop skips nothing, home squares included. That keeps out.squares[i]
    // the marker of layout.squares[i], which the pawns' routes rely on below.
    for (const auto& place : layout.squares) {
        auto& o = child(squares, place.name, anchoredFromLayout(place.position));
        o.addComponent<Image>(place.isProtectedPlace ? "square_protected" : "square");
        auto& marker = o.addComponent<LudoPathObjectController>();
        marker.isProtectedPlace = place.isProtectedPlace;
        out.squares.emplace_back(&marker);
    }

    auto& rules = engine.createObject(kRulesObject, parent);
    auto& controller = rules.addComponent<LudoGameController>();
    controller.GameGui = gameGui;
    out.controller = Handle<LudoGameController>(&controller);

    auto& pawnsRoot = child(board, "Pawns");
    auto& diceRoot = child(board, "Dice");
    for (int seat = 0; seat < BoardLayout::kSeats; ++seat) {
        const std::string s = std::to_string(seat);
        // The lock stands in the mouth of the seat's home column, where the pawns would enter.
        const LayoutPoint mouth = layout.squares[layout.routes[seat][BoardLayout::kRouteLength - BoardLayout::kHomeColumn]].position;
        // Starts hidden. For seat 0 the mouth is Home0_0, so its lock stands at (0, -276) in the
        // standard layout.
        auto& lock = picture(board, "HomeLock" + s, "home_lock", false);
        lock.transform().position = anchoredFromLayout(mouth);
        lock.transform().size = Vec2{layout.cellSize * 0.9f, layout.cellSize * 0.9f};
        out.homeLocks[seat] = lock.handle();

        auto& dieObject = child(diceRoot, "Dice" + s, anchoredFromLayout(layout.dicePositions[seat]));
        dieObject.addComponent<Image>("dice_background");
        dieObject.addComponent<AudioSource>("dice_roll");
        auto& dieButton = dieObject.addComponent<Button>();
        // Space and Enter roll while the die can be rolled (only the local one ever can).
        if (seat == 0) dieObject.addComponent<KeyboardShortcut>(KeyboardShortcut::Role::Default);
        // The die gets the rules object and the controller on it as two separate handles, so both
        // must already exist here.
        auto& die = dieObject.addComponent<GameDiceController>();
        die.isMyDice = seat == 0;
        die.button = Handle<Button>(&dieButton);
        die.LudoController = rules.handle();
        die.controller = out.controller;
        // Index and face differ by one: entry 0 is "dice_1", entry 5 is "dice_6".
        for (int v = 0; v < 6; ++v) die.diceValueSprites[v] = "dice_" + std::to_string(v + 1);
        die.diceValueObject = picture(dieObject, "DiceValue", "dice_1", true).handle();
        // The rolling picture has its own child, inactive until a roll needs it. The links go both
        // ways: mainDice leads from the animation to the die, diceAnim from the die to the
        // animation.
        auto& anim = child(dieObject, "DiceAnim");
        anim.addComponent<Image>("dice_rolling");
        anim.addComponent<Animator>();
        anim.addComponent<DiceController2>().mainDice = Handle<GameDiceController>(&die);
        anim.setActive(false);
        die.diceAnim = anim.handle();
        die.arrowObject = picture(dieObject, "Arrow", "dice_arrow", false).handle();
        // With the cover shown and the arrow hidden, each die starts out looking unavailable, the
        // local one too.
        die.notInteractable = picture(dieObject, "NotInteractable", "dice_cover", true).handle();
        out.dice[seat] = Handle<GameDiceController>(&die);
        controller.dice[seat] = out.dice[seat];

        // A reference, so the push_back below fills the controller's own list. Seats count from 0
        // but the lists from 1: seat 0 fills Pawns1, seat 3 fills Pawns4.
        auto& seatPawns = seat == 0 ? controller.Pawns1 : seat == 1 ? controller.Pawns2
                          : seat == 2 ? controller.Pawns3 : controller.Pawns4;
        for (int p = 0; p < BoardLayout::kPawnsPerSeat; ++p) {
            auto& o = child(pawnsRoot, "Pawn" + s + "_" + std::to_string(p),
                            anchoredFromLayout(layout.baseSlots[seat][p]));
            o.addComponent<Button>();
            // The number keys choose among the lit pawns in pawn order.
            o.addComponent<KeyboardShortcut>(KeyboardShortcut::Role::Numbered, p);
            auto& pawn = o.addComponent<LudoPawnController>();
            pawn.index = p;
            pawn.playerIndex = seat;
            // Turns square indices into marker handles in walking order: seat 0's path begins at
            // Square0 and ends at Home0_5. Pawns of different seats share the same marker object
            // wherever their routes overlap.
            for (int entry : layout.routes[seat]) pawn.path.push_back(out.squares[entry]);
            pawn.singlePathSpeed = layout.singlePathSpeed;
            pawn.MoveToStartPositionSpeed = layout.moveToStartPositionSpeed;
            // The highlight first, so the lit pawn stands on it instead of being covered by it.
            pawn.highlight = picture(o, "Highlight", "pawn_highlight", false).handle();
            // The single and the double picture are alternatives for the same pawn; it starts as a
            // single one.
            pawn.pawnTop = picture(o, "PawnTop", "pawn_" + s, true).handle();
            pawn.pawnTopMultiple = picture(o, "PawnTopMultiple", "pawn_double_" + s, false).handle();
            // The seat colour's shape on the pawn's body; the match sets it with the colour.
            auto& shape = picture(o, kShapeMarkObject, shapePicture(shapeOf(hueOfBoardSeat(seat))), true);
            shape.transform().position = {0, -8};
            shape.transform().size = {20, 20};
            pawn.sound.push_back(sound(o, "StepSound", "pawn_step"));
            pawn.killedPawnSound = sound(o, "KilledSound", "pawn_killed");
            pawn.inHomeSound = sound(o, "HomeSound", "pawn_home");
            pawn.ludoController = out.controller;
            pawn.dice = out.dice[seat];
            out.pawns[seat][p] = Handle<LudoPawnController>(&pawn);
            // The controller's list and out.pawns hold the same handles in the same order, so
            // position p in either is the pawn whose index is p.
            seatPawns.push_back(out.pawns[seat][p]);
        }
    }
    return out;
}

}  // namespace ludo
