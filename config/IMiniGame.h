// The contract through which the match controller drives the rules controller of a match.
#pragma once

namespace ludo {

class IMiniGame {
public:
    virtual ~IMiniGame() = default;
    // Start of the local player's turn.
    virtual void setMyTurn() = 0;
    // The local player's turn has ended and another player's turn starts.
    virtual void setOpponentTurn() = 0;
    // Not supported by this game: refuses with a not-implemented failure.
    virtual void CheckShot() = 0;
    // Start (first) or continuation of a bot's turn.
    virtual void BotTurn(bool first) = 0;
};

}  // namespace ludo
