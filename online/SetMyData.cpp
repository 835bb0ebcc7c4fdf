/*
 * Puts the player's own picture from the shared GameManager on the matchmaking screen and resets
 * its ControlAvatars for a new search; unset handles and an empty picture are skipped.
 */
#include "online/SetMyData.h"

#include "config/GameManager.h"
#include "online/ControlAvatars.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"

namespace ludo {

void SetMyData::MatchPlayer() {
    const GameManager& gm = GameManager::Instance();
    if (!gm.avatarMy.empty() && avatar) avatar->setPicture(gm.avatarMy);
    if (controlAvatars) {
        if (auto* screen = controlAvatars->getComponent<ControlAvatars>()) screen->reset();
    }
}

void SetMyData::setBackButton(bool active) {
    if (backButton) backButton->setActive(active);
}

}  // namespace ludo
