// Match controller: finishes, placings, prizes, the end of the match and the finish window.
#include <map>
#include <string>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "match/DiceVerifyWindow.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/MatchEvents.h"
#include "match/MatchTexts.h"
#include "match/PlayerAvatarController.h"
#include "platform/DeviceServices.h"
#include "base/Log.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "rules/GameDiceController.h"

namespace ludo {

// The store's product page; the package id setting completes the link.
static constexpr const char* kStorePageAddress = "market://details?id=";

// Ends the game for whoever holds the turn. A bot's seat gives announce = false, so SetFinishGame
// raises no event for it and ends its turn by the local bot path. A cut-off player's seat played
// here gives me = false and announce = true.
void GameGUIController::FinishedGame() {
    const auto& current = GameManager::Instance().currentPlayer;
    if (!current) return;
    const int seat = GetPlayerPosition(current->id);
    SetFinishGame(current->id, current->id == localNick(), !current->isBot && seatPlayedHere(seat));
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i)
        if (playerObjects[i]->id == id) return i;
    return -1;
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) { SetFinishGame(id, me, me); }

// `me` decides whether our own state and prize are touched, `announce` whether this device raises
// the finish event and ends the turn. They differ when one device plays another person's seat.
void GameGUIController::SetFinishGame(const std::string& id, bool me, bool announce) {
    if (me && iFinished) return;
    const int p = GetPlayerPosition(id);
    if (p < 0) return;
    auto* frame = frameOf(p);
    // A player is placed once; a repeated finish (a second event, or the end-of-match path after
    // the event) must not place him again.
    if (frame && frame->finished && !me) return;
    log("SET FINISH");
    // Lowered before SendFinishTurn, which does nothing below two active players. With four
    // playing, 4 becomes 3 and the turn passes on; with two, 2 becomes 1, no turn end is sent, and
    // the check at the bottom closes the match.
    --ActivePlayersInRoom;
    playersFinished.push_back(playerObjects[p]);
    const int place = static_cast<int>(playersFinished.size());
    if (frame) {
        if (frame->Name) frame->Name->setText("");
        // Inactive but finished means placed, while inactive and not finished means he left.
        // handleNextPlayerTurn relies on that difference to accept the turn end that follows a
        // finish.
        frame->Active = false;
        frame->finished = true;
        if (place == 1 && frame->Crown) frame->Crown->setActive(true);
    }
    playerObjects[p]->isActive = false;
    if (playerObjects[p]->dice) playerObjects[p]->dice->gameObject().setActive(false);

    if (me || announce) {
        if (me) {
            if (auto* rt = realtime()) rt->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
            iFinished = true;
        }
        // The finish of a turn played here (ours, or a cut-off player's) is told by this device;
        // ours told by the device that played it for us still pays our prize here.
        if (announce) {
            // Raised before the turn end, so the other devices place the player first and then
            // move the turn on.
            raise(code(EnumPhoton::FinishedGame), events::encodeFinishedGame(id));
            log("set finish call finish turn");
            SendFinishTurn();
        }
        if (me) payPrize(place);
    } else {
        // A bot's finish advances the turn locally on this device. After another person's finish
        // the turn waits for his own turn-end event.
        const auto& current = GameManager::Instance().currentPlayer;
        if (current && current->isBot) SendFinishTurn();
    }
    if (frame) frame->showPlace(place);
    // Must come last, as it reads the lowered count and iFinished. It may re-enter this method
    // through StopAndFinishGame to place us as the last player.
    CheckPlayersIfShouldFinishGame();
}

void GameGUIController::payPrize(int place) {
    auto& gm = GameManager::Instance();
    if (gm.offlineMode) {
        if (place == 1 && WinSound) WinSound->play();
        return;
    }
    auto& data = gm.myPlayerData;
    auto earnings = [&]() {
        // A player record without this figure counts as 0, so a first prize still gets written.
        try {
            return data.GetTotalEarnings();
        } catch (const PlayerDataError&) {
            return 0;
        }
    };
    auto wins = [&](bool two) {
        try {
            return two ? data.GetTwoPlayerWins() : data.GetFourPlayerWins();
        } catch (const PlayerDataError&) {
            return 0;
        }
    };
    if (place == 1 && WinSound) WinSound->play();
    if (place != 1 && place != 2) return;
    auto coins = data.coinsFor("Prize");
    // With no coin balance to add to, nothing is written, neither earnings nor the win.
    if (!coins) return;
    if (place == 1) {
        // The update carries new totals, not differences: 500 coins and a prize of 200 are stored
        // as "700". Other game types than the two below add no win.
        UserDataChanges changes = {
            {std::string(MyPlayerData::CoinsKey), std::to_string(*coins + firstPlacePrize)},
            {std::string(MyPlayerData::TotalEarningsKey), std::to_string(earnings() + firstPlacePrize)}};
        if (gm.type == MyGameType::TwoPlayer)
            changes.push_back({std::string(MyPlayerData::TwoPlayerWinsKey), std::to_string(wins(true) + 1)});
        else if (gm.type == MyGameType::FourPlayer)
            changes.push_back({std::string(MyPlayerData::FourPlayerWinsKey), std::to_string(wins(false) + 1)});
        data.UpdateUserData(changes);
    } else if (place == 2) {
        data.UpdateUserData(
            {{std::string(MyPlayerData::CoinsKey), std::to_string(*coins + secondPlacePrize)},
             {std::string(MyPlayerData::TotalEarningsKey), std::to_string(earnings() + secondPlacePrize)}});
    }
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
    if (FinishWindowActive) return;
    const int n = ActivePlayersInRoom;
    // We are the last one playing, so we take the next free place without playing on.
    if (n == 1 && !iFinished) {
        StopAndFinishGame();
    } else if (n == 1) {
        // We are done and one opponent is left. A bot is placed at once; a person is waited for,
        // since his own device places him as last and his finish event brings the count here to 0.
        if (CheckIfOtherPlayerIsBot()) {
            AddBotToListOfWinners();
            StopAndFinishGame();
        }
    } else if (n <= 0) {
        StopAndFinishGame();
    } else if (iFinished && TIPButtonObject) {
        TIPButtonObject->setActive(true);
    }
}

bool GameGUIController::CheckIfOtherPlayerIsBot() {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        auto* frame = frameOf(i);
        if (playerObjects[i]->isBot && frame && frame->Active) {
            // Marked finished so the finish window does not list the bot a second time among the
            // others. Active stays true because AddBotToListOfWinners, called next, finds the bot
            // by it.
            frame->finished = true;
            return true;
        }
    }
    return false;
}

void GameGUIController::AddBotToListOfWinners() {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        auto* frame = frameOf(i);
        if (playerObjects[i]->isBot && frame && frame->Active) playersFinished.push_back(playerObjects[i]);
    }
}

void GameGUIController::StopAndFinishGame() {
    StopTimers();
    // Does nothing if we are already placed. Otherwise it places us, and its closing check can
    // open the window from inside this call; the call below then returns at once on
    // FinishWindowActive.
    SetFinishGame(myId, true);
    ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
    if (FinishWindowActive) return;
    // Set before anything else, as it also stops turn ends, bot turns and further finish checks.
    FinishWindowActive = true;
    // The match is over here; the service reveals its seed once it is over for everyone.
    if (auto* rt = realtime())
        if (auto* dice = rt->checkedDice()) dice->matchOver();
    std::vector<std::shared_ptr<PlayerObject>> others;
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        auto* frame = frameOf(i);
        if (frame && frame->Active && !frame->finished) others.push_back(playerObjects[i]);
    }
    if (GameFinishWindow)
        GameFinishWindow->showWindow(playersFinished, others, firstPlacePrize, secondPlacePrize, localNick());
}

void GameGUIController::ShowDiceCheck() {
    if (!diceVerifyWindow) return;
    dice::DrawRecord record;
    if (GameManager::Instance().offlineMode) {
        record.kind = "offline";
    } else if (auto* rt = realtime(); rt && rt->checkedDice()) {
        record = rt->checkedDice()->record();
    } else {
        record.kind = "unchecked";
        record.note = "this device does not play checked dice";
    }
    // Seats are account ids; the players' names are what people know.
    std::map<std::string, std::string> shownNames;
    for (const auto& p : playerObjects) shownNames[p->id] = p->name;
    diceVerifyWindow->showRecord(record, [&shownNames](const std::string& id) {
        auto it = shownNames.find(id);
        return it == shownNames.end() ? id : it->second;
    });
}

void GameGUIController::TIPButton() {
    if (TIPObject) TIPObject->setActive(!TIPObject->activeSelf());
}

void GameGUIController::ShareScreenShot() {
    auto* share = device().service<IShareSheet>();
    if (!share) return;
    std::optional<Screenshot> picture;
    // Without a capture service the picture stays empty and the text is shared alone.
    if (auto* capture = device().service<IScreenCapture>()) picture = capture->capture();
    share->share(texts::shareScreenShotText(StaticStrings::ShareScreenShotText, kStorePageAddress,
                                            StaticStrings::AndroidPackageName),
                 picture);
}

void GameGUIController::handleFinishedGame(const RealtimeEvent& event) {
    auto id = events::parseFinishedGame(event.payload);
    if (!id) {
        log("Ignored event 178: bad payload");
        return;
    }
    if (senderNick(event.sender) != *id) {
        log("Ignored event 178: sender is not " + *id);
        return;
    }
    // Never announced again from here. If the id is ours, another device played our seat to the
    // end, and this call still marks us finished and pays our prize.
    SetFinishGame(*id, *id == localNick(), false);
}

}  // namespace ludo
