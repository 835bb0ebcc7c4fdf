// The move rules of the board as pure functions: whether a pawn may move with a die value, how a
// bot rates a move, the sixes of a turn and the position in the shared bot schedule. They read
// the board only through a route query (counts, first pawns, protected flags by route index), so
// the pawn controller and small test fixtures can share them.
#pragma once

#include <concepts>
#include <cstddef>
#include <limits>
#include <span>
#include <string>

#include "base/Log.h"

namespace ludo {

// What the rules read of the squares along one pawn's route, by index into that route.
template <class R>
concept RouteQuery = requires(const R& r, int i, int player) {
    { r.routeLength() } -> std::convertible_to<int>;
    { r.pawnCount(i) } -> std::convertible_to<int>;
    { r.firstPawnInJoint(i) } -> std::convertible_to<bool>;
    { r.firstPawnPlayer(i) } -> std::convertible_to<int>;
    { r.holdsPlayer(i, player) } -> std::convertible_to<bool>;
    { r.isProtected(i) } -> std::convertible_to<bool>;
};

// The moving pawn as the rules see it.
struct MoverState {
    int player = 0;
    int position = -1;  // -1 in base, else index into the route
    bool inJoint = false;
};

// Whether the pawn may move `steps` squares. The order of the checks matters: a joint landing on
// an opponent's joint is decided before any blockade in passing is looked at. `quiet` leaves out
// the diagnostic lines, for scans of the whole board that are not a player's move.
template <RouteQuery R>
bool canMoveBySteps(const R& route, const MoverState& pawn, int steps,
                    bool needToKillOpponentToEnterHome, bool canEnterHome, bool quiet = false) {
    // A move is checked for every pawn at every roll: the lines are made only to be heard.
    const bool heard = !quiet && logHeard();
    auto say = [heard](auto&& line) {
        if (heard) log(line());
    };
    if (pawn.position < 0) return steps == 6;
    if (pawn.inJoint) {
        if (steps % 2 != 0) return false;
        steps /= 2;
    }
    const int length = route.routeLength();
    const int dest = pawn.position + steps;
    if (dest < length) {
        const int count = route.pawnCount(dest);
        say([&] { return "pawns count on destination: " + std::to_string(count); });
        if (count == 2 && route.firstPawnInJoint(dest)) {
            say([] { return std::string_view("im inside"); });
            if (!pawn.inJoint) return false;
            if (route.firstPawnPlayer(dest) != pawn.player) {
                say([] { return std::string_view("return true"); });
                return true;
            }
            return false;
        }
    }
    for (int i = 1; i <= steps; ++i) {
        const int at = pawn.position + i;
        if (at >= length) continue;
        const int count = route.pawnCount(at);
        say([&] { return "check count: " + std::to_string(count); });
        if (count >= 2) {
            say([] { return std::string_view("more than 1"); });
            if (route.firstPawnInJoint(at)) {
                say([] { return std::string_view("blockade"); });
                return false;
            }
        }
    }
    if (pawn.position == length - 1) return false;
    if (dest > length - 1) return false;
    if (dest <= length - 7) return true;
    return !needToKillOpponentToEnterHome || canEnterHome;
}

// How much a bot wants this move; only asked for legal moves.
template <RouteQuery R>
int moveScore(const R& route, const MoverState& pawn, int steps, bool quickMode,
              bool playerCanEnterHome) {
    if (pawn.position < 0) return steps == 6 ? 300 : 0;
    if (quickMode && playerCanEnterHome) return 500;
    if (pawn.inJoint) steps /= 2;
    const int length = route.routeLength();
    const int dest = pawn.position + steps;
    // An illegal move has no destination to rate; callers only score legal pawns.
    if (dest >= length) return 0;
    if (dest == length - 1) return 1000;
    const bool fromProtected = route.isProtected(pawn.position);
    if (!fromProtected && route.isProtected(dest)) return 400;
    if (route.holdsPlayer(dest, pawn.player)) return 700;
    if (route.pawnCount(dest) > 0) return 500;
    if (fromProtected) return -100;
    return 0;
}

// Index of the first highest score: a later pawn wins only with a strictly higher score.
inline int firstBestIndex(std::span<const int> scores) {
    int best = -1;
    int bestScore = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (best < 0 || scores[i] > bestScore) {
            best = static_cast<int>(i);
            bestScore = scores[i];
        }
    }
    return best;
}

// Entry of the shared bot schedule used at the given counter; -1 for an empty schedule.
inline int botScheduleIndex(int botCounter, std::size_t entries) {
    if (entries == 0) return -1;
    return static_cast<int>((static_cast<std::size_t>(botCounter) + 1) % entries);
}

// What a rolled value does to the sixes of the turn.
enum class SixesOutcome { Evaluate, ThirdSix };

// Counts consecutive sixes; the third six of a turn moves nothing and passes the turn.
inline SixesOutcome countSixes(int value, int& sixStepsCount, bool& nextShotPossible) {
    if (value == 6) {
        nextShotPossible = true;
        ++sixStepsCount;
        if (sixStepsCount >= 3) {
            nextShotPossible = false;
            return SixesOutcome::ThirdSix;
        }
        return SixesOutcome::Evaluate;
    }
    sixStepsCount = 0;
    nextShotPossible = false;
    return SixesOutcome::Evaluate;
}

// Pawns sharing one square are laid out side by side, 20 units wide in total, smaller the more
// there are.
inline float sharingSpacing(int count) { return 20.0f / static_cast<float>(count); }
inline float sharingScale(int count) { return 1.05f - 0.05f * static_cast<float>(count); }
inline float sharingOffset(int slot, int count) {
    const float n = static_cast<float>(count);
    return sharingSpacing(count) * (static_cast<float>(slot) - (n - 1.0f) / 2.0f);
}

}  // namespace ludo
