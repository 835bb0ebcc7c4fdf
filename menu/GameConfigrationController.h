// The game configuration screen: the rules variant (three toggles: Classic, Quick, Master), the
// entry fee stepped through the fee list with minus and plus, and the start. For a private room
// it also offers joining by code next to creating a room. Showing the screen always starts over
// at the first fee, the first toggle and Classic.
#pragma once

#include <array>
#include <vector>

#include "config/MyGameType.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Button;
class GameObject;
class InitMenuScript;
class Text;
class Toggle;

class GameConfigrationController : public Component {
public:
    Handle<Text> TitleText;
    Handle<Text> bidText;
    Handle<Button> MinusButton;
    Handle<Button> PlusButton;
    std::vector<Handle<Toggle>> Toggles;
    int currentBidIndex = 0;
    Handle<InitMenuScript> initMenuScript;
    const std::array<MyGameMode, 3> modes{MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master};
    Handle<GameObject> privateRoomJoin;

    void onEnable() override;
    void onDisable() override;

    void IncreaseBid();
    void DecreaseBid();
    void UpdateBid(bool changeBidInGM);
    void ChangeGameMode(bool isActive, MyGameMode mode);
    void setCreatedProvateRoom();
    void startGame();
    void HideThisScreen();

private:
    std::vector<int> listenerIds_;
};

}  // namespace ludo
