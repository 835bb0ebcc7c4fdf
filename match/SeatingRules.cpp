// Player order, seats, orientation and prizes of a match.
#include "match/SeatingRules.h"

#include <algorithm>
#include <utility>

namespace ludo::seating {

int compareIds(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Plain char is signed on some platforms, where bytes above 127 would compare as negative
        // and the order would differ between devices.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // When one id is a prefix of the other, the shorter comes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : 1;
}

std::vector<int> sortOrder(const std::vector<std::string>& ids) {
    std::vector<int> order(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) order[i] = static_cast<int>(i);
    const std::size_t n = ids.size();
    for (std::size_t pass = 0; pass < n; ++pass) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Only indices move, never the ids. The strict > 0 leaves equal ids in their incoming
            // order. For c, a, b the first pass turns 0,1,2 into 1,0,2 and then 1,2,0.
            if (compareIds(ids[order[i]], ids[order[i + 1]]) > 0) std::swap(order[i], order[i + 1]);
        }
    }
    return order;
}

bool isBotId(std::string_view id) { return id.find("_BOT") != std::string_view::npos; }

std::vector<int> seatsByPlayerIndex(int myIndex, int playerCount, bool secondPlayerOnDiagonal) {
    if (playerCount <= 0) return {};
    std::vector<int> seats(playerCount, -1);
    // More players than seats leaves every entry at -1, so unusedSeats then reports all four
    // seats.
    if (playerCount > 4) return seats;
    if (myIndex < 0 || myIndex >= playerCount) myIndex = 0;
    for (int l = 0; l < playerCount; ++l) {
        const int b = (myIndex + l) % playerCount;
        if (playerCount == 2) {
            seats[b] = l == 0 ? 0 : (secondPlayerOnDiagonal ? 2 : 1);
        } else {
            // The difference can be negative, hence the added 4. With three players and myIndex 2,
            // players 0, 1 and 2 get seats 2, 3 and 0, leaving seat 1 empty; using l instead would
            // close that gap and break the shared layout.
            seats[b] = ((b - myIndex) % 4 + 4) % 4;
        }
    }
    return seats;
}

std::vector<int> unusedSeats(int myIndex, int playerCount, bool secondPlayerOnDiagonal) {
    auto used = seatsByPlayerIndex(myIndex, playerCount, secondPlayerOnDiagonal);
    std::vector<int> unused;
    for (int s = 0; s < 4; ++s) {
        if (std::find(used.begin(), used.end(), s) == used.end()) unused.push_back(s);
    }
    return unused;
}

Orientation orientationFor(int f) {
    // The colours run round the board; turning the board by -90 degrees moves them one seat on.
    static constexpr std::array<Colour, 4> ring = {colorYellow, colorGreen, colorRed, colorBlue};
    // Values outside 0..3 wrap, negative ones included: -1 becomes 3.
    f = ((f % 4) + 4) % 4;
    Orientation o;
    // For f = 1, seat 0 takes ring[3], blue, and seat 1 takes ring[0], yellow, matching a board
    // turned by -90 degrees.
    for (int s = 0; s < 4; ++s) o.seatColours[s] = ring[(s - f + 4) % 4];
    o.boardRotation = -90.0f * static_cast<float>(f);
    return o;
}

Prizes prizesFor(int seatedPlayers, int fee) {
    switch (seatedPlayers) {
        case 2: return {2 * fee, 0};
        case 3: return {2 * fee, fee};
        case 4: return {3 * fee, fee};
        default: return {fee, 0};
    }
}

}  // namespace ludo::seating
