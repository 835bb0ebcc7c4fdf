// The window that closes a match: a title that tells the local player how he did, the coins he
// won, one row per place with avatar and name (the id is kept off screen), the local player's
// row highlighted, the prize amounts, and the players still in the match below the placed ones.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class Image;
class PlayerObject;
class Text;

class GameFinishWindowController : public Component {
public:
    Handle<GameObject> Window;
    Handle<Text> Title;            // "YOU WON", "YOU LOST", "YOU PLACED 2nd" or "GAME OVER"
    Handle<Text> CoinsWon;         // the local player's prize; empty without one
    std::vector<Handle<GameObject>> AvatarsMain;
    std::vector<Handle<Image>> AvatarsImage;
    std::vector<Handle<Text>> Names;
    std::vector<Handle<Text>> Ids;
    std::vector<Handle<GameObject>> Backgrounds;
    std::vector<Handle<GameObject>> PrizeMainObjects;
    std::vector<Handle<Text>> prizeText;
    std::vector<Handle<GameObject>> placeIndicators;
    Handle<Text> _roomCode;        // a private room's code; empty (and no copy button) otherwise
    Handle<GameObject> copyButton;
    float prizeSpread = 140;       // distance of each of two prizes from the middle

    void start() override;

    // localId is the local nick name, whose row is highlighted.
    void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                    int firstPlacePrize, int secondPlacePrize, const std::string& localId);

    // Copies the content of the given text to the clipboard.
    void CopyToClipboard(const Text& text);

    // Rows as shown, top to bottom, for tests and tools: the ids of the visible rows.
    std::vector<std::string> shownIds() const;

    // The title for the local player at `place` (1 = first; 0: not placed) of `players`.
    static std::string outcomeText(int place, int players);

private:
    void fillRow(std::size_t row, const PlayerObject& player, const std::string& localId);
    void centrePrizes();
    bool started_ = false;
};

}  // namespace ludo
