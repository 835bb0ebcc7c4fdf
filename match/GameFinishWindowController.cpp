// Finish window.
#include "match/GameFinishWindowController.h"

#include <cmath>

#include "config/GameManager.h"
#include "config/PlayerObject.h"
#include "platform/DeviceServices.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

// Fills the window that ends a match. showWindow hides the rows through start, sets prizes and
// room code, then gives one row to each finished player and after them to the others. It then
// places the prizes and works out the local player's title and coins. The row index ties the
// parallel lists together, and each access checks the list's size, so a scene may supply shorter
// lists.
void GameFinishWindowController::start() {
    if (started_) return;
    started_ = true;
    for (auto& row : AvatarsMain)
        if (row) row->setActive(false);
}

void GameFinishWindowController::fillRow(std::size_t row, const PlayerObject& player,
                                         const std::string& localId) {
    // A player beyond the rows the scene offers is left out.
    if (row >= AvatarsMain.size()) return;
    if (AvatarsMain[row]) AvatarsMain[row]->setActive(true);
    if (row < AvatarsImage.size() && AvatarsImage[row] && !player.avatar.empty())
        AvatarsImage[row]->setPicture(player.avatar);
    if (row < Names.size() && Names[row]) Names[row]->setText(player.name);
    if (row < Ids.size() && Ids[row]) {
        // Kept for who reads the rows, never shown: the id belongs in the player information
        // window, and a bot's would give it away.
        Ids[row]->setText(player.id);
    }
    // Set for each filled row, on or off, so the highlight follows the local id.
    if (row < Backgrounds.size() && Backgrounds[row])
        Backgrounds[row]->setActive(player.id == localId);
}

void GameFinishWindowController::showWindow(
    const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int firstPlacePrize,
    int secondPlacePrize, const std::string& localId) {
    // Rows are hidden when the window first starts; showing it before its first frame must not
    // have them hidden again afterwards.
    start();
    if (secondPlacePrize == 0 && PrizeMainObjects.size() > 1 && PrizeMainObjects[1])
        PrizeMainObjects[1]->setActive(false);
    if (!prizeText.empty() && prizeText[0]) prizeText[0]->setText(std::to_string(firstPlacePrize));
    if (prizeText.size() > 1 && prizeText[1]) prizeText[1]->setText(std::to_string(secondPlacePrize));
    const GameManager& gm = GameManager::Instance();
    const bool privateRoom = gm.type == MyGameType::Private && !gm.privateRoomID.empty();
    if (_roomCode) _roomCode->setText(privateRoom ? gm.privateRoomID : "");
    if (copyButton) copyButton->setActive(privateRoom);
    if (Window) Window->setActive(true);

    std::size_t row = 0;
    // An empty entry still uses up its row, so the players after it keep their places.
    for (const auto& p : playersFinished) {
        if (p) fillRow(row, *p, localId);
        ++row;
    }
    for (const auto& p : otherPlayers) {
        // The second row going to a player who has not finished means that nobody took second
        // place, so its prize is hidden.
        if (row == 1 && PrizeMainObjects.size() > 1 && PrizeMainObjects[1])
            PrizeMainObjects[1]->setActive(false);
        if (p) fillRow(row, *p, localId);
        // Two or more unfinished players have no order among themselves, so their place marks go.
        // A single one is last for certain and keeps his.
        if (otherPlayers.size() >= 2 && row < placeIndicators.size() && placeIndicators[row])
            placeIndicators[row]->setActive(false);
        ++row;
    }
    // Must follow the loops above, which may still hide the second prize.
    centrePrizes();

    // How the local player did: his place among everyone listed, and what it paid.
    int place = 0;
    // The place stays 0 when the local player is not among the finished, which outcomeText turns
    // into "GAME OVER".
    for (std::size_t i = 0; i < playersFinished.size(); ++i)
        if (playersFinished[i] && playersFinished[i]->id == localId) place = static_cast<int>(i) + 1;
    const int listed = static_cast<int>(playersFinished.size() + otherPlayers.size());
    if (Title) Title->setText(outcomeText(place, listed));
    const int won = place == 1 ? firstPlacePrize : place == 2 ? secondPlacePrize : 0;
    if (CoinsWon) CoinsWon->setText(won > 0 ? "Coins won: " + std::to_string(won) : "");
}

std::string GameFinishWindowController::outcomeText(int place, int players) {
    if (place == 1) return "YOU WON";
    if (place <= 0) return "GAME OVER";
    // Last place counts as lost: second of two gives "YOU LOST", second of four "YOU PLACED 2nd".
    // First place is tested earlier, so a player listed alone still wins.
    if (place >= players) return "YOU LOST";
    static const char* const ordinals[] = {"", "1st", "2nd", "3rd", "4th"};
    if (place < 5) return std::string("YOU PLACED ") + ordinals[place];
    return "YOU PLACED " + std::to_string(place) + "th";
}

void GameFinishWindowController::centrePrizes() {
    // A lone first prize sits in the middle; two share the width.
    const bool both = PrizeMainObjects.size() > 1 && PrizeMainObjects[1] && PrizeMainObjects[1]->activeSelf();
    if (!PrizeMainObjects.empty() && PrizeMainObjects[0]) {
        auto& t = PrizeMainObjects[0]->transform();
        // The absolute value keeps the first prize on the left whatever the sign of prizeSpread:
        // 140 puts the two at -140 and 140.
        t.position.x = both ? -std::abs(prizeSpread) : 0;
    }
    if (both) PrizeMainObjects[1]->transform().position.x = std::abs(prizeSpread);
}

void GameFinishWindowController::CopyToClipboard(const Text& text) {
    if (auto* clipboard = device().service<IClipboard>()) clipboard->setText(text.text());
}

std::vector<std::string> GameFinishWindowController::shownIds() const {
    std::vector<std::string> ids;
    // Hidden rows are skipped, so an index in the result need not be the row's index.
    for (std::size_t i = 0; i < AvatarsMain.size(); ++i) {
        if (AvatarsMain[i] && AvatarsMain[i]->activeSelf() && i < Ids.size() && Ids[i])
            ids.push_back(Ids[i]->text());
    }
    return ids;
}

}  // namespace ludo
