// Builds the board of the game scene from a layout: the square markers, the squares' art (a
// star on every protected square, start squares and home columns in their seat's colour, all
// read from the same layout the rules use), each seat's four pawns
// with their routes and base slots, each seat's die with its roll animation, the home locks, and
// the rules controller on "GameSpecific" wired to the dice and pawns. The match's scene builder
// calls it and then binds seats to players; tests call it to get a whole board.
#pragma once

#include <array>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "rules/BoardLayout.h"

namespace ludo {

class Engine;
class GameDiceController;
class GameObject;
class Image;
class LudoGameController;
class LudoPathObjectController;
class LudoPawnController;

struct BuiltBoard {
    Handle<GameObject> board;                                   // "Board", holds the rest
    Handle<LudoGameController> controller;                      // on "GameSpecific"
    std::vector<Handle<LudoPathObjectController>> squares;      // in layout order
    std::array<std::array<Handle<LudoPawnController>, 4>, 4> pawns;  // by seat, then pawn
    std::array<Handle<GameDiceController>, 4> dice;             // by seat; seat 0 is the local die
    std::array<Handle<GameObject>, 4> homeLocks;                // by seat, hidden
    // The squares drawn in a seat's colour (its start square, its home column), by seat: the
    // match tints them as it tints the seat's pawns.
    std::array<std::vector<Handle<Image>>, 4> seatSquares;
};

// Names of the scene objects, for code that finds them.
inline constexpr const char* kBoardObject = "Board";
inline constexpr const char* kRulesObject = "GameSpecific";
// Child of each pawn and of each start and home column square: its colour's shape.
inline constexpr const char* kShapeMarkObject = "Shape";
inline constexpr const char* kSquareArtObject = "SquareArt";  // under "Board"
// Pictures of the squares' art.
inline constexpr const char* kSafeSquarePicture = "square_safe";
inline constexpr const char* kStartSquarePicture = "square_start";
inline constexpr const char* kHomeSquarePicture = "square_home";
inline constexpr float kRollAnimationLength = 0.5f;

// Anchored position (centre of the portrait space, y up) of a layout point (top left, y down).
Vec2 anchoredFromLayout(LayoutPoint p);

// Defines "RollDiceAnimation" in the engine's clip library unless a layout did already.
void defineBoardAnimations(Engine& engine);

// gameGui: the object carrying the match controller (it may be set on the controller later).
BuiltBoard buildBoard(Engine& engine, const BoardLayout& layout = standardBoardLayout(),
                      GameObject* parent = nullptr, Handle<GameObject> gameGui = {});

}  // namespace ludo
