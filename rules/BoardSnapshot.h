// A compact reading of the board by player index, so devices (and tests, and the simulator) can
// compare boards: each pawn's position, joint, highlight and the pawns sharing its square in
// order, and each player's finished pawns and whether he may enter his home column. Seats differ
// between devices; player indexes and route positions do not.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ludo {

struct PawnSnapshot {
    int position = -1;
    bool joined = false;
    bool mainInJoint = false;
    bool highlighted = false;
    // (player index, pawn index) of every pawn in the list of the square this pawn stands in, in
    // list order; empty while in base or walking.
    std::vector<std::pair<int, int>> square;
};

struct PlayerSnapshot {
    std::array<PawnSnapshot, 4> pawns;
    int finishedPawns = 0;
    bool canEnterHome = false;
};

struct BoardSnapshot {
    std::vector<PlayerSnapshot> players;

    // Same board: everything but the highlights, which only the local player's device shows, and
    // the finished counts, which a device keeps only for the arrivals it played itself (its own
    // player's and the bots'); a remote player's arrivals show in his pawns' positions.
    bool sameBoardAs(const BoardSnapshot& other) const;
    std::string describe() const;
};

// The board of the current device's match (GameManager's player list).
BoardSnapshot takeBoardSnapshot();
// The same, into a snapshot whose storage is kept: for a reader that takes one every turn.
void takeBoardSnapshot(BoardSnapshot& into);

}  // namespace ludo
