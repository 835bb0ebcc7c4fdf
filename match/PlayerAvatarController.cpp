// Avatar frame of a seat.
#include "match/PlayerAvatarController.h"

#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

void PlayerAvatarController::PlayerLeftRoom() {
    if (finished) return;
    if (PlayerLeftRoomAudio) PlayerLeftRoomAudio->play();
    // Clearing this flag also keeps later showReconnecting(true) calls from lighting the marker on
    // a departed player's frame.
    Active = false;
    if (Name) Name->setText("");
    if (MainObject) {
        auto& s = MainObject->transform().scale;
        s.x = 0.8f;
        s.y = 0.8f;
    }
    if (leftRoomObject) leftRoomObject->setActive(true);
    showReconnecting(false);
}

void PlayerAvatarController::showReconnecting(bool on) {
    // The request counts only while Active holds, so a late true still hides the marker.
    if (reconnectingObject) reconnectingObject->setActive(on && Active);
}

void PlayerAvatarController::showPlace(int place) {
    if (!Position || PositionSprites.empty() || place < 1) return;
    std::size_t i = static_cast<std::size_t>(place - 1);
    // Places past the table share its last badge: with three sprites, place 5 gives i = 4, cut
    // back to 2.
    if (i >= PositionSprites.size()) i = PositionSprites.size() - 1;
    Position->setPicture(PositionSprites[i]);
    Position->gameObject().setActive(true);
}

}  // namespace ludo
