// The pure decisions of match setup: the player order every device derives alike, where each
// player sits on this device, the board's orientation and seat colours, and the prizes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ludo::seating {

// Byte-wise (ordinal) comparison of player ids: <0, 0, >0. It depends on no locale or library
// version, so every device orders the same ids the same way ("_BOT0" sorts after digits and
// upper-case letters, before lower-case ones).
int compareIds(std::string_view a, std::string_view b);

// The repeated adjacent-swap pass of setup over the ids: returns the permutation applied, so the
// caller can reorder names and avatars with them (result[k] = old position of the k-th id).
std::vector<int> sortOrder(const std::vector<std::string>& ids);

bool isBotId(std::string_view id);

// seatOf[playerIndex] for a list of n players with the local player at myIndex (seat 0); the
// others follow round the board in player-index order. Every device must see the same start
// squares relative to each other, since moves are replayed as route positions: so a player sits
// as many quarter turns from the local player as his index is from the local index, counted
// round the four seats. In two-player matches the opponent sits opposite (the diagonal layout),
// or on the next seat when the diagonal is switched off; that layout alone is not symmetric and
// suits only matches where both devices agree to it.
std::vector<int> seatsByPlayerIndex(int myIndex, int playerCount, bool secondPlayerOnDiagonal);

// Seats no player uses on this device: their frames and pawns are hidden.
std::vector<int> unusedSeats(int myIndex, int playerCount, bool secondPlayerOnDiagonal);

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Colour&) const = default;
};

inline constexpr Colour colorRed{250, 12, 12, 255};
inline constexpr Colour colorBlue{0, 86, 255, 255};
inline constexpr Colour colorYellow{255, 163, 0, 255};
inline constexpr Colour colorGreen{8, 174, 30, 255};

struct Orientation {
    std::array<Colour, 4> seatColours;  // seat 0..3
    float boardRotation = 0;            // degrees about the axis out of the screen
};

// f drawn from 0..3 on each device: cosmetic only, never part of the shared state.
Orientation orientationFor(int f);

struct Prizes {
    int first = 0;
    int second = 0;
};

// By seated players (any already gone included): 2 -> 2x/0, 3 -> 2x/1x, 4 -> 3x/1x, else 1x/0.
Prizes prizesFor(int seatedPlayers, int fee);

}  // namespace ludo::seating
