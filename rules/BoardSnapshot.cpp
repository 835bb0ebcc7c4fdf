// Reading the board for comparison.
#include "rules/BoardSnapshot.h"

#include "config/GameManager.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"

namespace ludo {

// Copies the live match's players and pawns into plain values, which can then be compared field by
// field or printed as text. The filling overload does the reading, and this one hands it an empty
// snapshot. Comparing and printing use only the stored values, so they don't depend on later
// changes to the board.
BoardSnapshot takeBoardSnapshot() {
    BoardSnapshot out;
    takeBoardSnapshot(out);
    return out;
}

void takeBoardSnapshot(BoardSnapshot& out) {
    const auto& players = GameManager::Instance().playerObjects;
    out.players.resize(players.size());
    for (std::size_t p = 0; p < players.size(); ++p) {
        // Back to a fresh reading, keeping only the lists' storage.
        PlayerSnapshot& ps = out.players[p];
        for (auto& s : ps.pawns) {
            // The list is moved out first because assigning a fresh PawnSnapshot would replace it
            // and lose its capacity.
            auto square = std::move(s.square);
            square.clear();
            s = PawnSnapshot{};
            s.square = std::move(square);
        }
        auto pawns = std::move(ps.pawns);
        ps = PlayerSnapshot{};
        ps.pawns = std::move(pawns);
        const auto& player = players[p];
        // This comes after the reset, so an empty seat reads as defaults (pawns at -1, nothing
        // finished) and not as the previous reading.
        if (!player) continue;
        ps.finishedPawns = player->finishedPawns;
        ps.canEnterHome = player->canEnterHome;
        for (std::size_t i = 0; i < player->pawns.size() && i < 4; ++i) {
            auto* pawn = player->pawns[i].get();
            if (!pawn) continue;
            auto& s = ps.pawns[i];
            s.position = pawn->currentPosition;
            s.joined = pawn->inJoint();
            s.mainInJoint = pawn->mainInJoint;
            s.highlighted = pawn->isHighlighted();
            // Position -1 or one past the route has no square to look up.
            if (pawn->currentPosition >= 0 && pawn->currentPosition < static_cast<int>(pawn->path.size()))
                if (auto* sq = pawn->path[static_cast<std::size_t>(pawn->currentPosition)].get();
                    sq && sq->contains(*pawn))
                    for (auto& h : sq->pawns)
                        if (h) s.square.emplace_back(h->playerIndex, h->index);
        }
    }
}

bool BoardSnapshot::sameBoardAs(const BoardSnapshot& o) const {
    if (players.size() != o.players.size()) return false;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto &a = players[i], &b = o.players[i];
        if (a.canEnterHome != b.canEnterHome) return false;
        for (std::size_t j = 0; j < 4; ++j) {
            // List order counts: (0,1),(1,2) differs from (1,2),(0,1).
            const auto &x = a.pawns[j], &y = b.pawns[j];
            if (x.position != y.position || x.joined != y.joined || x.mainInJoint != y.mainInJoint ||
                x.square != y.square)
                return false;
        }
    }
    return true;
}

std::string BoardSnapshot::describe() const {
    std::string s;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& p = players[i];
        s += "player " + std::to_string(i) + ": finished " + std::to_string(p.finishedPawns) +
             (p.canEnterHome ? ", may enter home" : "") + ";";
        for (const auto& pawn : p.pawns) {
            s += " " + std::to_string(pawn.position);
            // Capital J marks the joint's main pawn, small j its partner.
            if (pawn.joined) s += pawn.mainInJoint ? "J" : "j";
            if (pawn.highlighted) s += "*";
            if (!pawn.square.empty()) {
                s += "[";
                for (auto [pl, pw] : pawn.square) s += std::to_string(pl) + "." + std::to_string(pw) + " ";
                // Overwrites the last pair's trailing space: a main pawn at 5 sharing with its
                // partner gives " 5J[0.0 0.1]".
                s.back() = ']';
            }
        }
        s += "\n";
    }
    return s;
}

}  // namespace ludo
