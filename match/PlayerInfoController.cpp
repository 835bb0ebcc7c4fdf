// Player information window.
#include "match/PlayerInfoController.h"

#include "config/GameManager.h"
#include "config/PlayerObject.h"
#include "config/StaticStrings.h"
#include "match/MatchTexts.h"
#include "platform/Backend.h"
#include "platform/DeviceServices.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

void setText(const Handle<Text>& t, const std::string& value) {
    if (t) t->setText(value);
}

// A statistic of the record; nothing when the record or the key is unreadable.
template <class F>
std::optional<long long> stat(const MyPlayerData& data, F getter) {
    // Each statistic is read in its own try, so one unreadable key blanks that value alone;
    // exceptions of other types pass through.
    try {
        return static_cast<long long>(getter(data));
    } catch (const PlayerDataError&) {
        return std::nullopt;
    }
}

std::string shown(const std::optional<long long>& v) { return v ? std::to_string(*v) : "-"; }

std::string localPlayerId(Device& device) {
    // The account id wins when the backend is present and has one; otherwise the realtime nickname
    // stands in, and with neither service the id is empty.
    if (auto* backend = device.service<IBackend>(); backend && !backend->accountId().empty())
        return backend->accountId();
    if (auto* realtime = device.service<IRealtime>()) return realtime->nickName();
    return {};
}

}  // namespace

void PlayerInfoController::start() {
    // The show methods and FillData all call start() themselves, so the window may be filled
    // before the engine starts it; the flag makes the later calls harmless.
    if (started_) return;
    started_ = true;
    // This has to happen before FillData first replaces the picture, or another player's avatar
    // would become the fallback. A default set beforehand is kept.
    if (avatar && defaultAvatar.empty()) defaultAvatar = avatar->picture();
    if (!StaticStrings::isFourPlayerModeEnabled) {
        if (FourPlayerWinsValue) FourPlayerWinsValue->gameObject().setActive(false);
        if (FourPlayerWinsText) FourPlayerWinsText->setActive(false);
    }
}

void PlayerInfoController::ShowPlayerInfo(const std::string& avatarSprite, const std::string& name,
                                          const std::optional<MyPlayerData>& data,
                                          const std::string& playerId) {
    start();
    if (editProfileButton) editProfileButton->setActive(false);
    if (addFriendButton) addFriendButton->setActive(true);
    if (window) window->setActive(true);
    FillData(avatarSprite, name, data, playerId);
}

void PlayerInfoController::ShowPlayerInfo(int i) {
    start();
    index = i;
    if (window) window->setActive(true);
    auto& gm = GameManager::Instance();
    if (i == 0) {
        if (addFriendButton) addFriendButton->setActive(false);
        if (editProfileButton) editProfileButton->setActive(true);
        FillData(gm.avatarMy, gm.nameMy, gm.myPlayerData, localPlayerId(device()));
        return;
    }
    if (addFriendButton) addFriendButton->setActive(true);
    if (editProfileButton) editProfileButton->setActive(false);
    log("Player info " + std::to_string(i));
    // Index 0 has returned above, so list entry 0 is never read here. The range test must come
    // before the element access, and an empty entry ends the call too.
    if (i < 0 || i >= static_cast<int>(gm.playerObjects.size()) || !gm.playerObjects[i]) return;
    const auto& p = *gm.playerObjects[i];
    FillData(p.avatar, p.name, p.data, p.id);
}

void PlayerInfoController::FillData(const std::string& avatarSprite, const std::string& name,
                                    const std::optional<MyPlayerData>& data,
                                    const std::string& playerId) {
    start();
    if (avatar) avatar->setPicture(avatarSprite.empty() ? defaultAvatar : avatarSprite);
    setText(playername, name);
    setText(_userID, playerId);
    // CopyToClipboard reads the id back from this label, so it must hold the bare id with no
    // prefix or decoration.
    setText(_idText, playerId);
    const bool bot = PlayerObject::isBotId(playerId);
    if (_userID) _userID->gameObject().setActive(!bot);
    if (copyIdButton) copyIdButton->setActive(!bot);

    // All five start empty and stay so without a usable record; shown() then turns each into "-".
    std::optional<long long> earnings, played, coins, two, four;
    if (data && data->hasData()) {
        earnings = stat(*data, [](const MyPlayerData& d) { return d.GetTotalEarnings(); });
        played = stat(*data, [](const MyPlayerData& d) { return d.GetPlayedGamesCount(); });
        coins = stat(*data, [](const MyPlayerData& d) { return d.GetCoins(); });
        two = stat(*data, [](const MyPlayerData& d) { return d.GetTwoPlayerWins(); });
        four = stat(*data, [](const MyPlayerData& d) { return d.GetFourPlayerWins(); });
    }
    setText(TotalEarningsValue, shown(earnings));
    setText(GamesPlayedValue, shown(played));
    setText(CurrentMoneyValue, shown(coins));
    std::optional<long long> won;
    // The total needs both counts: 3 and 4 give 7, but if either is unreadable it stays empty and
    // shows "-" instead of a partial sum.
    if (two && four) won = *two + *four;
    setText(GamesWonValue, shown(won));
    // Unknown counts become 0 here, so the rate reads "0%" where the other fields show "-". With 5
    // wins in 8 games, 500 / 8 is 62 remainder 4, an exact half, and the even 62 stays; 7 in 8
    // gives 87 remainder 4 and goes up to 88.
    setText(WinRateValue, texts::winRateText(won.value_or(0), played.value_or(0)));
    setText(TwoPlayerWinsValue, shown(two));
    setText(FourPlayerWinsValue, shown(four));
}

void PlayerInfoController::CopyToClipboard() {
    if (!_idText) return;
    if (auto* clipboard = device().service<IClipboard>()) clipboard->setText(_idText->text());
}

}  // namespace ludo
