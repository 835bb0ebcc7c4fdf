// The player information window: avatar, name, id and statistics of a player, with an
// add-friend button for others and an edit-profile button for the local player. Used in the
// game scene (tap on an opponent's avatar) and in the menu (own profile).
#pragma once

#include <optional>
#include <string>

#include "config/MyPlayerData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class Image;
class Text;

class PlayerInfoController : public Component {
public:
    Handle<GameObject> window;
    Handle<Image> avatar;
    Handle<Text> playername;
    Handle<Text> _userID;
    Handle<Text> TotalEarningsValue;
    Handle<Text> CurrentMoneyValue;
    Handle<Text> GamesWonValue;
    Handle<Text> WinRateValue;
    Handle<Text> TwoPlayerWinsValue;
    Handle<Text> FourPlayerWinsValue;
    Handle<Text> GamesPlayedValue;
    Handle<GameObject> FourPlayerWinsText;
    Handle<GameObject> addFriendButton;
    Handle<GameObject> editProfileButton;
    Handle<GameObject> EditButton;
    Handle<Text> _idText;
    Handle<GameObject> copyIdButton;  // hidden with the id for a bot, whose id would give it away
    std::string defaultAvatar;
    int index = 0;

    void start() override;

    // Another player's information (the add-friend button is offered).
    void ShowPlayerInfo(const std::string& avatarSprite, const std::string& name,
                        const std::optional<MyPlayerData>& data, const std::string& playerId);
    // Index 0: the local player; otherwise entry index of the shared player list.
    void ShowPlayerInfo(int index);
    // Fills the window. The id row shows the shown player's own id. A record that has not
    // arrived yet shows "-" for every statistic.
    void FillData(const std::string& avatarSprite, const std::string& name,
                  const std::optional<MyPlayerData>& data, const std::string& playerId);
    void CopyToClipboard();

private:
    bool started_ = false;
};

}  // namespace ludo
